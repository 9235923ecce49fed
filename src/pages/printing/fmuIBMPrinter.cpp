/*
 * Builds the IBM printer page and turns the driver's short or long IBM status into a text report
 * in the memo. Both queries read the same eight status bytes through DriverByte and list them
 * twice: first as headers only (StatusBytes), then with each byte's bits marked against the
 * BitTexts table (StatusBits). Between the two listings sits the flags value with its bit lines:
 * bit 0 alone for the short status, bits 0 to 4 for the long one. The long status also opens with
 * counters, dates and the cash amount. A query returning nonzero leaves the memo cleared.
 */
#include "fmuIBMPrinter.h"

#include "common/text/Texts.h"
#include "common/text/ValueTexts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"
#include "shell/ReportMemo.h"

#include <QPlainTextEdit>

using namespace Layouting;

namespace {

// Thirty-seven dashes between report blocks.
const QString Separator(37, QLatin1Char('-'));

// The texts of bits 0..7 of the status bytes that have bit lines (bytes 4 and 6 have none).
const char* const BitTexts[8][8] = {
    {"Command complete", "Cash receipt right home position", "Left home position", "Document right home position",
        "Reserved. Always 0", "Ribbon cover open", "Cash receipt print error", "Command reject"},
    {"Document ready", "Document present under the front sensor", "Document present under the top sensor",
        "Reserved. Always equals 1", "Print buffer held", "Open throat position", "Buffer empty", "Buffer Full"},
    {"Memory sector is full", "Home error", "Document error", "Flash EPROM load error or MCT load error",
        "Reserved. Always equals 0", "User flash storage sector is full", "Firmware error", "Command complete"},
    {},
    {"Printer ID Request Address command", "EC Level", "MICR Read", "MCT Read", "User flash read",
        "Reserved. Defaults to 1", "Reserved", "Reserved"},
    {},
    {"Station selection low order bit", "Reserved", "Reserved", "Cash drawer status", "Print key pressed",
        "Reserved. Defaults to 1", "Station Selection high order bit", "Document feed error"},
    {"Fiscal offline mode", "Fiscal offline mode", "Fiscal offline mode", "Reserved", "Reserved", "Reserved",
        "Reserved", "Reserved"},
};
// Byte 6 gets a note line instead of bit lines.
constexpr int LineCountByte = 6;
// Captions of flag bits 0 to 4 in the long status, in bit order.
const char* const LongFlagTexts[]
    = {"Сериализована", "Фискализирована", "Активизирована", "Смена открыта", "24 часа кончились"};

// x for a set bit and a blank otherwise: value 0x41 marks bits 0 and 6.
QString Mark(int value, int bit) { return (value >> bit) & 1 ? QStringLiteral("x") : QStringLiteral(" "); }

QString ValueLine(const QString& value, const char* caption)
{
    // The negative width left-aligns the value in 10 characters, so the captions line up.
    return QStringLiteral("%1 %2").arg(value, -10).arg(GetRes(caption));
}

QString NamedNumber(const char* caption, int value) { return QStringLiteral("%1: %2").arg(GetRes(caption)).arg(value); }

QString FlagLine(int flags, int bit, const char* text)
{
    return QStringLiteral("[%1] %2").arg(Mark(flags, bit), GetRes(text));
}

// Keeps only the low byte, padded to two digits: 5 gives "05" and 300 gives "44".
QString TwoDigits(int value) { return QStringLiteral("%1").arg(value & 0xFF, 2, 10, QLatin1Char('0')); }

// Reads status byte 1..8 from the driver.
int DriverByte(TDriver& driver, int number)
{
    // Any number outside 1..7 reads byte 8.
    switch (number) {
    case 1: return driver.IBMStatusByte1();
    case 2: return driver.IBMStatusByte2();
    case 3: return driver.IBMStatusByte3();
    case 4: return driver.IBMStatusByte4();
    case 5: return driver.IBMStatusByte5();
    case 6: return driver.IBMStatusByte6();
    case 7: return driver.IBMStatusByte7();
    default: return driver.IBMStatusByte8();
    }
}

// The header line of a status byte.
QString Header(int number, int value)
{
    // Shows the value in decimal and in upper-case hex: byte 3 holding 171 gives "Байт состояния
    // 3: 171 = 0xABh".
    return QStringLiteral("%1 %2: %3 = 0x%4h")
        .arg(GetRes("Байт состояния"))
        .arg(number)
        .arg(value)
        .arg(QString::number(value, 16).toUpper());
}

// The headers of bytes 1 to 8 between two separators.
template <typename Byte> QStringList StatusBytes(Byte byte)
{
    // Byte is any callable taking a byte number 1..8, and each call reads the driver again.
    QStringList lines = {Separator};
    for (int number = 1; number <= 8; ++number)
        lines << Header(number, byte(number));
    lines << Separator;
    return lines;
}

// Each byte's header and its bit lines (byte 6: its line count note), separated.
template <typename Byte> QStringList StatusBits(Byte byte)
{
    QStringList lines = {Separator};
    for (int number = 1; number <= 8; ++number) {
        // Separators go between bytes; the opening and closing ones frame the whole list.
        if (number > 1)
            lines << Separator;
        const int value = byte(number);
        lines << Header(number, value);
        if (number == LineCountByte)
            lines << QStringLiteral("    Contains the current line count");
        const auto& texts = BitTexts[number - 1];
        // An empty row has a null first text, so bytes 4 and 6 get no bit lines. A bit line reads
        // like "2.4 [x] Print buffer held".
        for (int bit = 0; bit < 8 && texts[0]; ++bit)
            lines << QStringLiteral("%1.%2 [%3] %4")
                         .arg(number)
                         .arg(bit)
                         .arg(Mark(value, bit), QString::fromLatin1(texts[bit]));
    }
    lines << Separator;
    return lines;
}

} // namespace

TfmIBMPrinter::TfmIBMPrinter(QWidget* parent) : TPage(parent), Memo(NewReportMemo(this, "Memo"))
{
    setWindowTitle(GetRes("Принтер IBM"));
    Row {
        Memo,
        Column {
            NewButton(this, "btnShortStatus", GetRes("Краткий запрос"), [this] { ShortStatus(); }),
            NewButton(this, "btnLongStatus", GetRes("Длинный запрос"), [this] { LongStatus(); }),
            NewButton(this, "btnClear", GetRes("Очистить"), [this] { Memo->clear(); }),
            st,
        },
    }
        .attachTo(this);
}

void TfmIBMPrinter::ShortStatus()
{
    TPageBracket bracket(*this);
    Memo->clear();
    TDriver& driver = bracket.driver();
    if (driver.GetShortIBMStatus() != 0)
        return;
    // The same reader feeds both listings below.
    const auto byte = [&driver](int number) { return DriverByte(driver, number); };
    QStringList lines = {NamedNumber("Номер оператора", driver.OperatorNumber())};
    lines << StatusBytes(byte);
    const int flags = driver.IBMFlags();
    // The short status names only flag bit 0.
    lines << NamedNumber("Флаги", flags) << FlagLine(flags, 0, "Буфер печати пуст");
    lines << StatusBits(byte);
    Memo->setPlainText(lines.join(QLatin1Char('\n')));
}

void TfmIBMPrinter::LongStatus()
{
    TPageBracket bracket(*this);
    Memo->clear();
    TDriver& driver = bracket.driver();
    if (driver.GetIBMStatus() != 0)
        return;
    QStringList lines = {
        ValueLine(QString::number(driver.OperatorNumber()), "Номер оператора"),
        ValueLine(ShortDateStr(driver.Date().date()), "Текущая дата"),
        ValueLine(LongTimeStr(driver.Time().time()), "Текущее время"),
        ValueLine(QString::number(driver.SessionNumber()), "Последняя закрытая смена"),
        ValueLine(QString::number(driver.IBMDocumentNumber()), "Номер документа"),
        ValueLine(QString::number(driver.IBMLastSaleReceiptNumber()), "Количество чеков продаж"),
        ValueLine(QString::number(driver.IBMLastBuyReceiptNumber()), "Количество чеков покупок"),
        ValueLine(QString::number(driver.IBMLastReturnSaleReceiptNumber()), "Количество чеков возврата продаж"),
        ValueLine(QString::number(driver.IBMLastReturnBuyReceiptNumber()), "Количество чеков возврата покупок"),
        ValueLine(TwoDigits(driver.IBMSessionDay()) + u'.' + TwoDigits(driver.IBMSessionMonth()) + u'.'
                + TwoDigits(driver.IBMSessionYear()),
            "Дата начала открытой смены"),
        ValueLine(TwoDigits(driver.IBMSessionHour()) + u':' + TwoDigits(driver.IBMSessionMin()) + u':'
                + TwoDigits(driver.IBMSessionSec()),
            "Время начала открытой смены"),
        ValueLine(driver.AmountToStr(driver.Summ1()), "Наличные в кассе"),
    };
    const auto byte = [&driver](int number) { return DriverByte(driver, number); };
    lines << StatusBytes(byte);
    const int flags = driver.IBMFlags();
    lines << NamedNumber("Флаги", flags);
    // std::size gives the 5 captions, so flag bits 0 to 4 are listed.
    for (int bit = 0; bit < int(std::size(LongFlagTexts)); ++bit)
        lines << FlagLine(flags, bit, LongFlagTexts[bit]);
    lines << StatusBits(byte);
    Memo->setPlainText(lines.join(QLatin1Char('\n')));
}
