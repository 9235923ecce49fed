#pragma once
// The page "Тестовые чеки": a load test that prints fiscal storage receipts built from item
// operations, many receipts per shift and optionally many shifts, each value chosen exactly, at
// random or cyclically by the receipt number; "Прервать" stops it between driver calls.
#include "common/numbers/Currency.h"
#include "shell/Page.h"

#include <QDateTime>
#include <QRandomGenerator>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The snapshot of the page's fields taken at the start of a run.
struct TTestReceiptParams {
    int ReceiptType = 1;
    int Department = 0;
    int DepartmentApplyType = 0;
    double Quantity = 1;
    bool RandomQuantity = false;
    Currency Price;
    bool RandomPrice = false;
    int OperationCount = 1;
    bool RandomOperationCount = false;
    int ReceiptCount = 1;
    bool RandomReceiptCount = false;
    bool CloseDay = false;
    int DayCount = 1;
    bool UnlimitedDayCount = false;
    int PaymentApplyType = 0;
    int PaymentType = 1;
    quint8 SNO = 1;
    int SNOApplyType = 0;
    QString PositionName;
    bool PositionAddNumber = true;
    int Tax = 1;
    int TaxApplyType = 0;
    int ReceiptTypeApplyType = 0;
    int ItemType = 1;
    int ItemSign = 1;
    int ItemTypeApplyType = 0;
    int ItemSignApplyType = 0;
};

struct TReceiptTestState {
    int DayCount = 0;
    int RecCount = 0;
    QDateTime StartTime;
};

// 1, 2, .., limit, 1, 2, .. for n = 1, 2, ..; a limit of 0 or less gives the limit itself.
int GetCycleValue(int n, int limit);
// The legacy receipt type of the opening call for a receipt type 1-4.
int CheckTypeToOldType(int receiptType);
// The tax system bit of the system numbered 1-6.
quint8 SetSNO(int k);

class TfmTestMultiReceipt : public TPage {
    Q_OBJECT
public:
    explicit TfmTestMultiReceipt(QWidget* parent = nullptr);

    void UpdatePage() override;
    TTestReceiptParams ReadParams() const;

private:
    enum TApplyType { Exact = 0, Random = 1, Cycle = 2 };

    void OnUpdatePage();
    void Start();
    void Stop();
    void CheckStop() const;
    void PrintDay(TDriver& driver);
    void PrintReceipt(TDriver& driver, int n, int type);
    void PrintReceiptItem(TDriver& driver, int k, int n, int type);
    void SetPaymentType(TDriver& driver, Currency amount, int n);
    void QueryDocument(TDriver& driver);
    // A value by its apply type: exact, random (from the generator) or cycled by the receipt.
    int Choose(int applyType, int exact, int n, int randomFrom, int randomTo);

    QComboBox* cbReceiptType;
    QComboBox* cbReceipTypeApplyType;
    QComboBox* cbDepartment;
    QComboBox* cbDepartmentApplyType;
    QLineEdit* edtQuantity;
    QCheckBox* chbRandomQuantity;
    QLineEdit* edtPrice;
    QCheckBox* chbRandomPrice;
    QSpinBox* seOperationCount;
    QCheckBox* chbRandomOperationCount;
    QSpinBox* seReceiptCount;
    QCheckBox* chbRandomReceiptCount;
    QCheckBox* chbCloseDay;
    QSpinBox* seDayCount;
    QCheckBox* chbUnlimitedDayCount;
    QComboBox* cbPaymentType;
    QComboBox* cbPaymentApplyType;
    QComboBox* cbSNO;
    QComboBox* cbSNOApplyType;
    QLineEdit* edtPositionName;
    QCheckBox* chkPositionAddNumber;
    QComboBox* cbTax;
    QComboBox* cbTaxApplyType;
    QComboBox* cbItemType;
    QComboBox* cbItemTypeApplyType;
    QComboBox* cbItemSign;
    QComboBox* cbItemSignApplyType;
    QCheckBox* chkGetExchangeStatus;
    QLineEdit* edtDayCount;
    QLineEdit* edtRecCount;
    QLineEdit* edtTimeLeft;
    QPushButton* btnStart;
    QPushButton* btnStop;

    bool FStopFlag = false;
    TTestReceiptParams FParams;
    TReceiptTestState FState;
    int FCurrentDocumentNumber = 0;
    QRandomGenerator FRandom;
};
