#pragma once
// The page "Печать реквизитов": which fiscal-data attributes the receipt prints (table 17,
// field 12), one box per bit.
#include "pages/fiscal/BitMaskPage.h"

class TfmPrintCheckAttributeParams : public TBitMaskPage {
    Q_OBJECT
public:
    explicit TfmPrintCheckAttributeParams(QWidget* parent = nullptr);
};
