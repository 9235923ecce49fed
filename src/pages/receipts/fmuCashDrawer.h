#pragma once
// The page "Денежный ящик": opens a cash drawer.
#include "shell/Page.h"

class QSpinBox;

class TfmCashDrawer : public TPage {
    Q_OBJECT
public:
    explicit TfmCashDrawer(QWidget* parent = nullptr);

private:
    void OpenDrawer();

    QSpinBox* seDrawer;
};
