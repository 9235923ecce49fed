#pragma once
// The page "Тестовый чек": one receipt of a chosen number of sales, each followed by a chosen
// number of text lines, through the register's legacy sale and close.
#include "shell/Page.h"

class QSpinBox;

class TfmTestReceipt : public TPage {
    Q_OBJECT
public:
    explicit TfmTestReceipt(QWidget* parent = nullptr);

private:
    void TestReceipt();

    QSpinBox* seSaleCount;
    QSpinBox* seLineCount;
};
