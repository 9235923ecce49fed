/*
 * Builds the OFD page: a report memo on the left and buttons on the right, each running one
 * fiscal-storage command inside a page bracket and writing the answer as report lines. The plain
 * and extended exchange-status commands share AddInfoExchangeStatus; the extended one also reads
 * the exchange log and connection settings from the register tables, then a proxy service's state,
 * unless the driver reports CapTrevalt. The document number field feeds both the ticket request
 * and the operator-confirmation print. The memo stays editable, and its text can be printed on the
 * register or saved.
 */
#include "fmuFNOFD.h"

#include "FNTexts.h"
#include "common/numbers/Bits.h"
#include "common/numbers/Hex.h"
#include "common/numbers/IntText.h"
#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"
#include "driver/LogicalTables.h"
#include "shell/ReportMemo.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace Layouting;

namespace {

// The name of the fiscal-data proxy program's service.
const QString ProxyServiceName = QStringLiteral("Brellon");

// "%.1xh": upper-case hexadecimal digits, at least one, and "h".
QString HexH(int value) { return QString::number(static_cast<quint32>(value), 16).toUpper() + QLatin1Char('h'); }

// Joins the driver's separate Date and Time values into one before formatting.
QString DateTimeText(TDriver& driver) { return DateOrTimeStr(SumDateTime(driver.Date(), driver.Time())); }

} // namespace

// Fixed texts for message states 0 to 2; any other value gives the unknown-value text.
QString MessageStateToStr(int value)
{
    switch (value) {
    case 0: return GetRes("нет активного обмена");
    case 1: return GetRes("начато чтение уведомления");
    case 2: return GetRes("ожидание квитанции на уведомление");
    default: return GetRes("неизвестное значение");
    }
}

// A zero flag means no error, whatever the code; otherwise the result is the code, a comma and its
// text, so flag 1 with code 5 gives "5, " followed by the CRC text.
QString OFDErrorToStr(int flag, int code)
{
    if (flag == 0)
        return GetRes("0, Нет ошибок");
    QString text;
    switch (code) {
    case 1: text = GetRes("Неверный фискальный признак"); break;
    case 2: text = GetRes("Неверный формат квитанции"); break;
    case 3: text = GetRes("Неверный номер ФД"); break;
    case 4: text = GetRes("Неверный номер ФН"); break;
    case 5: text = GetRes("Неверный CRC"); break;
    case 6: text = GetRes("Неверный ИНН ОФД"); break;
    default: text = GetRes("Неизвестный код ошибки"); break;
    }
    return QString::number(code) + QStringLiteral(", ") + text;
}

// A missing service wins over any status; only the running status counts as started, and every
// other status is reported as stopped.
QString ProxyServiceStateText(const TServiceState& state)
{
    if (!state.Installed)
        return GetRes("Служба не установлена");
    return state.Status == SERVICE_RUNNING ? GetRes("Служба запущена") : GetRes("Служба остановлена");
}

TfmFNOFD::TfmFNOFD(QWidget* parent)
    : TPage(parent), Memo(NewReportMemo(this, "Memo")), edtDocumentNumber(NewEdit(this, "edtDocumentNumber", "0"))
{
    setWindowTitle(GetRes("ОФД"));
    // Left editable so the text can be changed before it is printed or saved.
    Memo->setReadOnly(false);
    // Wraps Button and sets a tooltip only when a hint is given; the hints used here are the
    // driver method names.
    auto button = [this](const char* name, const char* caption, auto handler, const char* hint = nullptr) {
        QPushButton* b = Button(name, caption, handler);
        if (hint)
            b->setToolTip(QString::fromLatin1(hint));
        return b;
    };
    Row {
        Column {
            Memo,
            Row {button("btnPrint", "Печать", [this] { PrintMemo(); }),
                button("btnSaveAs", "Сохранить...", [this] { SaveAs(); }), st},
        },
        Column {
            button(
                "btnFNGetInfoExchangeStatus", "Получить статус инф. обмена", [this] { GetInfoExchangeStatus(); },
                "FNGetInfoExchangeStatus"),
            button("btnFNGetInfoExchangeStatusEx", "Получить статус инф. обмена (расш.)",
                [this] { GetInfoExchangeStatusEx(); }),
            button(
                "btnFNGetUnconfirmedDocCount", "Запрос кол-ва неподтвержденных ФД",
                [this] { GetUnconfirmedDocCount(); }, "FNGetUnconfirmedDocCount"),
            Form {{GetRes("№ФД:"), edtDocumentNumber}},
            button(
                "btnFNGetOFDTicketByDocNumber", "Получить квитанцию ОФД по номеру ФД",
                [this] { GetOFDTicketByDocNumber(); }, "FNGetOFDTicketByDocNumber"),
            button(
                "btnFNPrintOperatorConfirm", "Распечатать подтв. оператора по номеру ФД",
                [this] { PrintOperatorConfirm(); }, "FNPrintOperatorConfirm"),
            button(
                "btnFNGetKMServerExchangeStatus", "Получить сост. передачи уведомлений",
                [this] { GetKMServerExchangeStatus(); }, "FNGetKMServerExchangeStatus"),
            st,
        },
    }
        .attachTo(this);
}

TReportLines TfmFNOFD::NewReport()
{
    // Every report starts on an empty memo.
    Memo->clear();
    return TReportLines(Memo, 24, 40);
}

void TfmFNOFD::AddInfoExchangeStatus(TDriver& driver, TReportLines& report)
{
    // The status is shown as upper-case hex with "h", then bits 0 to 5 each as a yes or no line;
    // higher bits appear only in the hex value. Example: 5 shows as "5h" with the first and third
    // lines set.
    const int status = driver.InfoExchangeStatus();
    report.AddSeparator();
    report.AddLine(GetRes("Статус инф. обмена"), HexH(status));
    report.AddSeparator();
    const char* bits[] = {"Транспортное соединение установлено", "Есть сообщение для передачи в ОФД",
        "Ожидание ответного сообщения от ОФД", "Есть команда от ОФД", "Изменились настройки соединения с ОФД",
        "Ожидание ответа на команду от ОФД"};
    for (int bit = 0; bit < 6; ++bit)
        report.AddBool(GetRes(bits[bit]), TestBit(status, bit));
    report.AddSeparator();
    // Only message state 1 counts as reading.
    report.AddBool(GetRes("Состояние чтения сообщения"), driver.MessageState() == 1);
    report.AddLine(GetRes("Количество сообщений для ОФД"), QString::number(driver.MessageCount()));
    report.AddLine(GetRes("Номер документа для ОФД первого в очереди"), QString::number(driver.DocumentNumber()));
    report.AddLine(GetRes("Дата и время документа для ОФД первого в очереди"), DateTimeText(driver));
}

void TfmFNOFD::GetInfoExchangeStatus()
{
    TPageBracket bracket(*this);
    TReportLines report = NewReport();
    TDriver& driver = bracket.driver();
    Check(driver.FNGetInfoExchangeStatus());
    AddInfoExchangeStatus(driver, report);
}

void TfmFNOFD::GetInfoExchangeStatusEx()
{
    TPageBracket bracket(*this);
    Memo->clear();
    // Pending page events are processed after the memo is cleared and before the driver calls
    // start.
    ProcessPageMessages();
    // The lines reach the memo together when the report ends, however it ends.
    TMemoWriter writer(Memo);
    TReportLines report(writer.Sink(), 24, 40, 40);
    TDriver& driver = bracket.driver();
    Check(driver.FNGetInfoExchangeStatus());
    AddInfoExchangeStatus(driver, report);
    // With CapTrevalt set the report ends after the exchange status, with no log, settings or
    // service lines.
    if (driver.CapTrevalt())
        return;
    AddExchangeSettings(driver, report);
    // The proxy service's state is queried by name and appended as the last line.
    report.Add(QStringLiteral(" Brellon    : ") + ProxyServiceStateText(QueryServiceState(ProxyServiceName)));
}

void TfmFNOFD::AddExchangeSettings(TDriver& driver, TReportLines& report)
{
    report.AddSeparator();
    report.Add(GetRes(" Лог обмена с ОФД"));
    report.AddSeparator();
    // Fields 6 and 7 of table 20, row 1, give the flag and code that OFDErrorToStr turns into
    // text; fields 8 to 17 are log lines, and empty ones are skipped.
    const int errorFlag = driver.ReadTableInt(20, 1, 6);
    const int errorCode = driver.ReadTableInt(20, 1, 7);
    report.Add(GetRes(" Код ответа ОФД: ") + OFDErrorToStr(errorFlag, errorCode));
    for (int field = 8; field <= 17; ++field) {
        const QString line = driver.ReadTableStr(20, 1, field);
        if (!line.isEmpty())
            report.AddMemoLine(line);
    }
    report.AddSeparator();
    report.Add(GetRes(" Параметры обмена с ОФД"));
    report.AddSeparator();
    report.Add(
        GetRes(" ИНН ОФД    : ") + driver.ReadTableStr(FiscalTable::Number, FiscalTable::Row, FiscalTable::OFDINN));
    report.Add(GetRes(" Сервер ОФД : ") + driver.ReadTableStr(OFDTable::Number, OFDTable::Row, OFDTable::Server));
    report.Add(GetRes(" Порт ОФД   : ")
        + QString::number(driver.ReadTableInt(OFDTable::Number, OFDTable::Row, OFDTable::Port)));
    report.Add(QString());
    // A nonzero value in field 1 is shown as static, zero as dynamic.
    report.Add(driver.ReadTableInt(16, 1, 1) != 0 ? GetRes(" IP KKT     : Статический")
                                                  : GetRes(" IP KKT     : Динамический"));
    // Reads four consecutive integer fields of table 16, row 1, and joins them with dots;
    // address(3) reads fields 3 to 6 and address(20) fields 20 to 23.
    auto address = [&driver](int firstField) {
        QStringList bytes;
        for (int field = firstField; field < firstField + 4; ++field)
            bytes << QString::number(driver.ReadTableInt(16, 1, field));
        return bytes.join(QLatin1Char('.'));
    };
    report.Add(GetRes(" IP ККТ     : ") + address(3));
    report.Add(QString());
    report.Add(
        driver.ReadTableInt(16, 1, 19) != 0 ? GetRes(" Socks5 клиент: Включен") : GetRes(" Socks5 клиент: Выключен"));
    report.Add(GetRes(" IP Socks5  : ") + address(20));
    report.Add(GetRes(" Порт Socks5: ") + QString::number(driver.ReadTableInt(16, 1, 24)));
    report.Add(QString());
}

void TfmFNOFD::GetUnconfirmedDocCount()
{
    TPageBracket bracket(*this);
    TReportLines report = NewReport();
    TDriver& driver = bracket.driver();
    Check(driver.FNGetUnconfirmedDocCount());
    report.AddLine(GetRes("Кол-во неподтвержденных документов"), QString::number(driver.DocumentCount()));
}

void TfmFNOFD::GetOFDTicketByDocNumber()
{
    TPageBracket bracket(*this);
    TReportLines report = NewReport();
    TDriver& driver = bracket.driver();
    // The same number field drives both this ticket request and the operator-confirmation print.
    driver.setDocumentNumber(StrToInt(edtDocumentNumber->text()));
    Check(driver.FNGetOFDTicketByDocNumber());
    report.AddSeparator();
    report.Add(GetRes("Квитанция"));
    report.AddSeparator();
    report.AddLine(GetRes("Дата и время"), DateTimeText(driver));
    report.AddLine(GetRes("Фискальный признак ОФД"), StrToHex(driver.FiscalSignOFD()));
    report.AddLine(GetRes("Номер ФД"), UnsignedText(driver.DocumentNumber()));
}

void TfmFNOFD::PrintOperatorConfirm()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    driver.setDocumentNumber(StrToInt(edtDocumentNumber->text()));
    driver.FNPrintOperatorConfirm();
}

void TfmFNOFD::GetKMServerExchangeStatus()
{
    TPageBracket bracket(*this);
    TReportLines report = NewReport();
    TDriver& driver = bracket.driver();
    Check(driver.FNGetKMServerExchangeStatus());
    const int state = driver.MessageState();
    report.Add(GetRes("Состояние передачи уведомлений   : ") + QString::number(state) + QStringLiteral(", ")
        + MessageStateToStr(state));
    report.Add(GetRes("Количество уведомлений в очереди : ") + QString::number(driver.MessageCount()));
    report.Add(GetRes("Номер текущего уведомления       : ") + QString::number(driver.MessageNumber()));
    // Same zero date-time rule as in the marking page: a zero value means every notification is
    // acknowledged.
    const QDateTime when = SumDateTime(driver.Date(), driver.Time());
    report.Add(GetRes("Дата и время текущего уведомления: ")
        + (when == FendrixZeroDateTime() ? GetRes("на все уведомления получена квитанция") : DateOrTimeStr(when)));
    report.Add(
        GetRes("Заполн. обл. хранения уведомлений  : ") + QString::number(driver.FreeMemorySize()) + QLatin1Char('%'));
}

void TfmFNOFD::PrintMemo()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // Prints the memo text as it stands, edits included, then FinishDocument closes the document
    // and its result goes through Check.
    driver.PrintText(Memo->toPlainText(), 5);
    Check(driver.FinishDocument());
}

void TfmFNOFD::SaveAs() { SaveMemoAs(Memo); }
