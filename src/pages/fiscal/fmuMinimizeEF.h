#pragma once
// The page "Минимизация ЭФ": which tags the register leaves out of (or adds to) the electronic
// form (table 17, field 28), one box per bit.
#include "pages/fiscal/BitMaskPage.h"

class TfmMinimizeEF : public TBitMaskPage {
    Q_OBJECT
public:
    explicit TfmMinimizeEF(QWidget* parent = nullptr);
};
