// Texts of the fiscal storage pages and the decoding of a found document into report lines.
#include "QtPrinters.h"
#include "common/text/ReportLines.h"
#include "common/text/ValueTexts.h"
#include "pages/fiscal/FNDocument.h"
#include "pages/fiscal/FNTexts.h"
#include "shell/FNVocabulary.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Runs AddFoundDocument through a TReportLines that writes into a local list, so each test
// compares the exact lines a found document produces, in their order.
QStringList Decode(const TFNFoundDocument& doc)
{
    QStringList lines;
    TReportLines report(lines);
    AddFoundDocument(report, doc);
    return lines;
}

// Every report line is one space followed by the caption and value that ReportLine pads to the
// given width. 24 is the width of the document's main lines.
QString Line(const QString& caption, const QString& value, int width = 24)
{
    return QLatin1Char(' ') + ReportLine(caption, value, width);
}

// A bit line is its caption indented by two more spaces and padded to 40, with "[да]" or "[нет]"
// as the value.
QString Flag(const QString& text, bool value) { return Line("  " + text, value ? "[да]" : "[нет]", 40); }

} // namespace

// Hex forms are upper case, at least two digits, and end with "h": 3 gives "03h", while 0x1A5
// keeps all three digits as "1A5h". UnsignedText reads the int as a 32-bit unsigned value, so -1
// becomes 4294967295. Unknown codes fall back to fixed texts, except reason code 0, which gives an
// empty string.
TEST(FNTexts, NumbersAsTheStatusPageShowsThem)
{
    EXPECT_EQ(HexAndDecimal(3), "03h, 3");
    EXPECT_EQ(HexAndDecimal(255), "FFh, 255");
    EXPECT_EQ(HexAndText(0, FNStatusDocumentTypeToStr(0)), "00h, Нет открытого документа");
    EXPECT_EQ(HexAndText(0x1A5, "x"), "1A5h, x");
    EXPECT_EQ(UnsignedText(-1), "4294967295");
    EXPECT_EQ(OSUSupportStatusToStr(255), "255, ФН не поддерживает ОСУ");
    EXPECT_EQ(OSUSupportStatusToStr(7), "7, Неизвестный код ответа");
    EXPECT_EQ(FNSessionStateToStr(1), "Смена открыта");
    EXPECT_EQ(FNVersionTypeToStr(2), "Неизвестное значение");
    EXPECT_EQ(ReasonCodeToStr(0), "");
    EXPECT_EQ(ReasonCodeToStr(5), "Неизвестный код");
}

// Answers 1 and 254 each have their own text, and 3 falls to the unknown text. The text for 254
// breaks with CR LF, and each continuation line starts with a space.
TEST(FNTexts, OKPAnswerBytes)
{
    EXPECT_EQ(OKPUpdateResultText(1), "Успешно. 1 ключ обновлен");
    EXPECT_EQ(OKPUpdateResultText(3), "Неизвестный ответ");
    EXPECT_EQ(OKPUpdateResultText(254),
        "Ошибка. См. напечатанное.\r\n Либо не поддерживается данной прошивкой,\r\n либо ключи уже обновлены");
}

// The date 1899-12-30 stands for day zero, so a value on that date adds only its time of day. For
// example, 20:00 plus 6:00 crosses midnight into 1 April at 02:00, and adding the zero value
// itself leaves the date unchanged.
TEST(FNTexts, DateAndTimePropertiesAddUpAsAutomationDates)
{
    const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    const QDateTime date(QDate(2024, 3, 31), QTime(0, 0));
    EXPECT_EQ(SumDateTime(date, QDateTime(zero.date(), QTime(14, 5, 7))), QDateTime(date.date(), QTime(14, 5, 7)));
    EXPECT_EQ(SumDateTime(QDateTime(date.date(), QTime(20, 0)), QDateTime(zero.date(), QTime(6, 0))),
        QDateTime(QDate(2024, 4, 1), QTime(2, 0)));
    EXPECT_EQ(SumDateTime(date, zero), date);
}

// Types 7, 41 and 99 take no fields. Even with INN set, only the type line and the OFD ticket line
// come out, and here only type 7 has its ticket flag set.
TEST(FNDocument, TypesWithoutFieldsGiveOnlyTheTypeAndTicketLines)
{
    for (int type : {7, 41, 99}) {
        TFNFoundDocument doc;
        doc.DocumentType = type;
        doc.OFDTicketReceived = type == 7;
        doc.INN = "7700000000";
        const QStringList lines = Decode(doc);
        ASSERT_EQ(lines.size(), 2) << type;
        EXPECT_EQ(lines[0], Line("Тип фиск. документа", QString::number(type) + ", " + FNFindDocumentTypeToStr(type)));
        EXPECT_EQ(lines[1], Line("Получена ли квитанция из ОФД", type == 7 ? "[да]" : "[нет]"));
    }
}

// Types 3, 4 and 31 share one layout. Document number -2 is shown as unsigned, 4294967294. Summ1
// raw 1000000 prints as 100 with two decimals, so raw units are ten-thousandths. The separator is
// taken from QLocale, so the expectation holds under any user locale.
TEST(FNDocument, ReceiptShowsOperationAndSumWithTheUsersSeparator)
{
    for (int type : {3, 4, 31}) {
        TFNFoundDocument doc;
        doc.DocumentType = type;
        doc.DateTime = QDateTime(QDate(2024, 5, 6), QTime(10, 11, 12));
        doc.DocumentNumber = -2;
        doc.FiscalSign = 123456789;
        doc.OperationType = 1;
        doc.Summ1 = Currency::fromRaw(1000000);
        const QStringList expected = {
            Line("Тип фиск. документа", QString::number(type) + ", " + FNFindDocumentTypeToStr(type)),
            Line("Получена ли квитанция из ОФД", "[нет]"),
            Line("Дата", DateOrTimeStr(doc.DateTime)),
            Line("Номер ФД", "4294967294"),
            Line("Фискальный признак", "123456789"),
            Line("Тип операции", "1"),
            Line("Сумма операции", "100" + QLocale().decimalPoint() + "00"),
        };
        EXPECT_EQ(Decode(doc), expected) << type;
    }
}

// Each of these reports has five lines before its own fields, so every check reads from index 5.
// Type 5 adds the session number, type 6 adds INN and registration number, and type 21 adds the
// count and date of unconfirmed documents, with the date taken from DateTime2.
TEST(FNDocument, SessionClosingAndSettlementReports)
{
    TFNFoundDocument session;
    session.DocumentType = 5;
    session.SessionNumber = 12;
    const QStringList sessionLines = Decode(session);
    ASSERT_EQ(sessionLines.size(), 6);
    EXPECT_EQ(sessionLines[5], Line("Номер смены", "12"));

    TFNFoundDocument closing;
    closing.DocumentType = 6;
    closing.INN = "123456789012";
    closing.KKTRegistrationNumber = "0000000001012345";
    const QStringList closingLines = Decode(closing);
    ASSERT_EQ(closingLines.size(), 7);
    EXPECT_EQ(
        closingLines.mid(5), QStringList({Line("ИНН", "123456789012"), Line("Рег. номер ККТ", "0000000001012345")}));

    TFNFoundDocument settlement;
    settlement.DocumentType = 21;
    settlement.DocumentCount = 3;
    settlement.DateTime2 = QDateTime(QDate(2024, 1, 2), QTime(0, 0));
    const QStringList settlementLines = Decode(settlement);
    ASSERT_EQ(settlementLines.size(), 7);
    EXPECT_EQ(settlementLines.mid(5),
        QStringList({Line("Кол-во неподтвержд. документов", "3"),
            Line("Дата 1-го неподтвержд. документа", DateOrTimeStr(settlement.DateTime2))}));
}

// Each mask prints as its decimal value, followed by flag lines in bit order. The tax value
// 0b100001 is 33 (bits 0 and 5), and all six tax flags are listed. WorkMode 0xFF lists six flags,
// all set. WorkModeEx 5 is bits 0 and 2. The reason mask 0x80000002 is stored in an int but still
// printed unsigned as 2147483650, with lines only for its set bits 1 and 31.
TEST(FNDocument, ReregistrationReportListsEveryDecoderInOrder)
{
    TFNFoundDocument doc;
    doc.DocumentType = 11;
    doc.DateTime = QDateTime(QDate(2024, 5, 6), QTime(10, 0));
    doc.DocumentNumber = 5;
    doc.FiscalSign = 77;
    doc.INN = "123456789012";
    doc.INNOFD = "7704211201";
    doc.KKTRegistrationNumber = "0000000001012345";
    doc.TaxType = 0b100001; // ОСН, Патент
    doc.WorkMode = 0xFF; // bits 6 and 7 are not shown here
    doc.WorkModeEx = 5; // excisable goods and lottery
    doc.RegistrationReasonCode = 2;
    doc.RegistrationReasonCodeEx = static_cast<int>(0x80000002u); // bit 1 and bit 31
    QStringList expected = {
        Line("Тип фиск. документа", "11, " + FNFindDocumentTypeToStr(11)),
        Line("Получена ли квитанция из ОФД", "[нет]"),
        Line("Дата", DateOrTimeStr(doc.DateTime)),
        Line("Номер ФД", "5"),
        Line("Фискальный признак", "77"),
        Line("ИНН", "123456789012"),
        Line("ИНН ОФД", "7704211201"),
        Line("Рег. номер ККТ", "0000000001012345"),
        Line("Код сист. налогообложения", "33"),
        Flag("ОСН", true),
        Flag("УСН доход", false),
        Flag("УСН доход минус расход", false),
        Flag("ЕНВД", false),
        Flag("ЕСХН", false),
        Flag("Патент", true),
        Line("Режим работы", "255"),
        Flag("Шифрование", true),
        Flag("Автономный режим", true),
        Flag("Автоматический режим", true),
        Flag("Применение в сфере услуг", true),
        Flag("Режим БСО", true),
        Flag("Применение в Интернет", true),
        Line("Расширенные признаки работы ККТ", "5"),
        Flag("Продажа подакцизного товара", true),
        Flag("Признак проведения азартных игр", false),
        Flag("Признак проведения лотереи", true),
        Flag("Признак установки принтера в автомате", false),
        Line("Код причины перерегистрации", "2"),
        Line("Код причины изменения сведений о ККТ", "2147483650"),
        Flag("Замена оператора фискальных данных", true),
        Flag("Иные причины", true),
    };
    EXPECT_EQ(Decode(doc), expected);
}

// 0x00400000 is 4194304, which sets only bit 22. That bit has no reason text, so the head line
// stands alone with no flag lines after it.
TEST(FNDocument, RegistrationReasonMaskWithoutBitsGivesOnlyTheHead)
{
    QStringList lines;
    TReportLines report(lines);
    AddRegistrationReasonLines(report, 0x00400000); // bit 22 has no reason
    EXPECT_EQ(lines, QStringList {Line("Код причины изменения сведений о ККТ", "4194304")});
}
