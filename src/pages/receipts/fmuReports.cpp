/*
 * Runs the register's reports and shift commands, with a memo for results. Each command opens a
 * page bracket, clears the memo and calls the driver. Report only clears the memo before its call.
 * Opening a shift on model 254 and the calculation state report write lines into the memo.
 */
#include "fmuReports.h"

#include "common/numbers/NumberTexts.h"
#include "common/text/ReportLines.h"
#include "common/text/Texts.h"
#include "common/text/ValueTexts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"
#include "shell/DriverDates.h"
#include "shell/FNVocabulary.h"
#include "shell/ReportMemo.h"

#include <QPlainTextEdit>
#include <QPushButton>

using namespace Layouting;

TfmReports::TfmReports(QWidget* parent) : TPage(parent), memResult(NewReportMemo(this, "memResult"))
{
    setWindowTitle(GetRes("Отчеты"));
    auto report = [this](const char* name, const char* caption, int (TDriver::*method)()) {
        return Button(name, caption, [this, method] { Report(method); });
    };
    Column {
        Grid {
            {report("btnPrintDepartmentReport", "Снять отчёт по отделам", &TDriver::PrintDepartmentReport),
                report("btnPrintReportWithCleaning", "Закрыть смену", &TDriver::PrintReportWithCleaning)},
            {report("btnPrintTaxReport", "Снять отчет по налогам", &TDriver::PrintTaxReport),
                report("btnPrintOperationReg", "Печать операционных регистров", &TDriver::PrintOperationReg)},
            {report("btnPrintReportWithoutCleaning", "Снять отчёт без гашения", &TDriver::PrintReportWithoutCleaning),
                report("btnPrintZReportInBuffer", "Снять отчёт с гашением в буфер", &TDriver::PrintZReportInBuffer)},
            {report("btnPrintZReportFromBuffer", "Распечатать отчёт с гашением из буфера",
                 &TDriver::PrintZReportFromBuffer),
                report("btnPrintCashierReport", "Снять отчёт по кассирам", &TDriver::PrintCashierReport)},
            {report("btnPrintHourlyReport", "Снять отчёт почасовой", &TDriver::PrintHourlyReport),
                report("btnPrintWareReport", "Снять отчёт по товарам", &TDriver::PrintWareReport)},
            {NewButton(this, "btnOpenSession", GetRes("Открыть смену"), [this] { OpenSession(); }),
                NewButton(this, "btnBuildCalculationStateReport", GetRes("Отчет о состоянии расчетов"),
                    [this] { BuildCalculationStateReport(); })},
        },
        memResult,
    }
        .attachTo(this);
}

void TfmReports::AddLine(const QString& name, const QString& value)
{
    // Each line is a name and a value laid out to width 24 by ReportLine, appended to the memo.
    TReportLines(memResult).AddMemoLine(ReportLine(name, value, 24));
}

void TfmReports::Report(int (TDriver::*method)())
{
    const TPageBracket bracket(*this);
    // Cleared before the call so nothing from the previous command stays in the memo.
    memResult->clear();
    (bracket.driver().*method)();
}

void TfmReports::OpenSession()
{
    const TPageBracket bracket(*this);
    memResult->clear();
    TDriver& driver = bracket.driver();
    Check(driver.OpenSession());
    // Only model ID 254 goes on to read the short status and show the key update state; other
    // models stop after the shift is opened.
    if (driver.GetModelID() != 254)
        return;
    Check(driver.GetShortECRStatus());
    memResult->appendPlainText(GetRes("Состояние обновления ключей:"));
    // CRLF pairs in the result text become plain newlines before it goes into the memo.
    memResult->appendPlainText(GetUpdateKeysResult(driver.UpdateKeysResultCode(), driver.UpdateKeysStatus())
                                   .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void TfmReports::BuildCalculationStateReport()
{
    const TPageBracket bracket(*this);
    memResult->clear();
    TDriver& driver = bracket.driver();
    Check(driver.FNBuildCalculationStateReport());
    AddLine(GetRes("Номер ФД"), UInt32Str(driver.DocumentNumber()));
    AddLine(GetRes("Фискальный признак"), UInt32Str(driver.FiscalSign()));
    AddLine(GetRes("Кол-во неподтвержденных документов"), UInt32Str(driver.DocumentCount()));
    // Date and time come from the driver as separate values and are joined by SumDateTime before
    // formatting.
    AddLine(
        GetRes("Дата первого неподтвержденного документа"), DateOrTimeStr(SumDateTime(driver.Date(), driver.Time())));
}
