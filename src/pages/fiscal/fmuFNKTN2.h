#pragma once
// The page "КТ 2": marking codes of FFD 1.2 — send and recognise a code, check it in the
// fiscal storage and on the marking server, accept or decline it, the marking and the
// notification exchange status, clearing the check results, and reading and confirming one
// marking notification block by block.
#include "shell/Page.h"

#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class TBarcodeMemo;

class TfmFNKTN2 : public TPage {
    Q_OBJECT
public:
    explicit TfmFNKTN2(QWidget* parent = nullptr);

    // Text of a recognised code type (MarkingType and, for DataMatrix codes, MarkingTypeEx).
    static QString MarkingTypeToStr(int type, int typeEx);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateControls();
    void OSUSignClick();
    // The code to the driver: BarcodeHex in HEX mode, BarCode with the separators otherwise.
    void PassBarcode(TDriver& driver);
    void AddCheckReport(TDriver& driver, QStringList& lines, bool afterSend);
    QString AdditionalTLV(TDriver& driver);
    void ShowLines(const QStringList& lines);

    void SendItemBarcode();
    void CheckItemBarcode();
    void SettleCode(bool accept);
    void GetWorkStatus();
    void ClearBuffer();
    void GetExchangeStatus();
    void BeginReadNotifications();
    void ReadNotificationBlock();
    void ReadNotification();
    void ConfirmNotification();

    TBarcodeMemo* memBarcode;
    QRadioButton* rbASCII;
    QRadioButton* rbHEX;
    QComboBox* cbItemStatus;
    QComboBox* cbMeasureUnit;
    QLineEdit* edtQuantity;
    QCheckBox* chkDivisionalQuantity;
    QLineEdit* edtNumerator;
    QLineEdit* edtDenominator;
    QCheckBox* chkOSUSign;
    QCheckBox* chkSeparateKT;
    QLineEdit* edtNotificationNumber;
    QLineEdit* edtCheckSum;
    QPlainTextEdit* memResult;
};
