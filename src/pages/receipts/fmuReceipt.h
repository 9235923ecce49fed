#pragma once
// The page "Регистрация (устаревш.)": the register's older receipt commands — items of the four
// receipt types, storno, discounts and charges, excise operations, opening, the four closings,
// cancelling, cash in and out, a copy of the last document and a beep.
#include "common/numbers/Currency.h"
#include "shell/Page.h"

#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TDriver;

class TfmReceipt : public TPage {
    Q_OBJECT
public:
    explicit TfmReceipt(QWidget* parent = nullptr);

    // Relabels the storno buttons by model parameter 31 of the register.
    void UpdatePage() override;

private:
    void SetParams(TDriver& driver);
    void SetTaxes(TDriver& driver);
    // Summ1–Summ4 from the four sum fields, in order: a field that is not an amount stops there.
    void SetClosingSums(TDriver& driver);
    void SetCloseParams(TDriver& driver);
    void CheckCloseFields();
    void Item(int (TDriver::*method)());
    void Call(int (TDriver::*method)());
    void CheckSubTotal();
    void CashMove(int (TDriver::*method)());
    void OpenCheck();
    void CloseCheck();
    void CloseCheckKPK();
    void CloseCheckEx();
    void CloseCheckBel();
    void Cancel(int (TDriver::*method)());
    void ExciseOperation();
    void ShowChange(TDriver& driver, int result);
    void UpdateNumber();

    QLineEdit* edtPrice;
    QSpinBox* seDepartment;
    QComboBox* cbCheckType;
    std::array<QComboBox*, 4> cbTaxes {};
    QLineEdit* edtQuantity;
    QLineEdit* edtStringForPrint;
    QLineEdit* edtName;
    QComboBox* cbNumber;
    QSpinBox* seNumber;
    QLineEdit* edtBarcode;
    QComboBox* cbOperationType;
    QSpinBox* seExciseCode;
    QLineEdit* edtWareCode;
    QCheckBox* cbUseWareCode;
    std::array<QLineEdit*, 4> edtSumms {};
    QLineEdit* edtDiscountOnCheck;
    QLineEdit* edtCheckSubTotal;
    QLineEdit* edtChange;
    QLineEdit* edtKPKStr;
    QLineEdit* edtDiscountValue;
    QLineEdit* edtChargeValue;
    QPushButton* btnStorno;
    QPushButton* btnStornoCharge;
    QPushButton* btnStornoDiscount;
    QPushButton* btnCancelCheck;

    // The page's copy of sums 5 to 16 of the additional payment types dialog (index = number).
    std::array<Currency, 17> FSumm {};
};
