/*
 * Reads and writes the text files of the X5 job. The registration parameters come from a file of
 * "name: value" lines. The registration report, the KKT parameters and the closing report of the
 * fiscal storage are written as such lines, each headed by a title and a rule of equal signs.
 * TX5AttrReader looks attributes up by name and raises an error for a missing one or an unreadable
 * number. ReadX5RegParams fills TRegParams through it, and X5RegReportLines turns TRegParams back
 * into lines. X5FileName builds the report file name, and the Choose functions ask the user for a
 * path.
 */
#include "X5Files.h"

#include "common/errors/Dialogs.h"
#include "common/errors/Errors.h"
#include "common/numbers/IntText.h"
#include "common/platform/TextFile.h"

const QString X5TaxOfficeSite = QStringLiteral("www.nalog.gov.ru");
const QString X5SenderEmail = QStringLiteral("kkt@example.ru");

namespace {

// Day.month.year with 24-hour time, used for every date and time written to the reports.
const QString DateTimeFormat = QStringLiteral("dd.MM.yyyy hh:mm:ss");
// Two dialog filters separated by ";;": text files first, then all files.
const QString FileFilter = QStringLiteral("*.txt;;*.*");

// Flags are written as "1" or "0", the same text TX5AttrReader::Flag reads as set or clear.
QString Flag(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }
QString Number(int value) { return QString::number(value); }
QString DateTimeText(const QDateTime& value) { return value.toString(DateTimeFormat); }

// Attribute lookup in the lines of the registration-parameter file.
class TX5AttrReader {
public:
    // Keeps only a reference to the lines, so they must outlive the reader, as they do inside
    // ReadX5RegParams.
    explicit TX5AttrReader(const QStringList& lines) : FLines(lines) { }

    // The text after the first ":" of the first line that begins with the name and ":"
    // (case ignored), less one leading blank.
    QString Text(const QString& name) const
    {
        // Upper-casing both sides makes the match ignore case, so "Адрес" finds a line beginning
        // "адрес:". The colon in the prefix stops "ИНН" from matching "ИНН пользователя:".
        const QString prefix = name.toUpper() + u':';
        for (const QString& line : FLines) {
            if (!line.toUpper().startsWith(prefix))
                continue;
            // The first colon ends the name, since the names looked up hold none; any later colons
            // stay in the value.
            QString value = line.mid(line.indexOf(u':') + 1);
            // Only one blank is dropped and trailing text is kept, so Text returns values
            // untrimmed; Flag and Integer trim them.
            if (value.startsWith(u' '))
                value.remove(0, 1);
            return value;
        }
        // A missing attribute is an error, never an empty value.
        RaiseError(QStringLiteral("Не найден атрибут файла: ") + name);
    }
    // Only "1" sets a flag.
    bool Flag(const QString& name) const { return Text(name).trimmed() == u"1"; }
    int Integer(const QString& name) const
    {
        const QString value = Text(name).trimmed();
        // A text StrToInt rejects becomes an error naming the attribute and its text.
        try {
            return StrToInt(value);
        } catch (const EError&) {
            RaiseError(QStringLiteral("Некорректное значение атрибута файла\"%1\": %2").arg(name, value));
        }
    }

private:
    const QStringList& FLines;
};

// The number of the lowest tax system set, empty when none is.
QString TaxSystemText(quint8 taxSystem)
{
    // Bits 0..5 are the six tax systems. A mask of 6 (bits 1 and 2) gives "1", so only one system
    // reaches the report.
    for (int bit = 0; bit <= 5; ++bit)
        if (TestBit(taxSystem, bit))
            return Number(bit);
    return {};
}

// Characters that cannot stand in a file name on any of the systems the program runs on.
QString FileNamePart(const QString& text)
{
    QString result = text;
    for (QChar& c : result)
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = u'_';
    return result;
}

} // namespace

// The title, a rule of 36 equal signs, then one "name: value" line per field, with the
// manufacturer written as fixed text.
QStringList TX5KKTParamsRec::Lines() const
{
    return {
        QStringLiteral("Параметры ФР"),
        QString(36, u'='),
        QStringLiteral("Код завода: ") + FactoryCode,
        QStringLiteral("зав. номер ККТ: ") + KKTSerial,
        QStringLiteral("Модель ККТ: ") + KKTModel,
        QStringLiteral("зав. номер ФН: ") + FNSerial,
        QStringLiteral("Модель ФН: ") + FNModel,
        QStringLiteral("Версия модели: ") + KKTModelNumber,
        QStringLiteral("Номер автомата: ") + AutomatNumber,
        QStringLiteral("Производитель: КОРВЕНТ"),
    };
}

void TX5KKTParamsRec::SaveX5KKTParams(const QString& fileName) const { SaveLinesToFile(Lines(), fileName); }

// The document type line comes from the constant X5DocCloseFN, not from a field of the record.
QStringList TX5CloseFNRec::Lines() const
{
    return {
        QStringLiteral("Отчёт о закрытии архива"),
        QString(37, u'='),
        QStringLiteral("Тип документа: ") + Number(X5DocCloseFN),
        QStringLiteral("наименование пользователя: ") + UserName,
        QStringLiteral("адрес: ") + Address,
        QStringLiteral("место расчетов: ") + PayPlace,
        QStringLiteral("ИНН пользователя: ") + INN,
        QStringLiteral("рег. номер ККТ: ") + RNM,
        QStringLiteral("зав. номер ККТ: ") + KKTSerial,
        QStringLiteral("версия ФФД: ") + Number(FFD),
        QStringLiteral("номер смены: ") + Number(SessionNumber),
        QStringLiteral("кассир: ") + Cashier,
        QStringLiteral("ИНН кассира: ") + CashierINN,
        QStringLiteral("зав. номер ФН: ") + FNSerial,
        QStringLiteral("дата, время: ") + DateTimeText(DateTime),
        QStringLiteral("порядковый номер ФД: ") + Number(DocNumber),
        QStringLiteral("ФП документа: ") + FiscalSign,
    };
}

void TX5CloseFNRec::SaveX5CloseFNReport(const QString& fileName) const { SaveLinesToFile(Lines(), fileName); }

// The loaded lines are a temporary that lives until this call returns, which is all the reader's
// reference needs.
void ReadX5RegParams(TRegParams& p, const QString& fileName) { ReadX5RegParams(p, LoadLinesFromFile(fileName)); }

void ReadX5RegParams(TRegParams& p, const QStringList& lines)
{
    const TX5AttrReader file(lines);
    p.User = file.Text(QStringLiteral("наименование пользователя"));
    p.Address = file.Text(QStringLiteral("Адрес"));
    p.INN = file.Text(QStringLiteral("ИНН пользователя"));
    p.RNM = file.Text(QStringLiteral("рег. номер ККТ"));
    // The file holds a single tax system number 0..5, and that number becomes the one bit set: 2
    // gives a mask of 4.
    const int taxSystem = file.Integer(QStringLiteral("системы налогообложения"));
    if (taxSystem < 0 || taxSystem > 5)
        RaiseError(QStringLiteral("Некорректная система налогообложения: ") + Number(taxSystem));
    // Cleared before the bit is set, so no system from an earlier job remains.
    p.TaxSystem = 0;
    SetBit(p.TaxSystem, taxSystem);

    // Only the four bank and payment agent kinds come from the file; every other agent bit ends up
    // clear.
    p.Agent = 0;
    if (file.Flag(QStringLiteral("Признак банковского агента")))
        p.SetBankPaymentAgent();
    if (file.Flag(QStringLiteral("Признак банковского субагента")))
        p.SetBankPaymentSubagent();
    if (file.Flag(QStringLiteral("признак платежного агента")))
        p.SetPaymentAgent();
    if (file.Flag(QStringLiteral("Признак платежного субагента")))
        p.SetPaymentSubagent();

    // Rebuilt from the six work-mode flags, so bits the file has no flag for end up clear.
    p.WorkMode = 0;
    if (file.Flag(QStringLiteral("автономный режим")))
        p.SetAutonomous();
    if (file.Flag(QStringLiteral("признак АС БСО")))
        p.SetBSO();
    if (file.Flag(QStringLiteral("признак шифрования")))
        p.SetEncryption();
    if (file.Flag(QStringLiteral("автоматический режим")))
        p.SetAutomatic();
    if (file.Flag(QStringLiteral("признак услуги")))
        p.SetServices();
    if (file.Flag(QStringLiteral("признак расчетов в интернете")))
        p.SetInternet();

    p.LotterySign = file.Flag(QStringLiteral("признак лотереи"));
    // Delivery trade and payment terminal are kept only as flags for the report and set no
    // work-mode bit.
    p.DeliveryTradeSign = file.Flag(QStringLiteral("признак развозной торговли"));
    p.ExciseSign = file.Flag(QStringLiteral("признак продажи подакцизных товаров"));
    p.GameSign = file.Flag(QStringLiteral("признак проведения игр"));
    p.PayTerminalSign = file.Flag(QStringLiteral("признак платежный терминал"));
    p.PrinterInAutomat = file.Flag(QStringLiteral("признак установки принтера в автомате"));
    // The X5 job skips the work-mode step: the flags give the extended work modes it sends.
    p.WorkModeEx = 0;
    // Excise goes to bit 0, games to bit 1, lottery to bit 2 and printer in automat to bit 3, the
    // same order as the extended-mode names on the slip.
    const bool workModesEx[] = {p.ExciseSign, p.GameSign, p.LotterySign, p.PrinterInAutomat};
    for (int bit = 0; bit < 4; ++bit)
        if (workModesEx[bit])
            SetBit(p.WorkModeEx, bit);
    p.PayPlace = file.Text(QStringLiteral("место расчетов"));
    p.OFDName = file.Text(QStringLiteral("наименование ОФД"));
    p.OFDINN = file.Text(QStringLiteral("ИНН ОФД"));
    p.OFDServer = file.Text(QStringLiteral("Сервер ОФД"));
    // The port attribute is named "Порт"; a port that is not a number raises an error.
    p.OFDPort = file.Integer(QStringLiteral("Порт"));
}

QStringList X5RegReportLines(const TRegParams& p)
{
    // Tax systems go out as the lowest set bit only. The reason-code line below is added for a new
    // fiscal storage or any re-registration, so it is missing only from a first registration
    // without a new storage.
    QStringList lines = {
        QStringLiteral("Отчёт о регистрации"),
        QString(36, u'='),
        QStringLiteral("наименование пользователя: ") + p.User,
        QStringLiteral("адрес: ") + p.Address,
        QStringLiteral("ИНН пользователя: ") + p.INN,
        QStringLiteral("рег. номер ККТ: ") + p.RNM,
        QStringLiteral("зав. номер ККТ: ") + p.KKTSerial,
        QStringLiteral("системы налогообложения: ") + TaxSystemText(p.TaxSystem),
        QStringLiteral("признак лотереи: ") + Flag(p.LotterySign),
        QStringLiteral("признак проведения игр: ") + Flag(p.GameSign),
        QStringLiteral("признак банковского агента: ") + Flag(TestBit(p.Agent, 0)),
        QStringLiteral("признак банковского субагента: ") + Flag(TestBit(p.Agent, 1)),
        QStringLiteral("признак платежного агента: ") + Flag(TestBit(p.Agent, 2)),
        QStringLiteral("признак платежного субагента: ") + Flag(TestBit(p.Agent, 3)),
        QStringLiteral("признак развозной торговли: ") + Flag(p.DeliveryTradeSign),
        QStringLiteral("признак платежный терминал: ") + Flag(p.PayTerminalSign),
        QStringLiteral("признак продажи подакцизных товаров: ") + Flag(p.ExciseSign),
        QStringLiteral("Тип документа: ") + Number(p.DocType),
        QStringLiteral("автономный режим: ") + Flag(p.IsAutonomous()),
        QStringLiteral("признак услуги: ") + Flag(p.IsServices()),
        QStringLiteral("признак шифрования: ") + Flag(p.IsEncryption()),
        QStringLiteral("признак расчетов в интернете: ") + Flag(p.IsInternet()),
        QStringLiteral("автоматический режим: ") + Flag(p.IsAutomatic()),
        QStringLiteral("номер автомата: ") + p.AutomatNumber,
        QStringLiteral("ИНН ОФД: ") + p.OFDINN,
    };
    // A first registration has no reason.
    if (p.NewFN || !p.FirstTime)
        lines << QStringLiteral("Код причины перерегистрации: ") + Number(p.ReasonCode);
    // The format code is written twice, once under the KKT format name and once under the document
    // format name.
    lines << QStringLiteral("признак установки принтера в автомате: ") + Flag(p.PrinterInAutomat)
          << QStringLiteral("признак АС БСО: ") + Flag(p.IsBSO()) << QStringLiteral("место расчетов: ") + p.PayPlace
          << QStringLiteral("адрес сайта ФНС: ") + X5TaxOfficeSite
          << QStringLiteral("адрес электронной почты отправителя чека: ") + X5SenderEmail
          << QStringLiteral("наименование ОФД: ") + p.OFDName << QStringLiteral("версия ККТ: ") + p.VersionKKT
          << QStringLiteral("версия ФФД ККТ: ") + Number(p.FFD) << QStringLiteral("версия ФФД: ") + Number(p.FFD)
          << QStringLiteral("зав. номер ФН: ") + p.FNSerial
          << QStringLiteral("дата, время: ") + DateTimeText(p.DateTime)
          << QStringLiteral("порядковый номер ФД: ") + Number(p.DocNumber)
          << QStringLiteral("ФП документа: ") + p.FiscalSign << QStringLiteral("кассир: ") + p.Cashier;
    return lines;
}

void SaveX5RegReport(const TRegParams& params, const QString& fileName)
{
    SaveLinesToFile(X5RegReportLines(params), fileName);
}

QString X5FileName(const QDate& date, int docType, const QString& factoryCode, const QString& serial)
{
    // The date goes in as yyyyMMdd and the document type as at least two digits, and both texts
    // have unsafe characters replaced. Type 1, factory code "A/B" and serial "123" give a name
    // ending "_01_A_B_123.txt".
    return QString::asprintf("%s_%.2d_%s_%s.txt", qUtf8Printable(date.toString(QStringLiteral("yyyyMMdd"))), docType,
        qUtf8Printable(FileNamePart(factoryCode)), qUtf8Printable(FileNamePart(serial)));
}

// The save and open dialogs share FileFilter, with the text filter listed first.
QString ChooseX5SaveFile(const QString& defaultName)
{
    return Dialogs().saveFile(QStringLiteral("Сохранить"), defaultName, FileFilter, QStringLiteral("txt"));
}

// No starting name is given when opening a file.
QString ChooseX5OpenFile() { return Dialogs().openFile(QStringLiteral("Открыть"), QString(), FileFilter); }
