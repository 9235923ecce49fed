// The session reports of the receipts family: X (without cleaning), departments, taxes,
// operation registers, cashiers, hours, goods, and Z reports taken into the buffer and printed
// from it; the session's totals they print and the clearing of the session a Z report does.
#include "emulator/EmuCall.h"
#include "emulator/EmuMethods.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuPaper.h"
#include "emulator/families/emuReceiptTexts.h"
#include "emulator/families/emuReceipts.h"
#include "emulator/families/emuRegisters.h"

#include <QMap>

using enum TFendrixMember;
using namespace EmuReceipts;

namespace {

// Prints a report: refused while a receipt is open or without paper.
int Report(TEmuCall& call, const QString& title, const QStringList& body)
{
    // Checks run in a fixed order: an open receipt is refused before paper is looked at, so an
    // open receipt gives WrongReceiptState even when paper is out. On any refusal nothing is
    // printed.
    TEmuDevice& device = call.device();
    if (State(call).open)
        return EmuCode::WrongReceiptState;
    if (const int paper = EmuPaper::CheckPaper(device))
        return paper;
    // Each report starts with its title and the current session number from the FN state, then the
    // body lines in the order they were built.
    QStringList lines {title, QStringLiteral("СМЕНА: ") + QString::number(FN(call).sessionNumber)};
    lines << body;
    EmuPaper::PrintDocument(device, Stations(call), lines);
    return EmuCode::Ok;
}

// An empty body becomes the single line "ОПЕРАЦИЙ НЕТ", so a report never prints only its header.
QStringList OrNothing(QStringList lines)
{
    if (lines.isEmpty())
        lines << QStringLiteral("ОПЕРАЦИЙ НЕТ");
    return lines;
}

int DoPrintReportWithoutCleaning(TEmuCall& call)
{
    TEmuDevice& device = call.device();
    // The two operation registers are raised only after the report was printed. A refused X report
    // returns its code before AddOperation and counts nothing.
    if (const int code = Report(call, QStringLiteral("СУТОЧНЫЙ ОТЧЕТ БЕЗ ГАШЕНИЯ"), SessionLines(device)))
        return code;
    EmuRegisters::AddOperation(device, OpXReportNumber, 1);
    EmuRegisters::AddOperation(device, OpXReportsSession, 1);
    return EmuCode::Ok;
}

int DoPrintDepartmentReport(TEmuCall& call)
{
    TEmuDevice& device = call.device();
    QStringList lines;
    // Each of the 16 departments has four cash registers, one per operation type o, at
    // CashDepartmentSession + (d - 1) * 4 + o. For example, department 3 with type 2 reads offset
    // 10. Zero sums are skipped.
    for (int d = 1; d <= 16; ++d)
        for (int o = 0; o < 4; ++o) {
            const Currency sum = EmuRegisters::Cash(device, CashDepartmentSession + (d - 1) * 4 + o);
            if (sum != Currency())
                lines << QStringLiteral("ОТДЕЛ %1 %2: %3").arg(d).arg(TypeName(o), Money(sum));
        }
    return Report(call, QStringLiteral("ОТЧЕТ ПО ОТДЕЛАМ"), OrNothing(lines));
}

int DoPrintTaxReport(TEmuCall& call)
{
    TEmuDevice& device = call.device();
    // The tax names are indexed by t, and the register is CashTaxSession + t * 4 + o. For example,
    // "БЕЗ НДС" (t = 5) with type 1 reads offset 21. Zero sums are left out.
    static const char* const taxes[] = {"НДС 20%", "НДС 10%", "НДС 0%", "НДС 20/120", "НДС 10/110", "БЕЗ НДС"};
    QStringList lines;
    for (int t = 0; t < 6; ++t)
        for (int o = 0; o < 4; ++o) {
            const Currency sum = EmuRegisters::Cash(device, CashTaxSession + t * 4 + o);
            if (sum != Currency())
                lines << QStringLiteral("%1 %2: %3").arg(QString::fromUtf8(taxes[t]), TypeName(o), Money(sum));
        }
    return Report(call, QStringLiteral("ОТЧЕТ ПО НАЛОГАМ"), OrNothing(lines));
}

int DoPrintOperationReg(TEmuCall& call)
{
    TEmuDevice& device = call.device();
    QStringList lines;
    // Lists every operation register whose value is non-zero, as "n. name: value", in register
    // order.
    for (int n = 0; n < EmuRegisters::Count; ++n)
        if (const int value = EmuRegisters::Operation(device, n))
            lines << QStringLiteral("%1. %2: %3").arg(n).arg(EmuRegisters::OperationName(n)).arg(value);
    return Report(call, QStringLiteral("ОПЕРАЦИОННЫЕ РЕГИСТРЫ"), OrNothing(lines));
}

// The session's receipts grouped by cashier or by hour, in the order of the group's text:
// "<text>: ЧЕКОВ n, СУММА x".
template <typename Text> QStringList Grouped(const QMap<int, TEmuSessionTotal>& totals, Text text)
{
    // The groups are re-keyed by their text, so the lines come out in QString order, not in key
    // order. If two keys give the same text, the later (higher) key overwrites the earlier one.
    QMap<QString, TEmuSessionTotal> groups;
    for (auto it = totals.cbegin(); it != totals.cend(); ++it)
        groups.insert(text(it.key()), it.value());
    QStringList lines;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        lines << QStringLiteral("%1: ЧЕКОВ %2, СУММА %3").arg(it.key()).arg(it->receipts).arg(Money(it->sum));
    return lines;
}

int DoPrintCashierReport(TEmuCall& call)
{
    // Operator numbers are zero-padded to two digits, so 7 becomes "КАССИР 07". This keeps text
    // order equal to numeric order for operators up to 99.
    const QStringList lines = Grouped(State(call).session.cashiers,
        [](int operatorNumber) { return QStringLiteral("КАССИР %1").arg(operatorNumber, 2, 10, QLatin1Char('0')); });
    return Report(call, QStringLiteral("ОТЧЕТ ПО КАССИРАМ"), OrNothing(lines));
}

int DoPrintHourlyReport(TEmuCall& call)
{
    // The end hour wraps with % 24, so hour 23 prints "23:00-00:00". The zero padding keeps the
    // hours in time order once Grouped sorts them by text.
    const QStringList lines = Grouped(State(call).session.hours, [](int hour) {
        return QStringLiteral("%1:00-%2:00")
            .arg(hour, 2, 10, QLatin1Char('0'))
            .arg((hour + 1) % 24, 2, 10, QLatin1Char('0'));
    });
    return Report(call, QStringLiteral("ПОЧАСОВОЙ ОТЧЕТ"), OrNothing(lines));
}

int DoPrintWareReport(TEmuCall& call)
{
    // Wares are re-keyed by name so the lines print in alphabetical order. The pointers refer into
    // session.wares, which is not changed while the lines are built.
    QMap<QString, const TEmuWareTotal*> wares;
    for (const TEmuWareTotal& ware : State(call).session.wares)
        wares.insert(ware.name, &ware);
    QStringList lines;
    for (const TEmuWareTotal* ware : std::as_const(wares))
        lines << QStringLiteral("%1: КОЛ-ВО %2, СУММА %3")
                     .arg(ware->name, QuantityText(ware->quantity), Money(ware->sum));
    return Report(call, QStringLiteral("ОТЧЕТ ПО ТОВАРАМ"), OrNothing(lines));
}

// A Z report into the buffer: the session is closed (with its fiscal document) and its
// registers zeroed, the report's text waits for PrintZReportFromBuffer.
int DoPrintZReportInBuffer(TEmuCall& call)
{
    // The refusals come in order: an open receipt, a closed session, then, only when an FN is
    // present, an FN that is not fiscalised or still has an open document.
    TEmuDevice& device = call.device();
    TEmuFNState& fn = FN(call);
    TEmuReceiptState& s = State(call);
    if (s.open)
        return EmuCode::WrongReceiptState;
    if (!fn.sessionOpen)
        return EmuCode::SessionMustBeOpen;
    if (HasFN(device) && (fn.phase != TEmuFNPhase::Fiscalised || fn.openDocument != 0))
        return EmuCode::FNWrongState;
    QStringList lines {
        QStringLiteral("СУТОЧНЫЙ ОТЧЕТ С ГАШЕНИЕМ"), QStringLiteral("СМЕНА: ") + QString::number(fn.sessionNumber)};
    // The session's totals are taken here, before ClearSession below zeroes the registers they
    // come from.
    lines << SessionLines(device);
    fn.sessionOpen = false;
    if (HasFN(device)) {
        TEmuFNDocument doc;
        doc.type = EmuFN::FindCloseSession;
        doc.sessionNumber = fn.sessionNumber;
        // The close-session document takes the session number before clearing. Its number and
        // fiscal sign are appended to the report text.
        const TEmuFNFound made = EmuFN::AddDocument(device, doc);
        if (!made)
            return made.refuse(call);
        lines << QStringLiteral("ФД: ") + QString::number(made->number)
              << QStringLiteral("ФП: ") + QString::number(made->fiscalSign);
    }
    ClearSession(device);
    // Appends one report as a single entry. Successive Z reports pile up until
    // PrintZReportFromBuffer prints them all.
    s.zBuffer << lines;
    return EmuCode::Ok;
}

int DoPrintZReportFromBuffer(TEmuCall& call)
{
    TEmuDevice& device = call.device();
    TEmuReceiptState& s = State(call);
    // An empty buffer gives NoSuchItem. Paper is checked once, before any report prints, and the
    // buffer is emptied only after every buffered report has printed.
    if (s.zBuffer.isEmpty())
        return EmuCode::NoSuchItem;
    if (const int paper = EmuPaper::CheckPaper(device))
        return paper;
    for (const QStringList& report : std::as_const(s.zBuffer))
        EmuPaper::PrintDocument(device, Stations(call), report);
    s.zBuffer.clear();
    return EmuCode::Ok;
}

} // namespace

namespace EmuReceipts {

// Builds four lines, one per operation type, each with its session cash and receipt count. These
// are followed by incomes, payouts and cash in the drawer, in that order.
QStringList SessionLines(TEmuDevice& device)
{
    QStringList lines;
    for (int o = 0; o < 4; ++o)
        lines << QStringLiteral("%1: %2, ЧЕКОВ %3")
                     .arg(TypeName(o), Money(EmuRegisters::Cash(device, CashTotalSession + o)))
                     .arg(EmuRegisters::Operation(device, OpReceiptsSession + o));
    lines << QStringLiteral("ВНЕСЕНИЯ: ") + Money(EmuRegisters::Cash(device, CashIncomeSession))
          << QStringLiteral("ВЫПЛАТЫ: ") + Money(EmuRegisters::Cash(device, CashOutcomeSession))
          << QStringLiteral("НАЛИЧНОСТЬ В КАССЕ: ") + Money(EmuRegisters::Cash(device, CashInDrawer));
    return lines;
}

// Runs under the device lock. Cash registers from CashNonClearable upward keep their values,
// except the income and payout registers that are zeroed just after.
void ClearSession(TEmuDevice& device)
{
    TEmuDeviceLock lock(device.mutex());
    for (int n = 0; n < CashNonClearable; ++n)
        EmuRegisters::SetCash(device, n, Currency());
    EmuRegisters::SetCash(device, CashIncomeSession, Currency());
    EmuRegisters::SetCash(device, CashOutcomeSession, Currency());
    for (int n = 0; n < OpReceiptNumber; ++n)
        EmuRegisters::SetOperation(device, n, 0);
    // The range ends at OpCancelledSession + 3, so the four registers starting at
    // OpCancelledSession are zeroed along with everything from OpDiscountsSession.
    for (int n = OpDiscountsSession; n < OpCancelledSession + 4; ++n)
        EmuRegisters::SetOperation(device, n, 0);
    for (const int n : {OpIncomesSession, OpOutcomesSession, OpXReportsSession})
        EmuRegisters::SetOperation(device, n, 0);
    // The Z counter is raised as part of clearing, so each ClearSession call counts one Z report.
    // The cashier, hour and ware totals are then reset.
    EmuRegisters::AddOperation(device, OpZReportNumber, 1);
    State(device).session = {};
}

// Refuses an operator outside 0..Cashiers-1, or a negative hour (for example from an invalid
// time), and returns false without counting anything. Otherwise one receipt and its total go to
// both groups. For example, operator 3 at 14:25 adds one receipt and the total to cashiers[3] and
// to hours[14].
bool CountReceipt(TEmuSessionTotals& totals, const QDateTime& time, int operatorNumber, Currency total)
{
    const int hour = time.time().hour();
    if (operatorNumber < 0 || operatorNumber >= TEmuSessionTotals::Cashiers || hour < 0)
        return false;
    for (TEmuSessionTotal* group : {&totals.cashiers[operatorNumber], &totals.hours[hour]}) {
        ++group->receipts;
        group->sum = Add(group->sum, total);
    }
    return true;
}

void CountLine(TEmuSessionTotals& totals, const TEmuReceiptItem& line)
{
    // The name index is rebuilt whenever its size differs from the ware list, for example after
    // the session totals were reset, so each name maps to its position in wares.
    if (totals.wareIndex.size() != totals.wares.size()) {
        totals.wareIndex.clear();
        for (qsizetype n = 0; n < totals.wares.size(); ++n)
            totals.wareIndex.insert(totals.wares[n].name, n);
    }
    auto at = totals.wareIndex.constFind(line.item.name);
    // A name not yet seen is appended with zero quantity and sum, and its index entry is the
    // position it takes.
    if (at == totals.wareIndex.cend()) {
        at = totals.wareIndex.insert(line.item.name, totals.wares.size());
        totals.wares.append({line.item.name, 0, Currency()});
    }
    TEmuWareTotal& ware = totals.wares[*at];
    // A storno line subtracts its quantity. Its sum is added as it stands.
    ware.quantity += line.storno ? -line.item.quantity : line.item.quantity;
    ware.sum = Add(ware.sum, line.item.sum);
}

} // namespace EmuReceipts

void RegisterEmuSessionReports(TEmuMethodTable& table)
{
    constexpr const char* family = "receipts";
    table.addRegister(family, PrintReportWithoutCleaning, DoPrintReportWithoutCleaning, 0x40);
    table.addRegister(family, PrintDepartmentReport, DoPrintDepartmentReport, 0x42);
    table.addRegister(family, PrintTaxReport, DoPrintTaxReport, 0x43);
    table.addRegister(family, PrintOperationReg, DoPrintOperationReg, 0x44);
    table.addRegister(family, PrintCashierReport, DoPrintCashierReport, 0x4E);
    table.addRegister(family, PrintHourlyReport, DoPrintHourlyReport, 0x4F);
    table.addRegister(family, PrintWareReport, DoPrintWareReport, 0x4D);
    table.addRegister(family, PrintZReportInBuffer, DoPrintZReportInBuffer, 0xC6);
    table.addRegister(family, PrintZReportFromBuffer, DoPrintZReportFromBuffer, 0xC7);
}
