// The tax officer family: fiscalisation of a register with a fiscal memory, its parameters,
// the range of its sessions, fiscal reports by dates or sessions, the operational tax report,
// the short reports with their four sums and the EKLZ activation parameters.
#include "emulator/families/emuTaxOfficer.h"

#include "common/numbers/Hex.h"
#include "emulator/EmuCall.h"
#include "emulator/EmuMethods.h"
#include "emulator/EmuRecordFields.h"
#include "emulator/EmuWorld.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuFiscalMemory.h"
#include "emulator/families/emuPaper.h"

#include <algorithm>

using enum TFendrixMember;

namespace {

// The legacy preset is the only one that takes the tax officer's calls; for any other preset the
// state stays empty and every tax-password call is refused as not supported.
bool IsLegacy(TEmuDevice& device) { return device.config().preset == TEmuPreset::Legacy; }

// Sessions and totals of the days before the register's date, one session a day.
QList<TEmuSessionRecord> SeedSessions(TEmuDevice& device)
{
    // Five sessions a day apart, numbered 1 to 5; the last one is dated the day before the
    // register's current date.
    QList<TEmuSessionRecord> sessions;
    const QDate today = EmuFN::Now(device).date();
    // Mixes the world's seed with the device id, so each register in the same world gets different
    // but repeatable totals.
    const quint32 seed = EmuWorld().seed() * 2654435761u + quint32(device.id());
    constexpr int count = 5;
    for (int i = 1; i <= count; ++i) {
        TEmuSessionRecord record;
        record.number = i;
        // For i = 1 this gives today minus 5 days, and for i = 5 it gives yesterday.
        record.date = today.addDays(i - count - 1);
        // Each of the four totals takes a factor from 1 to 97 out of a different shift of the
        // seed, multiplied by the session number. The sale total is scaled ten times more than the
        // other three. For example, factor 5 in session 2 gives a sale raw value of 1,000,000
        // (100.00 once Money divides by 10000) and 100,000 (10.00) for the others.
        for (int k = 0; k < 4; ++k)
            record.totals[size_t(k)]
                = Currency::fromRaw(qint64((seed >> (k * 4)) % 97 + 1) * i * (k == 0 ? 100000 : 10000));
        sessions << record;
    }
    return sessions;
}

TEmuTaxOfficerState& State(TEmuCall& call) { return call.device().state<TEmuTaxOfficerState>(); }

// The tax password is the driver's Password; a wrong one is counted and, after the limit,
// locks the register until the right one is entered.
int CheckTaxPassword(TEmuCall& call)
{
    TEmuDevice& device = call.device();
    if (!IsLegacy(device))
        return EmuCode::NotSupported;
    auto& s = State(call);
    const int password = call.password();
    // The password goes into the call's input as four bytes before it is checked, so a refused
    // call still records it.
    call.inputInt(quint32(password), 4);
    // With password checking off in the config, any password is accepted and also clears the lock.
    if (device.config().passwordChecking && password != device.config().taxPassword) {
        ++s.wrongPasswords;
        // With the default limit of 3, the third wrong password in a row sets the lock. The
        // counter is not reset while the register is locked, so further wrong passwords leave it
        // set. Only a successful check (below) clears both the counter and the lock.
        if (s.wrongPasswords >= s.wrongPasswordLimit)
            EmuFiscalMemory::Change(device, [](TEmuFiscalMemoryState& fm) { fm.taxPasswordBlocked = true; });
        return EmuCode::WrongPassword;
    }
    s.wrongPasswords = 0;
    EmuFiscalMemory::Change(device, [](TEmuFiscalMemoryState& fm) { fm.taxPasswordBlocked = false; });
    call.out(EnteredTaxPassword, password);
    // Every successful tax call ends the interruptible state. This is why DoInterruptFullReport
    // reads the flag before calling this function, and why FiscalReport sets it only after the
    // check.
    s.fullReportRunning = false;
    return EmuCode::Ok;
}

// Session records keep only a date, so the outputs report them at 00:00.
QDateTime AtMidnight(const QDate& date) { return QDateTime(date, QTime(0, 0)); }

void OutRange(TEmuCall& call, const TEmuSessionRecord& first, const TEmuSessionRecord& last)
{
    call.out(FirstSessionNumber, first.number);
    call.out(LastSessionNumber, last.number);
    call.out(FirstSessionDate, AtMidnight(first.date));
    call.out(LastSessionDate, AtMidnight(last.date));
}

// The sessions of a range of numbers or dates (clamped to the sessions that exist); empty when
// none falls inside.
QList<TEmuSessionRecord> SessionsByNumber(const TEmuTaxOfficerState& s, int first, int last)
{
    QList<TEmuSessionRecord> found;
    for (const auto& record : s.sessions)
        if (record.number >= first && record.number <= last)
            found << record;
    return found;
}

QList<TEmuSessionRecord> SessionsByDate(const TEmuTaxOfficerState& s, const QDate& first, const QDate& last)
{
    QList<TEmuSessionRecord> found;
    for (const auto& record : s.sessions)
        if (record.date >= first && record.date <= last)
            found << record;
    return found;
}

// Reads the range from the call's inputs, either two dates or two session numbers, and appends it
// to the input bytes. Each date goes in as day, month and two-digit year (2024-03-05 becomes 5, 3,
// 24); each session number goes in as two bytes.
QList<TEmuSessionRecord> RangeOf(TEmuCall& call, bool byDates)
{
    const auto& s = State(call);
    if (byDates) {
        // Only the date part counts, so the time the caller gives is ignored when filtering.
        const QDate first = call.in<QDateTime>(FirstSessionDate).date();
        const QDate last = call.in<QDateTime>(LastSessionDate).date();
        call.input(
            EmuBytes({first.day(), first.month(), first.year() % 100, last.day(), last.month(), last.year() % 100}));
        return SessionsByDate(s, first, last);
    }
    const int first = call.inInt(FirstSessionNumber);
    const int last = call.inInt(LastSessionNumber);
    call.inputInt(quint32(first), 2);
    call.inputInt(quint32(last), 2);
    return SessionsByNumber(s, first, last);
}

// Currency raw values carry four decimal places. Raw 1,234,567 prints as "123.46".
QString Money(Currency value) { return QString::number(value.raw() / 10000.0, 'f', 2); }

int DoFiscalization(TEmuCall& call)
{
    // The checks run in a fixed order: tax password, closed session, free registrations, RNM and
    // INN, then paper. So a wrong password is reported even when the session is open.
    if (const int code = CheckTaxPassword(call))
        return code;
    TEmuDevice& device = call.device();
    auto& s = State(call);
    if (EmuFN::SessionOpen(device))
        return EmuCode::SessionMustBeClosed;
    const auto& fm = device.state<TEmuFiscalMemoryState>();
    if (fm.registrations >= fm.maxRegistrations)
        return EmuCode::OutOfRange;
    const QString rnm = call.inString(RNM).trimmed();
    const QString inn = call.inString(INN).trimmed();
    bool rnmOk = false, innOk = false;
    // Both values must parse as unsigned decimal numbers. An empty string fails to parse, so a
    // blank RNM or INN is refused as BadValue, as is one longer than 14 or 12 characters.
    rnm.toULongLong(&rnmOk);
    inn.toULongLong(&innOk);
    if (!rnmOk || !innOk || rnm.size() > 14 || inn.size() > 12)
        return EmuCode::BadValue;
    if (const int paper = EmuPaper::CheckPaper(device))
        return paper;
    TEmuFiscalizationRecord record;
    // Records are numbered from 1 in the order made. The seeded legacy register already holds
    // number 1, so its first new fiscalisation is number 2.
    record.number = int(s.fiscalizations.size()) + 1;
    record.date = EmuFN::Now(device).date();
    record.rnm = rnm;
    record.inn = inn;
    record.password = call.inInt(NewPasswordTI);
    // Takes the number of the last recorded session, or 0 if there are none.
    record.sessionNumber = s.sessions.isEmpty() ? 0 : s.sessions.last().number;
    call.inputInt(quint32(record.password), 4);
    // RNM and INN are appended as their raw Latin-1 characters, without padding or separator.
    call.input(rnm.toLatin1() + inn.toLatin1());
    s.fiscalizations << record;
    // The fiscal memory's registration count follows the length of this list.
    EmuFiscalMemory::Change(device, [&](TEmuFiscalMemoryState& m) {
        m.registrations = int(s.fiscalizations.size());
        m.inn = inn;
    });
    EmuPaper::PrintDocument(device, EmuPaper::Stations(call),
        {QStringLiteral("ФИСКАЛИЗАЦИЯ"), QStringLiteral("НОМЕР: %1").arg(record.number), QStringLiteral("РНМ: ") + rnm,
            QStringLiteral("ИНН: ") + inn,
            QStringLiteral("ДАТА: ") + record.date.toString(QStringLiteral("dd.MM.yy"))});
    call.out(RegistrationNumber, record.number);
    // With a limit of N registrations and two records, N - 2 are reported free. Once none are
    // left, the next fiscalisation is refused as OutOfRange.
    call.out(FreeRegistration, fm.maxRegistrations - int(s.fiscalizations.size()));
    call.out(SessionNumber, record.sessionNumber);
    call.out(Date, AtMidnight(record.date));
    // The answer is the new registration number as a single byte.
    call.answer(IntToBin(quint32(record.number), 1));
    return EmuCode::Ok;
}

int DoGetFiscalizationParameters(TEmuCall& call)
{
    if (const int code = CheckTaxPassword(call))
        return code;
    const auto& s = State(call);
    const int number = call.inInt(RegistrationNumber);
    call.inputInt(quint32(number), 1);
    // Registration numbers are 1-based, so 0 or anything past the last record is NoSuchItem.
    if (number < 1 || number > s.fiscalizations.size())
        return EmuCode::NoSuchItem;
    const auto& record = s.fiscalizations[number - 1];
    call.out(NewPasswordTI, record.password);
    call.out(RNM, record.rnm);
    call.out(INN, record.inn);
    call.out(SessionNumber, record.sessionNumber);
    call.out(Date, AtMidnight(record.date));
    return EmuCode::Ok;
}

int DoGetRangeDatesAndSessions(TEmuCall& call)
{
    if (const int code = CheckTaxPassword(call))
        return code;
    const auto& s = State(call);
    // A legacy register always has its seeded sessions. This error only follows restored state
    // that holds none.
    if (s.sessions.isEmpty())
        return EmuCode::NoSuchItem;
    OutRange(call, s.sessions.first(), s.sessions.last());
    return EmuCode::Ok;
}

// A fiscal report over the sessions of the range: short (the totals) or long (each session).
int FiscalReport(TEmuCall& call, bool byDates)
{
    if (const int code = CheckTaxPassword(call))
        return code;
    TEmuDevice& device = call.device();
    const bool full = call.inBool(ReportType);
    // The report type byte follows the four password bytes and comes before the range bytes.
    // Changing this order changes the recorded input.
    call.input(EmuBytes({full ? 1 : 0}));
    const QList<TEmuSessionRecord> range = RangeOf(call, byDates);
    // An empty range is refused before the paper check, so nothing is printed.
    if (range.isEmpty())
        return EmuCode::NoSuchItem;
    if (const int paper = EmuPaper::CheckPaper(device))
        return paper;
    QStringList lines {
        full ? QStringLiteral("ПОЛНЫЙ ФИСКАЛЬНЫЙ ОТЧЕТ") : QStringLiteral("СОКРАЩЕННЫЙ ФИСКАЛЬНЫЙ ОТЧЕТ"),
        QStringLiteral("СМЕНЫ %1-%2").arg(range.first().number).arg(range.last().number)};
    // All four totals are summed, but the printout shows only the sale total. In the long report
    // each session line also shows only its own sale total.
    std::array<Currency, 4> sums {};
    for (const auto& record : range) {
        if (full)
            lines << QStringLiteral("СМЕНА %1 %2 ПРОДАЖА %3")
                         .arg(record.number)
                         .arg(record.date.toString(QStringLiteral("dd.MM.yy")), Money(record.totals[0]));
        for (size_t k = 0; k < 4; ++k)
            sums[k] = Currency::fromRaw(sums[k].raw() + record.totals[k].raw());
    }
    lines << QStringLiteral("ИТОГ ПРОДАЖ: ") + Money(sums[0]);
    EmuPaper::PrintDocument(device, EmuPaper::Stations(call), lines);
    OutRange(call, range.first(), range.last());
    // Only a long report can be interrupted. CheckTaxPassword cleared the flag above, so a short
    // report leaves it off.
    State(call).fullReportRunning = full;
    return EmuCode::Ok;
}

int DoFiscalReportForDatesRange(TEmuCall& call) { return FiscalReport(call, true); }
int DoFiscalReportForSessionRange(TEmuCall& call) { return FiscalReport(call, false); }

// Stops the long fiscal report being printed; refused when none is.
int DoInterruptFullReport(TEmuCall& call)
{
    // Read before CheckTaxPassword, because a successful check clears the flag.
    const bool running = call.device().state<TEmuTaxOfficerState>().fullReportRunning;
    if (const int code = CheckTaxPassword(call))
        return code;
    if (!running)
        return EmuCode::WrongState;
    EmuPaper::PrintDocument(call.device(), EmuPaper::Stations(call), {QStringLiteral("ОТЧЕТ ПРЕРВАН")});
    return EmuCode::Ok;
}

int DoPrintOperationalTaxReport(TEmuCall& call)
{
    if (const int code = CheckTaxPassword(call))
        return code;
    TEmuDevice& device = call.device();
    if (const int paper = EmuPaper::CheckPaper(device))
        return paper;
    const auto& s = State(call);
    EmuPaper::PrintDocument(device, EmuPaper::Stations(call),
        {QStringLiteral("ОПЕРАТИВНЫЙ ОТЧЕТ НИ"), QStringLiteral("ФИСКАЛИЗАЦИЙ: %1").arg(s.fiscalizations.size()),
            QStringLiteral("СМЕН: %1").arg(s.sessions.size())});
    return EmuCode::Ok;
}

// Reports the same range and sums as FiscalReport but prints nothing and needs no paper.
int ShortReport(TEmuCall& call, bool byDates)
{
    if (const int code = CheckTaxPassword(call))
        return code;
    const QList<TEmuSessionRecord> range = RangeOf(call, byDates);
    if (range.isEmpty())
        return EmuCode::NoSuchItem;
    std::array<Currency, 4> sums {};
    for (const auto& record : range)
        for (size_t k = 0; k < 4; ++k)
            sums[k] = Currency::fromRaw(sums[k].raw() + record.totals[k].raw());
    const TFendrixMember members[] = {Summ1, Summ2, Summ3, Summ4};
    for (size_t k = 0; k < 4; ++k) {
        call.out(members[k], QVariant::fromValue(sums[k]));
        // Each sum is answered as five bytes in hundredths, so the sale total first, then the
        // others, giving twenty bytes in all. Raw 1,000,000 (100.00) is sent as 10000.
        call.answer(IntToBin(sums[k].raw() / 100, 5));
    }
    OutRange(call, range.first(), range.last());
    return EmuCode::Ok;
}

int DoGetShortReportInSessionRange(TEmuCall& call) { return ShortReport(call, false); }
int DoGetShortReportInDatesRange(TEmuCall& call) { return ShortReport(call, true); }

int DoReadEKLZActivizationParams(TEmuCall& call)
{
    if (const int code = CheckTaxPassword(call))
        return code;
    const auto& s = State(call);
    const int number = call.inInt(RegistrationNumber);
    call.inputInt(quint32(number), 1);
    // Activations are 1-based, like fiscalisations.
    if (number < 1 || number > s.activations.size())
        return EmuCode::NoSuchItem;
    const auto& activation = s.activations[number - 1];
    call.out(Date, AtMidnight(activation.date));
    call.out(SessionNumber, activation.sessionNumber);
    call.out(EKLZNumber, activation.eklzNumber);
    return EmuCode::Ok;
}

} // namespace

// A legacy register comes fiscalised once (as its fiscal memory says), with its EKLZ
// activated at the same time and a few closed sessions.
TEmuTaxOfficerState::TEmuTaxOfficerState(TEmuDevice& device)
{
    // On a non-legacy register every list stays empty.
    if (!IsLegacy(device))
        return;
    sessions = SeedSessions(device);
    // The seeded fiscalisation and EKLZ activation are dated the day before the first seeded
    // session, that is six days before the register's date.
    const QDate start = sessions.first().date.addDays(-1);
    TEmuFiscalizationRecord first;
    first.number = 1;
    first.date = start;
    first.rnm = QStringLiteral("0000000001");
    first.inn = device.state<TEmuFiscalMemoryState>().inn;
    first.password = device.config().taxPassword;
    fiscalizations << first;
    // The fields are the activation number, date, session number (0, since no session came before
    // it) and EKLZ number.
    activations << TEmuEKLZActivation {1, start, 0, QStringLiteral("0123456789")};
}

namespace EmuTaxOfficer {

QList<TEmuFiscalizationRecord> Fiscalizations(TEmuDevice& device)
{
    // Takes the device lock, so the list returned by value reflects one consistent moment of the
    // state.
    TEmuDeviceLock lock(device.mutex());
    return device.state<TEmuTaxOfficerState>().fiscalizations;
}

QList<TEmuSessionRecord> Sessions(TEmuDevice& device)
{
    TEmuDeviceLock lock(device.mutex());
    return device.state<TEmuTaxOfficerState>().sessions;
}

} // namespace EmuTaxOfficer

// ---- Saved fields (EmuRecordFields.h) ----

template <typename Io> void Fields(Io& io, TEmuFiscalizationRecord& x)
{
    // Lists the record's fields for the io object, in the order io receives them.
    io(x.number, x.date, x.rnm, x.inn, x.password, x.sessionNumber);
}

template <typename Io> void Fields(Io& io, TEmuSessionRecord& x) { io(x.number, x.date, x.totals); }

template <typename Io> void Fields(Io& io, TEmuEKLZActivation& x)
{
    io(x.number, x.date, x.sessionNumber, x.eklzNumber);
}

template <typename Io> void Fields(Io& io, TEmuTaxOfficerState& x)
{
    // Includes the wrong-password count and the running-report flag, so a lock or an interruptible
    // report survives a save and a restore.
    io(x.fiscalizations, x.sessions, x.activations, x.wrongPasswords, x.wrongPasswordLimit, x.fullReportRunning);
}

void RegisterEmuTaxOfficer(TEmuMethodTable& table)
{
    // Registers how this family's state is encoded, under the family's name.
    EmuAddStateCodec<TEmuTaxOfficerState>(table, "tax officer");
    constexpr const char* family = "tax officer";
    // The tax password is checked by the family itself, not as an operator's password.
    auto add = [&](TFendrixMember method, TEmuHandler handler, quint16 command) {
        table.add(method, TEmuMethod {family, handler, TEmuSide::Register, command, false});
    };
    add(Fiscalization, DoFiscalization, 0x65);
    add(GetFiscalizationParameters, DoGetFiscalizationParameters, 0x69);
    add(GetRangeDatesAndSessions, DoGetRangeDatesAndSessions, 0x64);
    add(FiscalReportForDatesRange, DoFiscalReportForDatesRange, 0x66);
    add(FiscalReportForSessionRange, DoFiscalReportForSessionRange, 0x67);
    add(InterruptFullReport, DoInterruptFullReport, 0x68);
    add(PrintOperationalTaxReport, DoPrintOperationalTaxReport, 0x6A);
    add(GetShortReportInSessionRange, DoGetShortReportInSessionRange, 0xAB);
    add(GetShortReportInDatesRange, DoGetShortReportInDatesRange, 0xAA);
    add(ReadEKLZActivizationParams, DoReadEKLZActivizationParams, 0xA7);
}
