/*
 * Builds the full status report into a text memo, section by section, from the one driver object
 * that the page bracket holds for the whole run. The click handler bundles the driver, the line
 * formatter and the memo writer into a TRun. It then calls the long status, short status, printer
 * parameters, tables, cash registers and operation registers in that order. The long status stores
 * in TRun whether a fiscal storage is present, and later sections read it. Between driver calls
 * Check2 flushes the memo, lets window messages through and tests FStopFlag, which the Interrupt
 * button and closing the program set.
 */
#include "pages/device/fmuFullStatus.h"

#include "common/errors/Dialogs.h"
#include "common/errors/Errors.h"
#include "common/text/ReportLines.h"
#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"
#include "driver/ResultCodes.h"
#include "pages/device/fmuDeviceStatus.h"
#include "shell/ReportMemo.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace Layouting;

namespace {
// Widths of this page's report lines: AddLine, AddBool and the separator.
constexpr int LineWidth = 24;
constexpr int FlagWidth = 33;
constexpr int SeparatorWidth = 52;
// Both register sections read the numbers 0 through 255.
constexpr int RegisterCount = 256;

QString Num(qint64 value) { return QString::number(value); }

QString StoppedByUser() { return GetRes("<Прервано пользователем>"); }

// " %3d.%-44s : %s"
QString RegisterLine(int number, const QString& name, const QString& value)
{
    // The number is padded on the left to three places and the name on the right to 44;
    // leftJustified does not truncate, so a longer name pushes the colon to the right. Example:
    // register 7 named "ABC" gives "   7.ABC", then 41 spaces, then " : " and the value.
    return QStringLiteral(" %1.%2 : %3").arg(Num(number).rightJustified(3), name.leftJustified(44), value);
}
} // namespace

TfmFullStatus::TfmFullStatus(QWidget* parent)
    : TPage(parent), Memo(NewReportMemo(this, "Memo")),
      btnFullEcrStatus(NewButton(this, "btnFullEcrStatus", GetRes("Получить"), [this] { btnFullEcrStatusClick(); })),
      btnInterrupt(NewButton(this, "btnInterrupt", GetRes("Прервать"), [this] { btnInterruptClick(); })),
      btnSaveToFile(NewButton(this, "btnSaveToFile", GetRes("Сохранить"), [this] { btnSaveToFileClick(); }))
{
    setWindowTitle(GetRes("Полное состояние"));
    Row {
        Memo,
        Column {
            btnFullEcrStatus,
            btnInterrupt,
            btnSaveToFile,
            st,
        },
    }
        .attachTo(this);
    // Closing the program while a report runs ends the report at its next step.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        Bind(app, &QGuiApplication::lastWindowClosed, this, [this] { FStopFlag = true; });
}

void TfmFullStatus::btnFullEcrStatusClick()
{
    TPageBracket bracket(*this);
    // Cleared before the run, so a stop left over from an earlier run does not end this one at its
    // first check.
    FStopFlag = false;
    btnInterrupt->setEnabled(true);
    TMemoWriter memo(Memo);
    memo.Clear();
    TReportLines lines(memo.Sink(), LineWidth, FlagWidth, SeparatorWidth);
    lines.Add(QString());
    lines.AddSeparator();
    lines.Add(GetRes(" Полное состояние"));
    lines.AddSeparator();
    try {
        // The report runs on the bracket's object to the end, also when the program lets go of it
        // meanwhile.
        TRun run {bracket.driver(), lines, memo};
        // AddLongStatus must come first: it sets run.withFN, which the short status reads to
        // choose its lines.
        AddLongStatus(run);
        AddShortStatus(run);
        AddPrinterParameters(run);
        AddTables(run);
        AddCashRegisters(run);
        AddOperationRegisters(run);
        lines.AddSeparator();
        memo.CaretToStart();
    } catch (const EAbort& e) {
        // The report's own end (interrupted, or a failing call): its message is the last line.
        lines.Add(e.message());
    }
}

void TfmFullStatus::btnInterruptClick() { FStopFlag = true; }

void TfmFullStatus::btnSaveToFileClick() { SaveMemoAs(Memo); }

void TfmFullStatus::Check2(TRun& run, int resultCode)
{
    // The memo is flushed before messages are processed, so the lines written so far are on screen
    // while the page waits. Processing messages is what lets an Interrupt click run its handler
    // during the report. The stop flag is tested before the result code, so an interruption wins
    // even when the call also failed. Check2(run, 0) is used where only this pause and stop test
    // are wanted.
    run.memo.FlushIfDue();
    ProcessPageMessages();
    if (FStopFlag)
        throw EAbort(StoppedByUser());
    Check(resultCode);
}

void TfmFullStatus::AddLongStatus(TRun& run)
{
    TDriver& d = run.driver;
    TReportLines& lines = run.lines;
    Check2(run, d.GetDeviceMetrics());
    Check2(run, d.GetECRStatus());
    // This model parameter decides whether the extended fiscal memory flag word, the ASPD mode and
    // the corrupted-record flags are shown.
    d.setModelParamNumber(ModelParam::CapTrevalt);
    Check2(run, d.ReadModelParamValue());
    const bool trevalt = d.ModelParamValue().toBool();
    run.withFN = d.CapFN();
    const bool withFN = run.withFN;

    lines.Add(QString());
    lines.AddSeparator();
    lines.Add(GetRes(" Запрос состояния:"));
    lines.AddSeparator();
    lines.Add(GetRes(" Режим: "));
    lines.Add(QStringLiteral(" %1, %2").arg(Num(d.ECRMode()), d.ECRModeDescription()));
    lines.AddSeparator();
    AddFirmware(lines, d, withFN, DateOrTimeStr);
    AddModeAndCounters(lines, d, withFN, Num(d.PortNumber()));
    lines.AddLine(GetRes("Дата"), DateOrTimeStr(d.Date()));
    lines.AddLine(GetRes("Время"), DateOrTimeStr(d.Time()));
    if (!withFN)
        lines.AddLine(GetRes("Заводской номер"), GetSerialNumber(d.SerialNumber()));
    lines.AddLine(GetRes("ИНН"), GetINN(d.INN()));
    AddDeviceFlags(lines, d, withFN, GetRes("Флаги"));
    lines.AddSeparator();
    // Flag words of the fiscal memory are shown only without a fiscal storage; the extended word
    // also needs the model parameter read above.
    if (!withFN) {
        lines.AddLine(GetRes("Флаги ФП"), FlagsToStr(d.FMFlags(), 2));
        if (trevalt)
            lines.AddLine(GetRes("Доп. Флаги ФП"), FlagsToStr(d.FMFlagsEx(), 2));
    }
    lines.AddSeparator();
    if (!withFN)
        AddFMFlags(lines, d);
    if (trevalt) {
        lines.AddBool(GetRes("Режим АСПД"), d.IsASPDMode());
        if (!withFN) {
            lines.AddBool(GetRes("Повреждены 3 или более записей"), d.IsCorruptedFMRecords());
            lines.AddBool(GetRes("Повреждена запись фискализации"), d.IsCorruptedFiscalizationInfo());
        }
    }
    lines.AddSeparator();
    run.memo.CaretToStart();
}

void TfmFullStatus::AddShortStatus(TRun& run)
{
    TDriver& d = run.driver;
    TReportLines& lines = run.lines;
    Check2(run, d.GetDeviceMetrics());
    Check2(run, d.GetShortECRStatus());
    AddShortStatusHead(lines, d);
    lines.AddLine(GetRes("Напряжение батареи, В"), FloatToStr(d.BatteryVoltage()));
    lines.AddLine(GetRes("Напряжение источника, В"), FloatToStr(d.PowerSourceVoltage()));
    // The fiscal memory and EKLZ error codes appear only when run.withFN, set by AddLongStatus, is
    // false.
    if (!run.withFN) {
        lines.AddLine(GetRes("Ошибка ФП"), Num(d.FMResultCode()));
        lines.AddLine(GetRes("Ошибка ЭКЛЗ"), Num(d.EKLZResultCode()));
    }
    AddDeviceFlags(lines, d, run.withFN, GetRes("Флаги"));
    lines.AddSeparator();
    run.memo.CaretToStart();
}

void TfmFullStatus::AddPrinterParameters(TRun& run)
{
    Check2(run, run.driver.GetDeviceMetrics());
    // false leaves the code page's name out of the printer parameters.
    AddPrinterParams(run.lines, run.driver, false);
}

void TfmFullStatus::AddTables(TRun& run)
{
    run.lines.Add(QString());
    run.lines.AddSeparator();
    run.lines.Add(GetRes(" ТАБЛИЦЫ:"));
    run.lines.AddSeparator();
    // The number of tables is not known beforehand. The loop asks for successive numbers until the
    // driver answers NoTableOrField, which ends the list without error; any other non-zero code
    // goes to Check. Example: with tables 1 to 3 present, table 4 returns NoTableOrField and the
    // section ends after three tables.
    for (int table = 1;; ++table) {
        const int result = AddTable(run, table);
        if (result == ResultCodes::NoTableOrField) // the list is complete
            break;
        Check(result);
    }
}

int TfmFullStatus::AddTable(TRun& run, int tableNumber)
{
    TDriver& d = run.driver;
    TReportLines& lines = run.lines;
    // A result of 0 makes this call only a flush, a message pass and a stop test before the table
    // is read.
    Check2(run, 0);
    d.setTableNumber(tableNumber);
    // Driver errors are returned rather than checked here, so AddTables can tell the end of the
    // list from a real failure.
    if (const int result = d.GetTableStruct())
        return result;
    int rows = d.RowNumber();
    int fields = d.FieldNumber();
    lines.Add(QString());
    lines.AddSeparator();
    lines.Add(
        GetRes(" ТАБЛИЦА %1. %2. Рядов:%3 Полей:%4").arg(Num(d.TableNumber()), d.TableName(), Num(rows), Num(fields)));
    lines.Add(GetRes(" Ряд.Поле. Наименование:Значение"));
    lines.AddSeparator();
    d.setTableNumber(tableNumber);
    if (const int result = d.GetTableStruct())
        return result;
    rows = d.RowNumber();
    fields = d.FieldNumber();
    for (int row = 1; row <= rows; ++row) {
        d.setRowNumber(row);
        for (int field = 1; field <= fields; ++field) {
            Check2(run, 0);
            d.setFieldNumber(field);
            if (const int result = d.GetFieldStruct())
                return result;
            const QString name = d.FieldName();
            if (const int result = d.ReadTable())
                return result;
            // Row and field are zero-padded to two digits; for example, row 1, field 3 gives "
            // 01.03. Name:value". Numbers above 99 take three digits.
            lines.Add(QStringLiteral(" %1.%2. %3:%4")
                          .arg(Num(row).rightJustified(2, u'0'), Num(field).rightJustified(2, u'0'), name,
                              d.ValueOfFieldString()));
        }
        lines.AddSeparator();
    }
    return 0;
}

void TfmFullStatus::AddCashRegisters(TRun& run)
{
    TDriver& d = run.driver;
    run.lines.Add(QString());
    run.lines.Add(GetRes(" ДЕНЕЖНЫЕ РЕГИСТРЫ:"));
    run.lines.Add(u' ' + QString(54, u'-'));
    // Here the stop test comes before each read. A failing read ends the report with the driver's
    // result code and description in the message, not through Check.
    for (int i = 0; i < RegisterCount; ++i) {
        if (FStopFlag)
            throw EAbort(StoppedByUser());
        d.setRegisterNumber(i);
        if (d.GetCashReg() != 0)
            throw EAbort(
                GetRes("<Прервано в результате ошибки: %1 %2>").arg(Num(d.ResultCode()), d.ResultCodeDescription()));
        run.lines.Add(RegisterLine(i, d.NameCashReg(), d.AmountToStr(d.ContentsOfCashRegister())));
        // Flushing and processing messages after each line keep the memo current and let the
        // Interrupt button take effect at the next register.
        run.memo.FlushIfDue();
        ProcessPageMessages();
    }
    run.memo.CaretToStart();
}

void TfmFullStatus::AddOperationRegisters(TRun& run)
{
    TDriver& d = run.driver;
    run.lines.Add(QString());
    run.lines.AddSeparator();
    run.lines.Add(GetRes(" ОПЕРАЦИОННЫЕ РЕГИСТРЫ:"));
    run.lines.AddSeparator();
    for (int i = 0; i < RegisterCount; ++i) {
        d.setRegisterNumber(i);
        Check2(run, d.GetOperationReg());
        // The count shown as a whole amount.
        const Currency count = Currency::fromRaw(qint64(d.ContentsOfOperationRegister()) * Currency::Scale);
        run.lines.Add(RegisterLine(i, d.NameOperationReg(), d.AmountToStr(count)));
    }
}
