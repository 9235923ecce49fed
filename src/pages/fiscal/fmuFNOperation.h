#pragma once
// The page "Операции ФН": builds a receipt on a register with a fiscal storage step by step —
// opening (ordinary or correction), item operations with their attributes, subtotal, the
// extended close with up to sixteen payment sums and ten VAT sums, cancelling, cash in and
// out, continuing a print, a copy of the last document and the non-clearable sums.
#include "common/numbers/Currency.h"
#include "shell/Page.h"

#include <array>

class QCheckBox;
class TDriver;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

class TfmFNOperation : public TPage {
    Q_OBJECT
public:
    explicit TfmFNOperation(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The legacy receipt type of the opening calls for the selected receipt type.
    int GetCheckType() const;
    void UpdateControls();
    void UpdateProductAssignedStatus();

    void OpenReceipt(int (TDriver::*open)());
    void SetItemProperties(TDriver& driver);
    void FNOperation();
    void FNOperationAgent();
    void FNCloseCheckEx();
    void FNGetNonClearableSumm();
    void CancelCheck();
    void CashInOut(int (TDriver::*method)());
    void ContinuePrint();
    void Subtotal();
    void RepeatDocument();
    void ShowExPayments();

    QLineEdit* edtName;
    QLineEdit* edtPrice;
    QLineEdit* edtQuantity;
    QCheckBox* chkDivisionalQuantity;
    QLineEdit* edtNumerator;
    QLineEdit* edtDenominator;
    QComboBox* cbCheckType;
    QCheckBox* chkSumm1EnabledPosition;
    QLineEdit* edtSumm1Position;
    QCheckBox* chbTaxValue;
    QLineEdit* edtTaxValue;
    QComboBox* cbPaymentTypeSign;
    QComboBox* cbPaymentItemSign;
    QComboBox* cbMeasureUnit;
    QComboBox* cbTax1;
    QComboBox* cbDepartment;
    QComboBox* cbProductAssignedStatus;
    QLineEdit* edtStringForPrint;
    QLineEdit* edtSumm1;
    QLineEdit* edtSumm2;
    QLineEdit* edtSumm14;
    QLineEdit* edtSumm15;
    QLineEdit* edtSumm16;
    QComboBox* cbTaxSystem;
    std::array<QLineEdit*, 10> edtTaxValues {}; // edtTaxValue1 .. edtTaxValue10
    QCheckBox* chkAddTaxes;
    QLineEdit* edtRoundingSumm;
    QPlainTextEdit* memResult;

    // Sums 3 to 13 of the additional payment types dialog as of the last close (index = number).
    std::array<Currency, 14> FExSumm {};
};
