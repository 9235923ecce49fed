// The X5 profile's text files: the registration-parameter file, the register-parameters
// file, the registration and archive-closing reports and their default names.
#include "SampleRegParams.h"
#include "common/errors/Errors.h"
#include "common/platform/TextFile.h"
#include "common/text/CodePage.h"
#include "wizard/registration/X5Files.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file fails the byte
// comparison rather than the helper.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The ASSERT only leaves this helper. The calling case goes on and fails on the content check.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Each line gets a CR LF, the last one included. This is the byte layout the X5 writers are
// expected to produce.
QByteArray Win1251Lines(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += StringToWin1251(line) + "\r\n";
    return bytes;
}

// A complete registration-parameter file as the chain writes it.
using TAttrLines = std::vector<std::pair<QString, QString>>;
// The names mix upper and lower case as the chain writes them ("Адрес", "Признак банковского
// агента" beside "признак ..."). The reader matches them regardless of case. The user name keeps a
// trailing blank to show values are not trimmed.
TAttrLines SampleAttributes()
{
    return {
        {"наименование пользователя", "ООО \"Ромашка\" "},
        {"Адрес", "г. Москва, ул. Ленина, д. 1"},
        {"ИНН пользователя", "7707083893"},
        {"рег. номер ККТ", "0000000001010091"},
        {"системы налогообложения", "1"},
        {"Признак банковского агента", "0"},
        {"Признак банковского субагента", "1"},
        {"признак платежного агента", "0"},
        {"Признак платежного субагента", "1"},
        {"автономный режим", "1"},
        {"признак АС БСО", "1"},
        {"признак шифрования", "0"},
        {"автоматический режим", "1"},
        {"признак услуги", "0"},
        {"признак расчетов в интернете", "1"},
        {"признак лотереи", "1"},
        {"признак развозной торговли", "0"},
        {"признак продажи подакцизных товаров", "1"},
        {"признак проведения игр", "0"},
        {"признак платежный терминал", "1"},
        {"признак установки принтера в автомате", "1"},
        {"место расчетов", "Магазин 12"},
        {"наименование ОФД", "ОФД Первый"},
        {"ИНН ОФД", "7736207543"},
        {"Сервер ОФД", "ofd.example.ru"},
        {"Порт", "7777"},
    };
}

// A header line followed by one "name: value" line per attribute, in the given order.
QStringList FileLines(const TAttrLines& attributes)
{
    QStringList lines {QStringLiteral("Параметры регистрации")};
    for (const auto& [name, value] : attributes)
        lines << name + QStringLiteral(": ") + value;
    return lines;
}

// The sample with one attribute's value replaced, or the attribute left out (no value).
QStringList FileWith(const QString& name, const std::optional<QString>& value)
{
    // Copies the sample in order. The named attribute gets the new value, or, with no value, its
    // line is dropped altogether to test a missing attribute.
    TAttrLines attributes;
    for (auto a : SampleAttributes()) {
        if (a.first == name) {
            if (!value)
                continue;
            a.second = *value;
        }
        attributes.push_back(a);
    }
    return FileLines(attributes);
}

// Runs fn and returns the message of an EError it throws, or an empty string when nothing is
// thrown. Other exception types pass through to the test.
QString ErrorOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const EError& e) {
        return e.message();
    }
    return {};
}

TRegParams Cleared()
{
    TRegParams p;
    p.ClearRegParams();
    return p;
}

} // namespace

TEST(X5Files, RegisterParametersFileIsWindows1251WithCrLfAndNoByteOrderMark)
{
    TX5KKTParamsRec rec;
    rec.FactoryCode = "77";
    rec.KKTSerial = "0012345678";
    rec.KKTModel = "ТЕСТ-01Ф";
    rec.FNSerial = "9999078902004671";
    rec.FNModel = "ФН-1.1";
    rec.KKTModelNumber = "6";
    rec.AutomatNumber = "A-15";
    const QStringList expected = {
        "Параметры ФР",
        "====================================",
        "Код завода: 77",
        "зав. номер ККТ: 0012345678",
        "Модель ККТ: ТЕСТ-01Ф",
        "зав. номер ФН: 9999078902004671",
        "Модель ФН: ФН-1.1",
        "Версия модели: 6",
        "Номер автомата: A-15",
        "Производитель: КОРВЕНТ",
    };
    // The record renders its fields after a fixed header and separator. The manufacturer line is
    // always the same text, not taken from a field.
    EXPECT_EQ(rec.Lines(), expected);
    // The parameters separator is 36 '=' signs; the archive-closing report below uses 37.
    EXPECT_EQ(expected[1].size(), 36);

    QTemporaryDir dir;
    const QString path = dir.filePath("params.txt");
    rec.SaveX5KKTParams(path);
    const QByteArray bytes = ReadAll(path);
    EXPECT_EQ(bytes, Win1251Lines(expected));
    EXPECT_TRUE(bytes.startsWith("\xCF\xE0\xF0")); // "Пар" in Windows-1251, no mark before it
    // Loading the saved file gives back exactly the lines written, so no byte order mark ends up
    // in the first line.
    EXPECT_EQ(LoadLinesFromFile(path), expected);
}

TEST(X5Files, ArchiveClosingReportLines)
{
    TX5CloseFNRec rec;
    rec.UserName = "ИП Петров";
    rec.Address = "г. Тверь";
    rec.PayPlace = "Киоск";
    rec.INN = "500100732259";
    rec.RNM = "0000000001010091";
    rec.KKTSerial = "0012345678";
    rec.FFD = 2;
    rec.SessionNumber = 41;
    rec.Cashier = "Кассир Сидорова";
    rec.FNSerial = "9999078902004671";
    // The date is written as dd.MM.yyyy HH:mm:ss, so 5 March 2024 09:07:03 becomes "05.03.2024
    // 09:07:03".
    rec.DateTime = QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3));
    rec.DocNumber = 1234;
    rec.FiscalSign = "3522174104";
    const QStringList expected = {
        "Отчёт о закрытии архива",
        "=====================================",
        "Тип документа: 3",
        "наименование пользователя: ИП Петров",
        "адрес: г. Тверь",
        "место расчетов: Киоск",
        "ИНН пользователя: 500100732259",
        "рег. номер ККТ: 0000000001010091",
        "зав. номер ККТ: 0012345678",
        "версия ФФД: 2",
        "номер смены: 41",
        "кассир: Кассир Сидорова",
        "ИНН кассира: ",
        "зав. номер ФН: 9999078902004671",
        "дата, время: 05.03.2024 09:07:03",
        "порядковый номер ФД: 1234",
        "ФП документа: 3522174104",
    };
    // The document type line is fixed at 3, and the cashier INN line is written with an empty
    // value.
    EXPECT_EQ(rec.Lines(), expected);
    EXPECT_EQ(expected[1].size(), 37);

    QTemporaryDir dir;
    const QString path = dir.filePath("close.txt");
    rec.SaveX5CloseFNReport(path);
    EXPECT_EQ(ReadAll(path), Win1251Lines(expected)); // "ё" is Windows-1251 0xB8
}

TEST(X5Files, ReadingTheRegistrationParametersFillsEveryTarget)
{
    TRegParams p = Cleared();
    // The agent and work mode masks are rebuilt from the file's flags, so bits set beforehand
    // (0xF0, 0xC0) do not survive.
    p.Agent = 0xF0; // starts again at 0
    p.WorkMode = 0xC0; // likewise
    ReadX5RegParams(p, FileLines(SampleAttributes()));
    EXPECT_EQ(p.User, "ООО \"Ромашка\" "); // trailing blank kept
    EXPECT_EQ(p.Address, "г. Москва, ул. Ленина, д. 1");
    EXPECT_EQ(p.INN, "7707083893");
    EXPECT_EQ(p.RNM, "0000000001010091");
    // Tax "1" sets bit 1, giving 0x02.
    EXPECT_EQ(p.TaxSystem, 0x02);
    // Banking subagent 0x02 plus payment subagent 0x08 give 0x0A. Banking agent (0x01) and payment
    // agent (0x04) are 0 in the sample.
    EXPECT_EQ(p.Agent, 0x0A);
    // Autonomous 0x02, automatic 0x04, АС БСО 0x10 and internet 0x20 are set. Encryption (0x01)
    // and service (0x08) are 0.
    EXPECT_EQ(p.WorkMode, 0x02 | 0x10 | 0x04 | 0x20);
    EXPECT_TRUE(p.LotterySign);
    EXPECT_FALSE(p.DeliveryTradeSign);
    EXPECT_TRUE(p.ExciseSign);
    EXPECT_FALSE(p.GameSign);
    EXPECT_TRUE(p.PayTerminalSign);
    EXPECT_TRUE(p.PrinterInAutomat);
    EXPECT_EQ(p.PayPlace, "Магазин 12");
    EXPECT_EQ(p.OFDName, "ОФД Первый");
    EXPECT_EQ(p.OFDINN, "7736207543");
    EXPECT_EQ(p.OFDServer, "ofd.example.ru");
    EXPECT_EQ(p.OFDPort, 7777);
    // Excise, gambling, lottery and printer-in-automat give the extended work modes sent.
    EXPECT_EQ(p.WorkModeEx, 0x01 | 0x04 | 0x08);
    // Fields the file does not carry stay as they were.
    EXPECT_EQ(p.FFD, TRegParams::NotSet);
}

TEST(X5Files, AttributeLinesMatchByNameWhateverTheCase)
{
    const struct {
        QStringList extraFirst; // lines put before the sample's own
        QString address;
    } cases[] = {
        // Lower-case name; only one blank after the colon goes, further colons stay.
        {{"адрес:  ул. Мира: 5"}, " ул. Мира: 5"},
        {{"АДРЕС:без пробела"}, "без пробела"},
        // The first matching line wins; a line with the name but no colon after it does not match.
        {{"Адрес ККТ: склад", "адрес: первый", "Адрес: второй"}, "первый"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        TRegParams p = Cleared();
        ReadX5RegParams(p, c.extraFirst + FileLines(SampleAttributes()));
        EXPECT_EQ(p.Address, c.address);
    }
}

// Only a value that is "1" after trimming sets a flag. "11", "yes", "true" and an empty value all
// count as off.
TEST(X5Files, FlagsAreSetOnlyByOne)
{
    const struct {
        QString value;
        bool set;
    } cases[]
        = {{"1", true}, {" 1  ", true}, {"yes", false}, {"true", false}, {"0", false}, {"", false}, {"11", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        TRegParams p = Cleared();
        ReadX5RegParams(p, FileWith("признак лотереи", c.value));
        EXPECT_EQ(p.LotterySign, c.set);
        ReadX5RegParams(p, FileWith("признак шифрования", c.value));
        // The encryption flag is read into the work mode mask and checked through IsEncryption.
        EXPECT_EQ(p.IsEncryption(), c.set);
    }
}

TEST(X5Files, TaxSystemSetsOnlyItsBitAndTheReportShowsIt)
{
    for (int tax = 0; tax <= 5; ++tax) {
        TRegParams p = Cleared();
        ReadX5RegParams(p, FileWith("системы налогообложения", QString::number(tax)));
        EXPECT_EQ(p.TaxSystem, 1 << tax);
        EXPECT_EQ(X5RegReportLines(p)[7], "системы налогообложения: " + QString::number(tax));
    }
    TRegParams none = SampleRegParams();
    none.TaxSystem = 0;
    // With no tax bit the report value is empty.
    EXPECT_EQ(X5RegReportLines(none)[7], "системы налогообложения: ");
    // With several bits, the report shows the lowest one: 0x30 has bits 4 and 5, so "4".
    none.TaxSystem = 0x30; // lowest set bit
    EXPECT_EQ(X5RegReportLines(none)[7], "системы налогообложения: 4");
}

TEST(X5Files, BadOrMissingAttributesRaiseAndKeepWhatWasRead)
{
    // A number outside 0..5 gets the tax-system error, while a non-number gets the generic
    // attribute error with the trimmed value. An empty port is also rejected, and a dropped line
    // gives "not found".
    const struct {
        QStringList lines;
        QString error;
    } cases[] = {
        {FileWith("системы налогообложения", "6"), "Некорректная система налогообложения: 6"},
        {FileWith("системы налогообложения", "-1"), "Некорректная система налогообложения: -1"},
        {FileWith("системы налогообложения", " два "),
            "Некорректное значение атрибута файла\"системы налогообложения\": два"},
        {FileWith("Порт", "77a"), "Некорректное значение атрибута файла\"Порт\": 77a"},
        {FileWith("Порт", ""), "Некорректное значение атрибута файла\"Порт\": "},
        {FileWith("Порт", std::nullopt), "Не найден атрибут файла: Порт"},
        {FileWith("признак услуги", std::nullopt), "Не найден атрибут файла: признак услуги"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        TRegParams p = Cleared();
        EXPECT_EQ(ErrorOf([&] { ReadX5RegParams(p, c.lines); }), c.error);
        // Attributes are applied as they are read, so fields earlier in the file than the failing
        // one keep their values after the throw.
        EXPECT_EQ(p.User, "ООО \"Ромашка\" ");
        EXPECT_EQ(p.RNM, "0000000001010091");
    }
    TRegParams p = Cleared();
    // With no lines at all, the first attribute looked up is the user name, and that is the one
    // reported missing.
    EXPECT_EQ(
        ErrorOf([&] { ReadX5RegParams(p, QStringList()); }), "Не найден атрибут файла: наименование пользователя");
}

TEST(X5Files, ParameterFileIsReadInItsEncoding)
{
    const QStringList lines = FileLines(SampleAttributes());
    const QString text = lines.join("\r\n");
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"Windows-1251 CR LF", Win1251Lines(lines)},
        {"Windows-1251 LF, no final break", StringToWin1251(lines.join("\n"))},
        {"Windows-1251 CR", StringToWin1251(lines.join("\r"))},
        {"UTF-8 with mark", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"UTF-16LE with mark",
            QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2)},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("reg.txt");
        WriteAll(path, c.bytes);
        EXPECT_EQ(LoadLinesFromFile(path), lines);
        TRegParams p = Cleared();
        ReadX5RegParams(p, path);
        EXPECT_EQ(p.Address, "г. Москва, ул. Ленина, д. 1");
        EXPECT_EQ(p.OFDPort, 7777);
    }
    // An empty line between two breaks is kept. The break after the last line adds no empty line.
    EXPECT_EQ(TextToLines("a\r\n\r\nb\r\n"), QStringList({"a", "", "b"}));
    TRegParams p = Cleared();
    EXPECT_TRUE(
        ErrorOf([&] { ReadX5RegParams(p, dir.filePath("missing.txt")); }).startsWith("Не удалось открыть файл"));
}

TEST(X5Files, RegistrationReportHas39LinesForAFirstRegistrationAnd40Otherwise)
{
    TRegParams p = SampleRegParams();
    p.FirstTime = true;
    p.NewFN = false;
    p.DocType = 1;
    // Tax 0x04 is reported as "2". Agent 0x05 shows banking and payment agent as 1. WorkMode 0x2B
    // is encryption 0x01, autonomous 0x02, service 0x08 and internet 0x20.
    p.TaxSystem = 0x04;
    p.Agent = 0x05;
    p.WorkMode = 0x2B;
    p.LotterySign = true;
    p.PayTerminalSign = true;
    p.PrinterInAutomat = true;
    p.ReasonCode = 3;
    p.VersionKKT = "001";
    p.DateTime = QDateTime(QDate(2024, 3, 5), QTime(14, 30, 0));
    p.DocNumber = 1;
    p.FiscalSign = "1826593018";
    // These two fields are set only to show the report ignores them and always writes
    // X5TaxOfficeSite and X5SenderEmail.
    p.TaxOfficeURL = "ignored.example";
    p.SenderEmail = "ignored@example";
    const QStringList first = {
        "Отчёт о регистрации",
        "====================================",
        "наименование пользователя: ООО Ромашка",
        "адрес: г. Москва",
        "ИНН пользователя: 7707083893",
        "рег. номер ККТ: 0000000001010091",
        "зав. номер ККТ: 0012345678",
        "системы налогообложения: 2",
        "признак лотереи: 1",
        "признак проведения игр: 0",
        "признак банковского агента: 1",
        "признак банковского субагента: 0",
        "признак платежного агента: 1",
        "признак платежного субагента: 0",
        "признак развозной торговли: 0",
        "признак платежный терминал: 1",
        "признак продажи подакцизных товаров: 0",
        "Тип документа: 1",
        "автономный режим: 1",
        "признак услуги: 1",
        "признак шифрования: 1",
        "признак расчетов в интернете: 1",
        "автоматический режим: 0",
        "номер автомата: A1",
        "ИНН ОФД: 7736207543",
        "признак установки принтера в автомате: 1",
        "признак АС БСО: 0",
        "место расчетов: Магазин",
        "адрес сайта ФНС: " + X5TaxOfficeSite,
        "адрес электронной почты отправителя чека: " + X5SenderEmail,
        "наименование ОФД: ОФД",
        "версия ККТ: 001",
        "версия ФФД ККТ: 2",
        "версия ФФД: 2",
        "зав. номер ФН: 9999078900001234",
        "дата, время: 05.03.2024 14:30:00",
        "порядковый номер ФД: 1",
        "ФП документа: 1826593018",
        "кассир: Иванов",
    };
    EXPECT_EQ(X5RegReportLines(p), first);
    EXPECT_EQ(first.size(), 39);

    QStringList again = first;
    again[17] = "Тип документа: 2";
    again.insert(25, "Код причины перерегистрации: 3");
    p.DocType = 2;
    // The reason line is left out only for a first registration without a new storage. Every other
    // pairing of FirstTime and NewFN gives the 40-line report.
    for (const auto& [firstTime, newFN] : {std::pair(false, false), std::pair(false, true), std::pair(true, true)}) {
        p.FirstTime = firstTime;
        p.NewFN = newFN;
        EXPECT_EQ(X5RegReportLines(p), again);
    }
    EXPECT_EQ(again.size(), 40);

    QTemporaryDir dir;
    const QString path = dir.filePath("reg.txt");
    SaveX5RegReport(p, path);
    EXPECT_EQ(ReadAll(path), Win1251Lines(again));
}

TEST(X5Files, DefaultNameFromDateTypeFactoryCodeAndSerial)
{
    // The name is the date as yyyyMMdd, the type as two digits, the factory code and the serial,
    // joined by '_' with ".txt". An empty factory code leaves two underscores side by side.
    EXPECT_EQ(X5FileName(QDate(2024, 3, 5), X5DocKKTParams, "77", "0012345678"), "20240305_04_77_0012345678.txt");
    EXPECT_EQ(X5FileName(QDate(2023, 12, 31), X5DocCloseFN, "", "1"), "20231231_03__1.txt");
    EXPECT_EQ(X5FileName(QDate(2024, 1, 2), 12, "Код", "A"), "20240102_12_Код_A.txt");
    // Typed or read names never lead into another folder.
    EXPECT_EQ(X5FileName(QDate(2024, 3, 5), 1, "../..", "C:\\x/y"), "20240305_01_.._.._C__x_y.txt");
}

TEST(X5Files, WritingWhereNoFileCanBeCreatedRaises)
{
    QTemporaryDir dir;
    // The parent folder does not exist, so both writers must throw the save error and leave no
    // file behind.
    const QString path = dir.filePath("missing/x.txt");
    EXPECT_TRUE(ErrorOf([&] { TX5KKTParamsRec().SaveX5KKTParams(path); }).startsWith("Не удалось сохранить файл"));
    EXPECT_TRUE(ErrorOf([&] { SaveX5RegReport(SampleRegParams(), path); }).startsWith("Не удалось сохранить файл"));
    EXPECT_FALSE(QFile::exists(path));
}
