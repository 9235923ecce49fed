/*
 * Tests the text layout of TSlip and the registration slip built from TRegParams. A TSlip collects
 * lines at a width: AddStr centres a text that fits or cuts it into width-sized pieces, and
 * AddPair either right-aligns the value or pads the name to the column set by SetWidth2. AddPair2
 * joins name and value without wrapping. The Build helper applies the settings before
 * BuildRegistrationSlip adds any line. The summary tests compare whole slips for a first
 * registration and a re-registration, and check which reason lines appear for a new fiscal
 * storage.
 */
#include "QtPrinters.h"
#include "SampleRegParams.h"
#include "common/text/ValueTexts.h"
#include "wizard/registration/RegParams.h"
#include "wizard/registration/Slip.h"

#include <gtest/gtest.h>

TEST(Slip, AddStrCentresOrWrapsAtTheWidth)
{
    TSlip slip(10);
    // Centred in width 10: (10 - 4) / 2 gives three leading blanks and no trailing ones.
    slip.AddStr("abcd", true);
    // Fifteen characters are cut into pieces of 10 and 5.
    slip.AddStr("0123456789ABCDE");
    slip.AddStr(""); // no line
    slip.AddStr("0123456789012", true); // longer than the width: not cut, no indent
    slip.AddStr("0123456789"); // exactly the width: one line
    EXPECT_EQ(slip.Lines(), QStringList({"   abcd", "0123456789", "ABCDE", "0123456789012", "0123456789"}));
    slip.Clear();
    EXPECT_TRUE(slip.Lines().isEmpty());
}

TEST(Slip, WidthBelowOneWrapsAtOneCharacter)
{
    // A width of 0 or below works as width 1: each character becomes a line, and a centred text
    // longer than that is kept whole.
    for (const int width : {0, -5}) {
        TSlip slip(width);
        slip.AddStr("abc");
        slip.AddStr("xy", true);
        EXPECT_EQ(slip.Lines(), QStringList({"a", "b", "c", "xy"})) << width;
    }
}

TEST(Slip, PairStyles)
{
    TSlip right(20);
    right.SetRightAligned(true);
    // Right-aligned: 6 + 5 characters leave 9 blanks to fill the width of 20.
    right.AddPair("ЗН ФН:", "12345");
    right.AddPair("Пользователь:", "ООО Ромашка и сыновья"); // 13 + 21 characters: one blank, wrapped
    // The 35 characters of the second pair are cut into 20 and 15.
    EXPECT_EQ(right.Lines(), QStringList({"ЗН ФН:         12345", "Пользователь: ООО Ро", "машка и сыновья"}));

    TSlip column(80);
    column.SetWidth2(24);
    // The name column of 24 pads the 7-character name with 17 blanks before ": ".
    column.AddPair("Кассир:", "Иванов");
    column.AddPair("Очень длинное название поля:", "x"); // longer than the column: no blanks
    EXPECT_EQ(
        column.Lines(), QStringList({"Кассир:" + QString(17, ' ') + ": Иванов", "Очень длинное название поля:: x"}));
    // The name-column style never wraps.
    TSlip narrow(10);
    narrow.AddPair2("Имя:", "очень длинное значение");
    EXPECT_EQ(narrow.Lines(), QStringList({"Имя:: очень длинное значение"}));
}

TEST(Slip, NameTables)
{
    // Reason code 0 and the 255 marker have no name; FFD codes 0, 2 and 4 are named, 5 and 255 are
    // not.
    EXPECT_EQ(ReRegistrationReasonName(1), "Замена ФН");
    EXPECT_EQ(ReRegistrationReasonName(4), "Изменение настроек ККТ");
    EXPECT_TRUE(ReRegistrationReasonName(0).isEmpty());
    EXPECT_TRUE(ReRegistrationReasonName(255).isEmpty());
    EXPECT_EQ(FFDVersionName(0), "ФФД 1.0 beta");
    EXPECT_EQ(FFDVersionName(2), "ФФД 1.05");
    EXPECT_EQ(FFDVersionName(4), "ФФД 1.2");
    EXPECT_TRUE(FFDVersionName(5).isEmpty());
    EXPECT_TRUE(FFDVersionName(255).isEmpty());
}

TEST(Slip, ExtendedReasonLinesAreNumberedByBitAndWrap)
{
    TSlip slip(40);
    // Bits 0 and 31 are set, each listed as its bit number and name after two blanks; the
    // 49-character heading wraps at 40 into 40 and 9.
    AddReasonCodesEx(slip, 0x80000001u);
    EXPECT_EQ(slip.Lines(),
        QStringList({"Расширенные коды причин изменения сведен", "ий о ККТ:", "  0 [Замена фискального накопителя]",
            "  31 [Иные причины]"}));
    TSlip none(80);
    // With no bit set, only the heading remains.
    AddReasonCodesEx(none, 0);
    EXPECT_EQ(none.Lines(), QStringList({"Расширенные коды причин изменения сведений о ККТ:"}));
}

namespace {

// Width, name column and alignment are set before building, so every added line uses them.
QStringList Build(const TRegParams& p, int width, int width2, bool right, bool header)
{
    TSlip slip(width);
    slip.SetWidth2(width2);
    slip.SetRightAligned(right);
    BuildRegistrationSlip(slip, header, p);
    return slip.Lines();
}

// Mirrors the name-column style of AddPair with SetWidth2(24).
QString Pair(const QString& name, const QString& value) { return name.leftJustified(24) + ": " + value; }

} // namespace

TEST(RegistrationSummary, FirstRegistrationBeforeRegistering)
{
    // With no header, the expected slip has no date, document number, fiscal sign, cashier INN or
    // reason lines. Each mask becomes a heading followed by one bracketed line per entry.
    const QStringList lines = Build(SampleRegParams(), 80, 24, false, false);
    const QStringList expected = {
        Pair("РНМ ККТ:", "0000000001010091"),
        Pair("ЗН ККТ:", "0012345678"),
        Pair("ЗН ФН:", "9999078900001234"),
        Pair("Пользователь:", "ООО Ромашка"),
        Pair("ИНН пользователя:", "7707083893"),
        Pair("Кассир:", "Иванов"),
        Pair("Адрес расчета:", "г. Москва"),
        Pair("Место расчета:", "Магазин"),
        Pair("E-mail отправит.:", "kkt@example.ru"),
        Pair("Сайт налог. органа:", "www.nalog.gov.ru"),
        Pair("Версия ФФД:", "ФФД 1.05"),
        Pair("Имя ОФД:", "ОФД"),
        Pair("ИНН ОФД:", "7736207543"),
        Pair("Сервер ОФД:", "ofd.example.ru"),
        Pair("Порт ОФД:", "7777"),
        "Системы налогообложения",
        " [ОСН]",
        " [УСН доход]",
        "Режим работы",
        " [Автоматический режим]",
        Pair(" Номер автомата", "A1"),
        " [Продажа подакцизного товара]",
        "Признак агента",
        " Нет",
    };
    EXPECT_EQ(lines, expected);
}

TEST(RegistrationSummary, ReRegistrationResultWithHeaderRightAligned)
{
    TRegParams p = SampleRegParams();
    p.FirstTime = false;
    p.NewFN = false;
    p.ReasonCode = 255; // not set: the reason pair is empty
    p.FFD = 4;
    p.ReasonCodesEx = 0x80000001u;
    p.CashierINN = "500100732259";
    p.OFDUrl = "www.ofd.ru";
    p.ServerKM = "km.example.ru";
    p.PortKM = 8888;
    p.TaxSystem = 0;
    p.WorkMode = 0;
    p.WorkModeEx = TRegParams::NotSet; // the "not set" marker lists no extended mode
    // Agent 0x44 has two bits set, listed as two bracketed lines; the zero tax and mode masks
    // leave their headings with no entries.
    p.Agent = 0x44;
    p.DateTime = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
    p.DocNumber = 12;
    p.FiscalSign = "1234567890";
    // The header is centred over width 32, so its 19 characters get 6 leading blanks; every pair
    // is right-aligned.
    const QStringList lines = Build(p, 32, 0, true, true);
    // Right-aligned pairs wrap at the width like any other line.
    const auto pair = [](const QString& name, const QString& value) {
        // Keeps at least one blank between name and value, then cuts the line into 32-character
        // pieces.
        const QString line = name + QString(std::max<int>(1, 32 - name.size() - value.size()), ' ') + value;
        QStringList wrapped;
        for (qsizetype pos = 0; pos < line.size(); pos += 32)
            wrapped << line.mid(pos, 32);
        return wrapped;
    };
    QStringList expected = {"      ОТЧЕТ О РЕГИСТРАЦИИ"};
    expected << pair("Дата, Время:", DateOrTimeStr(p.DateTime)) << pair("Номер ФД:", "12") << pair("ФПД:", "1234567890")
             << pair("РНМ ККТ:", "0000000001010091") << pair("ЗН ККТ:", "0012345678")
             << pair("ЗН ФН:", "9999078900001234") << pair("Пользователь:", "ООО Ромашка")
             << pair("ИНН пользователя:", "7707083893") << pair("Кассир:", "Иванов")
             << pair("ИНН кассира:", "500100732259") << pair("Адрес расчета:", "г. Москва")
             << pair("Место расчета:", "Магазин") << pair("E-mail отправит.:", "kkt@example.ru");
    expected << "Сайт налог. органа: www.nalog.go"
             << "v.ru"; // 35 characters: wrapped
    // The 21-character reason label is padded with 11 blanks to reach 32.
    expected << pair("Версия ФФД:", "ФФД 1.2") << "Причина перерегистр.:           " // reason 255 has an empty name
             << "Расширенные коды причин изменени"
             << "я сведений о ККТ:"
             << "  0 [Замена фискального накопите"
             << "ля]"
             << "  31 [Иные причины]" << pair("Имя ОФД:", "ОФД") << pair("ИНН ОФД:", "7736207543")
             << pair("Сайт ОФД:", "www.ofd.ru") << pair("Сервер ОФД:", "ofd.example.ru") << pair("Порт ОФД:", "7777")
             << pair("Сервер КМ:", "km.example.ru") << pair("Порт КМ:", "8888") << "Системы налогообложения"
             << "Режим работы"
             << "Признак агента"
             << " [Плат. агент]"
             << " [Агент]";
    EXPECT_EQ(lines, expected);
}

TEST(RegistrationSummary, NewFiscalStorageShowsNoReasonAndFormatBelow3NoExtendedReasons)
{
    TRegParams p = SampleRegParams();
    p.FirstTime = false;
    p.NewFN = true;
    p.FFD = 2;
    p.ReasonCodesEx = 1;
    const QStringList lines = Build(p, 80, 24, false, false);
    // A new fiscal storage hides the reason pair, and FFD 2 hides the extended reasons even though
    // ReasonCodesEx is 1.
    EXPECT_FALSE(lines.join('\n').contains("Причина перерегистр."));
    EXPECT_FALSE(lines.join('\n').contains("Расширенные коды"));
    p.NewFN = false;
    p.ReasonCode = 2;
    // With NewFN off, reason 2 is shown with its name in the column style.
    EXPECT_TRUE(Build(p, 80, 24, false, false).contains(Pair("Причина перерегистр.:", "Замена ОФД")));
}
