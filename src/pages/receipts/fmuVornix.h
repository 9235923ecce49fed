#pragma once
// The page "Vornix": the driver's payment service members. It creates payments for an amount
// or for the register's payment link code, asks for their status, cancels and refunds them,
// creates the register's payment link code, shows a code as a QR image and prints the current
// QR code on the register with the amount below it.
#include "shell/Page.h"

class QLineEdit;
class QPlainTextEdit;
class TQrPaintBox;

// The text of a payment status code ("Неизвестный" for codes outside 1..9).
QString StatusCodeToStr(int code);
// The text preceded by half the blanks that would fill it to the width; unchanged when it
// is wider.
QString GetCenterAlignedString(const QString& text, int width);

class TfmVornix : public TPage {
    Q_OBJECT
public:
    explicit TfmVornix(QWidget* parent = nullptr);

    void UpdatePage() override;
    void UpdateObject() override;

private:
    void CreatePayData();
    void CreatePayDataByLink();
    void CheckStatus();
    void Cancel();
    void Refund();
    void CreateCashRegisterCode();
    void PrintQR();

    void Log(const QString& text);
    void LogStatus(TDriver& driver);
    void LogResponse(TDriver& driver, const QString& caption = QStringLiteral("Processing response: "));
    void ClearPaymentIDs();
    void ShowPaymentIDs(TDriver& driver);
    void DrawQr(const QString& text);
    int GetPrintWidth(TDriver& driver);

    QLineEdit* edtSum;
    QLineEdit* edtServerPaymentID;
    QLineEdit* edtClientPaymentID;
    QLineEdit* edtCashRegisterCode;
    TQrPaintBox* pbQr;
    QPlainTextEdit* memResult;
    QString FQRCode;
};
