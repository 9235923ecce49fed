/*
 * Drives the raw-exchange page. A send passes the typed hex text to ExchangeBytes and shows the
 * reply. The scan sends every one-byte code from 00 to FF except 16 and lists those answered with
 * NotSupported. The ping sends the URL and shows the driver's result and time. Send and scan hold
 * the driver's lock around each set-call-read sequence.
 */
#include "pages/service/fmuCommand.h"

#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"
#include "driver/ResultCodes.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace Layouting;

namespace {
// The beep command with the first operator's password.
const char* const DefaultCommand = "13 01 00 00 00";
// The code that would switch the register's protocol: never sent by the scan.
constexpr int SkippedCode = 0x16;

// Format("%.2x"): at least two upper-case hexadecimal digits of the 32-bit value.
QString Hex2(int value) { return QString::number(quint32(value), 16).toUpper().rightJustified(2, u'0'); }
} // namespace

TfmCommand::TfmCommand(QWidget* parent)
    : TPage(parent), edtTxData(NewEdit(this, "edtTxData", QString::fromLatin1(DefaultCommand))),
      edtRxData(NewEdit(this, "edtRxData")), memOut(NewMemo(this, "memOut", true)), edtURL(NewEdit(this, "edtURL")),
      edtPingResult(NewOutputEdit(this, "edtPingResult")), edtPingTime(NewOutputEdit(this, "edtPingTime"))
{
    setWindowTitle(GetRes("Команда"));
    Column {
        Form {
            {GetRes("Команда, HEX:"), edtTxData},
            {GetRes("Ответ, HEX:"), edtRxData},
        },
        Row {st, NewButton(this, "btnSend", GetRes("Передать"), [this] { btnSendClick(); })},
        memOut,
        Row {st, NewButton(this, "btnScan", GetRes("Список неподдерживаемых команд"), [this] { btnScanClick(); })},
        Form {
            {GetRes("URL:"), edtURL, NewButton(this, "btnPing", GetRes("Пинг"), [this] { btnPingClick(); })},
            {GetRes("Результат пинга:"), edtPingResult},
            {GetRes("Время пинга, мс:"), edtPingTime},
        },
    }
        .attachTo(this);
}

void TfmCommand::btnSendClick()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // The lock keeps the conversion mode, the bytes and the reply together against other users of
    // the same driver object.
    TFendrixLock lock(driver);
    driver.setBinaryConversion(1);
    driver.setTransferBytes(edtTxData->text());
    driver.ExchangeBytes();
    edtRxData->setText(driver.TransferBytes());
}

void TfmCommand::btnScanClick()
{
    TPageBracket bracket(*this);
    memOut->clear();
    memOut->appendPlainText(GetRes("Неподдерживаемые команды"));
    // 256 codes are tried in turn, with ProcessPageMessages after each one so the page stays
    // responsive during the scan.
    for (int code = 0; code <= 0xFF; ++code) {
        if (code == SkippedCode)
            continue;
        int result = 0;
        {
            // The lock is taken once per code inside this inner block, so it is released before
            // the page processes messages between codes.
            TDriver& driver = bracket.driver();
            TFendrixLock lock(driver);
            driver.setBinaryConversion(1);
            driver.setTransferBytes(Hex2(code));
            result = driver.ExchangeBytes();
        }
        if (result == ResultCodes::NotSupported)
            memOut->appendPlainText(Hex2(code));
        // A negative result stops the scan. Hex2 prints it as its 32-bit pattern, so -1 shows as
        // FFFFFFFF.
        if (result < 0) {
            memOut->appendPlainText(QStringLiteral("Error: ") + Hex2(result));
            return;
        }
        ProcessPageMessages();
    }
}

void TfmCommand::btnPingClick()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    driver.setURL(edtURL->text());
    Check(driver.Ping());
    edtPingResult->setText(QString::number(driver.PingResult()));
    edtPingTime->setText(QString::number(driver.PingTime()));
}
