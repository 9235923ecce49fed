#pragma once
// The page "Товары": reads, updates and removes one record of the register's goods base and
// lists the money registers kept for one goods code.
#include "shell/Page.h"

#include <array>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

class TfmWares : public TPage {
    Q_OBJECT
public:
    explicit TfmWares(QWidget* parent = nullptr);

private:
    void ReadWare();
    void UpdateWare();
    void DeleteWare();
    void GetWareBaseCashRegs();

    QLineEdit* edtWareCode;
    QLineEdit* edtPrice;
    QLineEdit* edtDepartment;
    std::array<QComboBox*, 4> cbTax;
    QLineEdit* edtStringForPrinting;
    QPlainTextEdit* memOut;
};
