// The registers family: GetCashReg and GetOperationReg over the device's 256 cash and 256
// operation registers, with names by a fixed layout and the history the register's memory holds.
#include "emulator/families/emuRegisters.h"

#include "common/numbers/Hex.h"
#include "emulator/EmuCall.h"
#include "emulator/EmuMethods.h"
#include "emulator/EmuRecordFields.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuTaxOfficer.h"

#include <QStringList>

#include <algorithm>
#include <iterator>

using enum TFendrixMember;

namespace {

// The four kinds of receipt operation, as the register names use them.
const char* const Operations[] = {"прихода", "расхода", "возврата прихода", "возврата расхода"};
const char* const Payments[] = {"наличными", "картой", "предоплатой", "постоплатой"};
const char* const Taxes[] = {"НДС 20%", "НДС 10%", "НДС 0%", "НДС 20/120", "НДС 10/110", "Без НДС"};

QString Op(int index) { return QString::fromUtf8(Operations[index % 4]); }

QStringList MakeCashNames()
{
    QStringList names;
    for (const char* period : {"в чеке", "за смену"})
        for (int department = 1; department <= 16; ++department)
            for (int op = 0; op < 4; ++op)
                names << QStringLiteral("Сумма %1 в отдел %2 %3")
                             .arg(Op(op))
                             .arg(department)
                             .arg(QString::fromUtf8(period));
    for (const char* kind : {"скидок", "надбавок"})
        for (const char* period : {"в чеке", "за смену"})
            for (int op = 0; op < 4; ++op)
                names
                    << QStringLiteral("Сумма %1 %2 %3").arg(QString::fromUtf8(kind), Op(op), QString::fromUtf8(period));
    for (const char* payment : Payments)
        for (int op = 0; op < 4; ++op)
            names << QStringLiteral("Оплата %1 %2 за смену").arg(QString::fromUtf8(payment), Op(op));
    for (const char* tax : Taxes)
        for (int op = 0; op < 4; ++op)
            names << QStringLiteral("%1: оборот %2 за смену").arg(QString::fromUtf8(tax), Op(op));
    for (int op = 0; op < 4; ++op)
        names << QStringLiteral("Сумма коррекций %1 за смену").arg(Op(op));
    for (int op = 0; op < 4; ++op)
        names << QStringLiteral("Накопление %1 за смену").arg(Op(op));
    for (int op = 0; op < 4; ++op)
        names << QStringLiteral("Необнуляемая сумма %1").arg(Op(op));
    while (names.size() < 241)
        names << QStringLiteral("Резервный регистр %1").arg(names.size());
    names << QStringLiteral("Наличность в кассе") << QStringLiteral("Внесения за смену")
          << QStringLiteral("Выплаты за смену") << QStringLiteral("Необнуляемая сумма до фискализации");
    while (names.size() < EmuRegisters::Count)
        names << QStringLiteral("Резервный регистр %1").arg(names.size());
    return names;
}

QStringList MakeOperationNames()
{
    QStringList names;
    for (int department = 1; department <= 16; ++department)
        for (int op = 0; op < 4; ++op)
            names << QStringLiteral("Кол-во %1 в отдел %2 за смену").arg(Op(op)).arg(department);
    for (const char* kind : {"Кол-во чеков %1 за смену", "Номер чека %1", "Кол-во скидок %1 за смену",
             "Кол-во надбавок %1 за смену", "Кол-во отмененных чеков %1"})
        for (int op = 0; op < 4; ++op)
            names << QString::fromUtf8(kind).arg(Op(op));
    while (names.size() < 148)
        names << QStringLiteral("Резервный регистр %1").arg(names.size());
    names << QStringLiteral("Сквозной номер документа") << QStringLiteral("Кол-во внесений за смену")
          << QStringLiteral("Кол-во выплат за смену") << QStringLiteral("Номер внесения")
          << QStringLiteral("Номер выплаты") << QStringLiteral("Кол-во отмененных документов")
          << QStringLiteral("Номер отчета без гашения") << QStringLiteral("Кол-во отчетов без гашения")
          << QStringLiteral("Номер общего гашения") << QStringLiteral("Кол-во тестовых прогонов");
    while (names.size() < EmuRegisters::Count)
        names << QStringLiteral("Резервный регистр %1").arg(names.size());
    return names;
}

const QStringList& CashNames()
{
    static const QStringList names = MakeCashNames();
    return names;
}

const QStringList& OperationNames()
{
    static const QStringList names = MakeOperationNames();
    return names;
}

// Registers the history is kept in: the non-clearable sums by receipt type (income, expense,
// income return, expense return), the cash in the drawer, the documents issued (receipts,
// corrections, deposits and withdrawals, as the receipts family counts them) and the closed
// sessions.
constexpr size_t CashNonClearable = 192;
constexpr size_t CashInDrawer = 241;
constexpr size_t DocumentsIssued = 148;
constexpr size_t ClosedSessions = 156;

bool ValidNumber(int number) { return number >= 0 && number < EmuRegisters::Count; }

int DoGetCashReg(TEmuCall& call)
{
    const int number = call.inInt(RegisterNumber);
    call.inputInt(quint32(number), 1);
    if (!ValidNumber(number))
        return EmuCode::OutOfRange;
    const Currency value = EmuRegisters::Cash(call.device(), number);
    call.out(NameCashReg, EmuRegisters::CashName(number));
    call.out(ContentsOfCashRegister, QVariant::fromValue(value));
    call.answer(IntToBin(value.raw() / 100, 6));
    return EmuCode::Ok;
}

int DoGetOperationReg(TEmuCall& call)
{
    const int number = call.inInt(RegisterNumber);
    call.inputInt(quint32(number), 1);
    if (!ValidNumber(number))
        return EmuCode::OutOfRange;
    auto& state = call.device().state<TEmuRegistersState>();
    if (number >= state.operationCount)
        return EmuCode::BadParameters;
    call.out(NameOperationReg, EmuRegisters::OperationName(number));
    call.out(ContentsOfOperationRegister, state.operation[size_t(number)]);
    call.answer(IntToBin(state.operation[size_t(number)], 2));
    return EmuCode::Ok;
}

bool ValidNumberEx(int number) { return number >= EmuRegisters::FirstEx && number <= EmuRegisters::LastEx; }
bool ValidType(int type) { return type >= 1 && type <= EmuRegisters::NonClearableTypes; }
bool HasFN(TEmuDevice& device) { return device.config().preset != TEmuPreset::Legacy; }

int DoGetCashRegEx(TEmuCall& call)
{
    const int number = call.inInt(RegisterNumber);
    call.inputInt(quint32(number), 2);
    if (!ValidNumberEx(number))
        return EmuCode::OutOfRange;
    const Currency value = call.device().state<TEmuRegistersState>().cashEx[size_t(number - EmuRegisters::FirstEx)];
    call.out(NameCashRegEx, EmuRegisters::CashExName(number));
    call.out(ContentsOfCashRegister, QVariant::fromValue(value));
    call.answer(IntToBin(value.raw() / 100, 6));
    return EmuCode::Ok;
}

// The total of the sixteen sums of a receipt type.
Currency TypeTotal(const TEmuRegistersState& state, int type)
{
    qint64 raw = 0;
    for (const Currency& summ : state.nonClearable[size_t(type - 1)])
        raw += summ.raw();
    return Currency::fromRaw(raw);
}

// The totals of the four receipt types in Summ1..Summ4.
int DoGetNonClearableSumm(TEmuCall& call)
{
    if (!HasFN(call.device()))
        return EmuCode::NotSupported;
    const auto& state = call.device().state<TEmuRegistersState>();
    const TFendrixMember summs[] = {Summ1, Summ2, Summ3, Summ4};
    for (int type = 1; type <= 4; ++type) {
        const Currency total = TypeTotal(state, type);
        call.out(summs[type - 1], QVariant::fromValue(total));
        call.answer(IntToBin(total.raw() / 100, 8));
    }
    return EmuCode::Ok;
}

// The sixteen sums of the receipt type CheckType in Summ1..Summ16 (the correction type has four).
int DoGetNonClearableSummEx(TEmuCall& call)
{
    if (!HasFN(call.device()))
        return EmuCode::NotSupported;
    const int type = call.inInt(CheckType);
    call.inputInt(quint32(type), 1);
    if (!ValidType(type))
        return EmuCode::FNBadParameter;
    const auto& sums = call.device().state<TEmuRegistersState>().nonClearable[size_t(type - 1)];
    const TFendrixMember members[] = {Summ1, Summ2, Summ3, Summ4, Summ5, Summ6, Summ7, Summ8, Summ9, Summ10, Summ11,
        Summ12, Summ13, Summ14, Summ15, Summ16};
    const int count = type == EmuRegisters::NonClearableTypes ? 4 : EmuRegisters::NonClearableSumms;
    for (int i = 0; i < EmuRegisters::NonClearableSumms; ++i)
        call.out(members[i], QVariant::fromValue(i < count ? sums[size_t(i)] : Currency()));
    for (int i = 0; i < count; ++i)
        call.answer(IntToBin(sums[size_t(i)].raw() / 100, 8));
    call.out(CheckType, type);
    return EmuCode::Ok;
}

// Brings the register's non-clearable cash registers in line with the fiscal storage's totals.
int DoFNCountersSync(TEmuCall& call)
{
    if (!HasFN(call.device()))
        return EmuCode::NotSupported;
    auto& state = call.device().state<TEmuRegistersState>();
    for (int type = 1; type <= 4; ++type)
        state.cash[size_t(EmuRegisters::NonClearableCashRegister(type))] = TypeTotal(state, type);
    return EmuCode::Ok;
}

} // namespace

// A register starts with the history of its memory and nothing else: a fresh fiscal storage's
// register with nothing (no cash, no closed session, no income); a register whose storage starts
// registered with the sessions of the storage's archive, every receipt paid in cash, the session
// registers cleared by the last closing; the register with fiscal memory with the totals of the
// sessions its memory records, the day's cash handed in at each closing.
TEmuRegistersState::TEmuRegistersState(TEmuDevice& device)
{
    const TEmuDeviceConfig& config = device.config();
    if (config.preset == TEmuPreset::Legacy) {
        const QList<TEmuSessionRecord>& sessions = device.state<TEmuTaxOfficerState>().sessions;
        // The totals of sale, buy, sale return and buy return: the receipt types income,
        // expense, income return and expense return.
        for (const TEmuSessionRecord& session : sessions)
            for (size_t type = 0; type < 4; ++type)
                cash[CashNonClearable + type]
                    = Currency::fromRaw(cash[CashNonClearable + type].raw() + session.totals[type].raw());
        operation[ClosedSessions] = int(sessions.size());
        return;
    }
    if (config.fnPhase == TEmuFNPhase::Fresh)
        return;
    const QList<TEmuFNDocument> history = EmuFN::PresetHistory(device);
    for (const TEmuFNDocument& doc : history) {
        if (doc.type == EmuFN::FindCloseSession)
            ++operation[ClosedSessions];
        if (doc.type != EmuFN::FindReceipt)
            continue;
        ++operation[DocumentsIssued];
        // Sales bring the cash in, sale returns give it back.
        const bool sale = doc.operationType == 1;
        const size_t type = sale ? 0 : 2;
        cash[CashNonClearable + type] = Currency::fromRaw(cash[CashNonClearable + type].raw() + doc.sum.raw());
        cash[CashInDrawer] = Currency::fromRaw(cash[CashInDrawer].raw() + (sale ? doc.cash.raw() : -doc.cash.raw()));
        nonClearable[sale ? 0 : 1][0] = Currency::fromRaw(nonClearable[sale ? 0 : 1][0].raw() + doc.cash.raw());
    }
}

namespace EmuRegisters {

QString CashName(int number) { return ValidNumber(number) ? CashNames().at(number) : QString(); }

QString OperationName(int number) { return ValidNumber(number) ? OperationNames().at(number) : QString(); }

namespace {
// Runs fn on the register's slot under the device's lock; a number outside 0..255 gives the
// default value and changes nothing.
template <typename T, typename Fn>
T WithRegister(TEmuDevice& device, int number, std::array<T, Count> TEmuRegistersState::*kind, Fn fn)
{
    TEmuDeviceLock lock(device.mutex());
    if (!ValidNumber(number))
        return T();
    T& slot = (device.state<TEmuRegistersState>().*kind)[size_t(number)];
    fn(slot);
    return slot;
}
} // namespace

Currency Cash(TEmuDevice& device, int number)
{
    return WithRegister(device, number, &TEmuRegistersState::cash, [](Currency&) {});
}

void SetCash(TEmuDevice& device, int number, Currency value)
{
    WithRegister(device, number, &TEmuRegistersState::cash, [&](Currency& slot) { slot = value; });
}

void AddCash(TEmuDevice& device, int number, Currency value)
{
    WithRegister(device, number, &TEmuRegistersState::cash,
        [&](Currency& slot) { slot = Currency::fromRaw(slot.raw() + value.raw()); });
}

int Operation(TEmuDevice& device, int number)
{
    return WithRegister(device, number, &TEmuRegistersState::operation, [](int&) {});
}

void SetOperation(TEmuDevice& device, int number, int value)
{
    WithRegister(device, number, &TEmuRegistersState::operation, [&](int& slot) { slot = value; });
}

void AddOperation(TEmuDevice& device, int number, int value)
{
    WithRegister(device, number, &TEmuRegistersState::operation, [&](int& slot) { slot += value; });
}

void SetOperationCount(TEmuDevice& device, int count)
{
    TEmuDeviceLock lock(device.mutex());
    device.state<TEmuRegistersState>().operationCount = qBound(0, count, Count);
}

namespace {
// Extended registers that hold counts rather than amounts.
constexpr int CountRegisters[] = {4228, 4229, 4230, 4243, 4256, 4269, 4282, 4283, 4285, 4287, 4289, 4291, 4292, 4293,
    4306, 4319, 4332, 4345, 4346, 4348, 4350, 4352, 4354, 4355, 4357, 4359, 4361};
} // namespace

QString CashExName(int number)
{
    if (!ValidNumberEx(number))
        return QString();
    const bool count
        = std::find(std::begin(CountRegisters), std::end(CountRegisters), number) != std::end(CountRegisters);
    return (count ? QStringLiteral("Количество операций (К) %1") : QStringLiteral("Накопление (К) %1")).arg(number);
}

void SetCashEx(TEmuDevice& device, int number, Currency value)
{
    TEmuDeviceLock lock(device.mutex());
    if (ValidNumberEx(number))
        device.state<TEmuRegistersState>().cashEx[size_t(number - FirstEx)] = value;
}

void SetNonClearable(TEmuDevice& device, int type, int summ, Currency value)
{
    TEmuDeviceLock lock(device.mutex());
    if (ValidType(type) && summ >= 1 && summ <= NonClearableSumms)
        device.state<TEmuRegistersState>().nonClearable[size_t(type - 1)][size_t(summ - 1)] = value;
}

int NonClearableCashRegister(int type)
{
    // The registers are named in the order income, outcome, income return, outcome return.
    static const int registers[] = {192, 194, 193, 195};
    return registers[qBound(1, type, 4) - 1];
}

} // namespace EmuRegisters

// ---- Saved fields (EmuRecordFields.h) ----

template <typename Io> void Fields(Io& io, TEmuRegistersState& x)
{
    io(x.cash, x.operation, x.operationCount, x.cashEx, x.nonClearable);
}

void RegisterEmuRegisters(TEmuMethodTable& table)
{
    EmuAddStateCodec<TEmuRegistersState>(table, "registers");
    constexpr const char* family = "registers";
    table.addRegister(family, GetCashReg, DoGetCashReg, 0x1A);
    table.addRegister(family, GetOperationReg, DoGetOperationReg, 0x1B);
    table.addRegister(family, GetCashRegEx, DoGetCashRegEx, 0x1A);
    table.addRegister(family, FNGetNonClearableSumm, DoGetNonClearableSumm, 0xFF1B);
    table.addRegister(family, FNGetNonClearableSummEx, DoGetNonClearableSummEx, 0xFF1B);
    table.addRegister(family, FNCountersSync, DoFNCountersSync, 0xFF61);
}
