/*
 * Serves the Vornix payment page, which sends each button's request through the driver and logs
 * the result. A payment is created with an amount or from the cash register link, then checked,
 * cancelled or refunded by the IDs the driver returns, which the page shows in its fields. DrawQr
 * keeps the last shown code in FQRCode. PrintQR prints that code as a 2D barcode on the register
 * with a centered amount line and then feeds paper. UpdatePage and UpdateObject copy the cash
 * register link between the edit and the driver.
 */
#include "fmuVornix.h"

#include "QrPaintBox.h"
#include "common/numbers/Money.h"
#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"
#include "shell/ReportMemo.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>

using namespace Layouting;

namespace {
// This tag is set on the cash register link edit only.
constexpr int SkipPersistTag = 1000;
// The fallback is used when the font metrics call fails or reports a zero character width.
constexpr int FallbackPrintWidth = 40;
constexpr int QrBarcodeType = 3;
constexpr int QrDotSize = 7;
constexpr int QrErrorCorrection = 1;
constexpr int FeedLines = 14;
} // namespace

// Codes 1..9 index the table from 0. Any other code, such as 0 or 10, gives Неизвестный.
QString StatusCodeToStr(int code)
{
    static const char* const texts[] = {"новый", "создан в процессинге", "в процессе выполнения в процессинге",
        "успешно выполнен", "ошибка", "отменен", "частично возвращен", "возвращен полностью", "в процессе возврата"};
    return code >= 1 && code <= 9 ? GetRes(texts[code - 1]) : GetRes("Неизвестный");
}

// Only left padding is added. A 10-character text at width 40 gets 15 spaces, and a text wider
// than the line comes back unchanged.
QString GetCenterAlignedString(const QString& text, int width)
{
    if (width < text.size())
        return text;
    return QString((width - text.size()) / 2, QLatin1Char(' ')) + text;
}

TfmVornix::TfmVornix(QWidget* parent)
    : TPage(parent), edtSum(NewEdit(this, "edtSum", QStringLiteral("10.50"))),
      edtServerPaymentID(NewEdit(this, "edtServerPaymentID")), edtClientPaymentID(NewEdit(this, "edtClientPaymentID")),
      edtCashRegisterCode(NewEdit(this, "edtCashRegisterCode")), pbQr(Named(new TQrPaintBox(this), "pbQr")),
      memResult(NewReportMemo(this, "memResult"))
{
    setWindowTitle(QStringLiteral("Vornix"));
    SetTag(edtCashRegisterCode, SkipPersistTag);
    pbQr->setMinimumSize(200, 200);
    Column {
        Row {
            Column {
                Form {
                    {GetRes("Сумма, руб:"), edtSum},
                    {GetRes("ID платежа на сервере:"), edtServerPaymentID},
                    {GetRes("ID платежа Клиента:"), edtClientPaymentID},
                    {GetRes("Кассовая ссылка:"), edtCashRegisterCode},
                },
                Grid {
                    {NewButton(this, "btnCreatePayData", GetRes("Создать оплату"), [this] { CreatePayData(); }),
                        NewButton(this, "btnCreatePayDataByLink", GetRes("Создать оплату по ссылке"),
                            [this] { CreatePayDataByLink(); })},
                    {NewButton(this, "btnCheckStatus", GetRes("Проверить статус"), [this] { CheckStatus(); }),
                        NewButton(this, "btnCancel", GetRes("Отмена операции"), [this] { Cancel(); })},
                    {NewButton(this, "btnRefund", GetRes("Возврат"), [this] { Refund(); }),
                        NewButton(this, "btnCreateCashRegisterCode", GetRes("Создать кассовую ссылку"),
                            [this] { CreateCashRegisterCode(); })},
                    {NewButton(this, "btnShowLink", GetRes("Показать кассовую ссылку"),
                         [this] { DrawQr(edtCashRegisterCode->text()); }),
                        NewButton(this, "btnPrintQR", GetRes("Распечатать QR на ККТ"), [this] { PrintQR(); })},
                },
                st,
            },
            pbQr,
        },
        memResult,
    }
        .attachTo(this);
}

// The edit is refilled from the driver's stored link each time the page updates, and UpdateObject
// writes it back.
void TfmVornix::UpdatePage() { edtCashRegisterCode->setText(Driver()->VornixCashRegisterCode()); }

void TfmVornix::UpdateObject() { Driver()->setVornixCashRegisterCode(edtCashRegisterCode->text()); }

void TfmVornix::Log(const QString& text) { memResult->appendPlainText(text); }

void TfmVornix::LogStatus(TDriver& driver)
{
    const int status = driver.VornixPayStatus();
    Log(QStringLiteral("Pay status:%1 [%2]").arg(status).arg(StatusCodeToStr(status)));
}

void TfmVornix::LogResponse(TDriver& driver, const QString& caption)
{
    Log(caption + driver.VornixProcessingResponse());
}

void TfmVornix::ClearPaymentIDs()
{
    edtServerPaymentID->clear();
    edtClientPaymentID->clear();
}

void TfmVornix::ShowPaymentIDs(TDriver& driver)
{
    edtServerPaymentID->setText(driver.VornixServerPaymentID());
    edtClientPaymentID->setText(driver.VornixClientPaymentID());
}

// An empty text leaves both the picture and FQRCode as they were, so PrintQR still prints the
// previous code.
void TfmVornix::DrawQr(const QString& text)
{
    if (text.isEmpty())
        return;
    FQRCode = text;
    pbQr->SetBitmap(QrBitmap(text));
}

// Font 1 is selected before the metrics are read, so the width is counted in that font's
// characters. For example, a 576-point line at 12 points per character gives 48.
int TfmVornix::GetPrintWidth(TDriver& driver)
{
    driver.setFontType(1);
    if (driver.GetFontMetrics() != 0)
        return FallbackPrintWidth;
    // A font without a character width gives no usable line either.
    const int charWidth = driver.CharWidth();
    return charWidth == 0 ? FallbackPrintWidth : driver.PrintWidth() / charWidth;
}

void TfmVornix::CreatePayData()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    Log(QStringLiteral("CREATE PAY DATA"));
    // The IDs are cleared before the request so those of an earlier payment are not left beside
    // the new one.
    ClearPaymentIDs();
    driver.setSumm1(GetSumm(edtSum->text(), QStringLiteral("Summ1")));
    Check(driver.VornixCreatePayData());
    ShowPaymentIDs(driver);
    // The QR shown is the barcode text the driver returns for the created payment.
    DrawQr(driver.BarCode());
    LogResponse(driver);
}

void TfmVornix::CreatePayDataByLink()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    Log(QStringLiteral("CREATE PAY DATA BY CODE"));
    ClearPaymentIDs();
    // The link from the edit is passed to the driver and drawn before the request, so the QR shows
    // even if the request fails.
    driver.setVornixCashRegisterCode(edtCashRegisterCode->text());
    DrawQr(edtCashRegisterCode->text());
    driver.setSumm1(GetSumm(edtSum->text(), QStringLiteral("Summ1")));
    Check(driver.VornixCreatePayDataByCode());
    ShowPaymentIDs(driver);
    LogResponse(driver);
}

void TfmVornix::CheckStatus()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    Log(QStringLiteral("STATUS"));
    Check(driver.VornixGetPayStatus());
    LogStatus(driver);
    Log(QStringLiteral("Is status final: ")
        + (driver.VornixIsStatusFinal() ? QStringLiteral("True") : QStringLiteral("False")));
    LogResponse(driver);
}

void TfmVornix::Cancel()
{
    TPageBracket bracket(*this);
    Log(QStringLiteral("CANCEL"));
    TDriver& driver = bracket.driver();
    Check(driver.VornixCancel());
    LogStatus(driver);
    LogResponse(driver, QStringLiteral("Processing respnose: "));
}

void TfmVornix::Refund()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    Log(QStringLiteral("REFUND"));
    // A refund addresses the payment by the server ID in the edit, together with the amount in the
    // sum field.
    driver.setVornixServerPaymentID(edtServerPaymentID->text());
    driver.setSumm1(GetSumm(edtSum->text(), QStringLiteral("Summ1")));
    Check(driver.VornixRefund());
    LogStatus(driver);
    LogResponse(driver);
}

void TfmVornix::CreateCashRegisterCode()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    edtCashRegisterCode->clear();
    Check(driver.VornixCreateCashRegisterCode());
    // The new link is drawn, put in the edit and saved with the driver's parameters, so UpdatePage
    // later shows the same link.
    DrawQr(driver.VornixCashRegisterCode());
    edtCashRegisterCode->setText(driver.VornixCashRegisterCode());
    driver.SaveParams();
    LogResponse(driver);
}

void TfmVornix::PrintQR()
{
    if (FQRCode.isEmpty())
        return;
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // The previous barcode text is captured before it is overwritten and restored on every exit,
    // including when a Check throws.
    const auto restore = qScopeGuard([&driver, saved = driver.BarCode()] { driver.setBarCode(saved); });
    driver.setBarCode(FQRCode);
    driver.setBarcodeType(QrBarcodeType);
    driver.setBarcodeStartBlockNumber(0);
    driver.setBarcodeParameter1(0);
    driver.setBarcodeParameter2(0);
    driver.setBarcodeParameter3(QrDotSize);
    driver.setBarcodeParameter4(0);
    driver.setBarcodeParameter5(QrErrorCorrection);
    driver.setBarcodeAlignment(0);
    Check(driver.LoadAndPrint2DBarcode());
    Check(driver.WaitForPrinting());
    // Each line is printed and waited for before the next call is sent to the register.
    const auto printLine = [&driver](const QString& line) {
        driver.setStringForPrinting(line);
        Check(driver.PrintString());
        Check(driver.WaitForPrinting());
    };
    printLine(QStringLiteral(" "));
    printLine(
        GetCenterAlignedString(GetRes("Сумма к оплате: ") + edtSum->text() + GetRes("руб."), GetPrintWidth(driver)));
    // FeedLines lines are fed after the amount line.
    driver.setStringQuantity(FeedLines);
    Check(driver.FeedDocument());
}
