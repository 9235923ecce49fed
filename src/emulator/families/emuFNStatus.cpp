// The fiscal storage's status and service: status, serial, expiry, versions, resources, OSU
// support, the size of the open document, dropping it, the current session; opening and
// closing sessions, closing the fiscal mode and the settlement-state report.
#include "common/numbers/Hex.h"
#include "emulator/EmuCall.h"
#include "emulator/EmuMethods.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuPaper.h"
#include "emulator/families/emuReceipts.h"

#include <optional>

using enum TFendrixMember;

namespace {

// The handlers read and change the device's single fiscal storage state through this accessor, so
// a change made by one handler is seen by the next call.
TEmuFNState& State(TEmuCall& call) { return call.device().state<TEmuFNState>(); }

// Only the Fiscalised phase counts as fiscal mode, so BeginReport refuses every report in any
// other phase, Closed included.
bool InFiscalMode(const TEmuFNState& s) { return s.phase == TEmuFNPhase::Fiscalised; }

// A date-time as the driver splits it: the date at midnight, and the time on the zero date.
void OutDateTime(TEmuCall& call, TFendrixMember date, TFendrixMember time, const QDateTime& value)
{
    // Example: a valid value of some day at 14:30 gives that day at 00:00 for the date member and
    // the zero date at 14:30 for the time member; an invalid value gives the zero date-time to
    // both.
    const QDateTime zero = FendrixZeroDateTime();
    call.out(date, value.isValid() ? QDateTime(value.date(), QTime(0, 0)) : zero);
    call.out(time, value.isValid() ? QDateTime(zero.date(), value.time()) : zero);
}

// The raw answer is eight bytes: the document number, then the fiscal sign, each written by
// IntToBin with width 4.
void OutNumberAndSign(TEmuCall& call, const TEmuFNDocument& doc)
{
    call.out(DocumentNumber, doc.number);
    call.out(FiscalSign, int(doc.fiscalSign));
    call.out(FiscalSignAsString, QString::number(doc.fiscalSign));
    call.answer(IntToBin(doc.number, 4) + IntToBin(doc.fiscalSign, 4));
}

// ---- Queries --------------------------------------------------------------------------------

int DoGetStatus(TEmuCall& call)
{
    TEmuFNState& s = State(call);
    // FNDocumentData is always reported as 0, and the date and time come from EmuFN::Now for the
    // device, not from any document.
    call.out(FNLifeState, EmuFN::LifeState(s.phase));
    call.out(FNCurrentDocument, s.openDocument);
    call.out(FNDocumentData, 0);
    call.out(FNSessionState, s.sessionOpen ? 1 : 0);
    call.out(FNWarningFlags, s.warningFlags);
    OutDateTime(call, Date, Time, EmuFN::Now(call.device()));
    call.out(SerialNumber, s.serial);
    call.out(DocumentNumber, s.lastDocument);
    // The raw answer holds only two of the reported values, one byte each: the life state, then
    // the code of the open document (0 when none is open).
    call.answer(IntToBin(EmuFN::LifeState(s.phase), 1) + IntToBin(s.openDocument, 1));
    return EmuCode::Ok;
}

int DoGetSerial(TEmuCall& call)
{
    call.out(SerialNumber, State(call).serial);
    return EmuCode::Ok;
}

int DoGetExpirationTime(TEmuCall& call)
{
    const TEmuFNState& s = State(call);
    // The expiry is held as a date only, so it is reported at midnight; RegistrationNumber is the
    // count of registrations held, not the number of the last one.
    call.out(Date, QDateTime(s.expiry, QTime(0, 0)));
    call.out(FreeRegistration, s.registrationsLeft);
    call.out(RegistrationNumber, int(s.registrations.size()));
    return EmuCode::Ok;
}

int DoGetVersion(TEmuCall& call)
{
    const TEmuDeviceConfig& config = call.device().config();
    call.out(FNSoftVersion, config.fnSoftVersion);
    call.out(FNSoftType, config.fnSoftType);
    return EmuCode::Ok;
}

int DoGetImplementation(TEmuCall& call)
{
    call.out(FNImplementation, call.device().config().fnImplementation);
    return EmuCode::Ok;
}

int DoGetDocumentSize(TEmuCall& call)
{
    // The open document's TLV so far; no notification is waiting.
    const TEmuFNState& s = State(call);
    // With no open document the size stays 0. Otherwise it is 8 bytes for each field
    // DocumentFields reports for a document that holds just the open tags, plus a 4-byte header
    // and the UTF-8 length of each tag's value text. Example: 2 such fields and one tag whose text
    // is "abc" give 16 + 4 + 3 = 23.
    int size = 0;
    if (s.openDocument != 0) {
        TEmuFNDocument open;
        open.tags = s.openTags;
        size = int(EmuFN::DocumentFields(open).size()) * 8;
        for (const TEmuFNTag& tag : s.openTags)
            size += 4 + int(tag.value.toString().toUtf8().size());
    }
    call.out(DocumentSize, size);
    call.out(NotificationSize, 0);
    return EmuCode::Ok;
}

int DoGetOSUSupportStatus(TEmuCall& call)
{
    const TEmuDeviceConfig& config = call.device().config();
    // A nonzero configured query result replaces the whole answer: that code is returned and no
    // support status is output.
    if (config.osuQueryResult != 0)
        return config.osuQueryResult;
    call.out(FNOSUSupportStatus, config.osuStatus);
    return EmuCode::Ok;
}

int DoGetFreeMemoryResource(TEmuCall& call)
{
    const TEmuFNState& s = State(call);
    call.out(FN5YearResource, int(s.resource5Year));
    call.out(FN30DayResource, int(s.resource30Day));
    call.out(FNMarkingFillPercentage, s.markingFill);
    return EmuCode::Ok;
}

int DoResetState(TEmuCall& call)
{
    // The request type is recorded as one input byte, but its value does not change what the reset
    // does.
    call.inputInt(quint32(call.inInt(RequestType)), 1);
    TEmuFNState& s = State(call);
    // The open receipt is dropped together with the open storage document and its collected tags,
    // so neither outlives the reset.
    EmuReceipts::Drop(call.device());
    s.openDocument = 0;
    s.openTags.clear();
    return EmuCode::Ok;
}

int DoGetCurrentSessionParams(TEmuCall& call)
{
    const TEmuFNState& s = State(call);
    call.out(SessionNumber, s.sessionNumber);
    call.out(FNSessionState, s.sessionOpen ? 1 : 0);
    call.out(ReceiptNumber, s.receiptNumber);
    return EmuCode::Ok;
}

// ---- Sessions -------------------------------------------------------------------------------

// Opens a report document: refused outside the fiscal mode, with another document open, or
// when the session is not in the state the report needs.
int BeginReport(TEmuCall& call, int document, std::optional<bool> sessionOpen)
{
    // Beginning the document that is already open is accepted again, so a repeated Begin call is
    // harmless; any other open document refuses.
    TEmuFNState& s = State(call);
    if (!InFiscalMode(s) || (s.openDocument != 0 && s.openDocument != document))
        return EmuCode::FNWrongState;
    // An empty sessionOpen means the report takes either session state. Example:
    // DoBeginOpenSession passes false, so with a session open it returns SessionMustBeClosed.
    if (sessionOpen && s.sessionOpen != *sessionOpen)
        return s.sessionOpen ? EmuCode::SessionMustBeClosed : EmuCode::SessionMustBeOpen;
    s.openDocument = document;
    return EmuCode::Ok;
}

int DoBeginOpenSession(TEmuCall& call) { return BeginReport(call, EmuFN::DocOpenSession, false); }
int DoBeginCloseSession(TEmuCall& call) { return BeginReport(call, EmuFN::DocCloseSession, true); }
int DoBeginCloseFiscalMode(TEmuCall& call) { return BeginReport(call, EmuFN::DocCloseFiscalMode, false); }
int DoBeginCalculationStateReport(TEmuCall& call) { return BeginReport(call, EmuFN::DocCalculationReport, {}); }

int DoOpenSession(TEmuCall& call)
{
    TEmuDevice& device = call.device();
    // A paper fault is returned before the storage is asked to open the session, so without paper
    // nothing changes; a nonzero code from EmuFN::OpenSession likewise stops the slip from being
    // printed.
    if (const int paper = EmuPaper::CheckPaper(device))
        return paper;
    if (const int code = EmuFN::OpenSession(device))
        return code;
    const TEmuFNState& s = State(call);
    const auto stations = EmuPaper::Stations(call);
    EmuPaper::BeginDocument(device, QStringLiteral("ОТЧЕТ ОБ ОТКРЫТИИ СМЕНЫ"));
    EmuPaper::PrintLine(device, stations, QStringLiteral("ОТЧЕТ ОБ ОТКРЫТИИ СМЕНЫ"));
    EmuPaper::PrintLine(device, stations, QStringLiteral("СМЕНА: ") + QString::number(s.sessionNumber));
    // The legacy preset prints no document-number line.
    if (device.config().preset != TEmuPreset::Legacy)
        EmuPaper::PrintLine(device, stations, QStringLiteral("ФД: ") + QString::number(s.lastDocument));
    EmuPaper::EndDocument(device);
    return EmuCode::Ok;
}

int DoPrintReportWithCleaning(TEmuCall& call)
{
    TEmuDevice& device = call.device();
    TEmuFNState& s = State(call);
    if (const int paper = EmuPaper::CheckPaper(device))
        return paper;
    if (EmuReceipts::IsOpen(device))
        return EmuCode::WrongReceiptState;
    if (!s.sessionOpen)
        return EmuCode::SessionMustBeOpen;
    const bool hasFN = device.config().preset != TEmuPreset::Legacy;
    if (hasFN && (!InFiscalMode(s) || (s.openDocument != 0 && s.openDocument != EmuFN::DocCloseSession)))
        return EmuCode::FNWrongState;
    // The session is marked closed and the open document released before the totals are read,
    // zeroed and put into a report.
    s.sessionOpen = false;
    s.openDocument = 0;
    // The session's totals are printed, then its registers are zeroed.
    const QStringList totals = EmuReceipts::SessionLines(device);
    EmuReceipts::ClearSession(device);
    // The legacy preset prints a paper report only and appends no storage document.
    if (!hasFN) {
        QStringList lines {
            QStringLiteral("СУТОЧНЫЙ ОТЧЕТ С ГАШЕНИЕМ"), QStringLiteral("СМЕНА: ") + QString::number(s.sessionNumber)};
        EmuPaper::PrintDocument(device, EmuPaper::Stations(call), lines + totals);
        return EmuCode::Ok;
    }
    // The storage document carries the closed session's number; MakeReport prints the session
    // totals after its fields.
    TEmuFNDocument doc;
    doc.type = EmuFN::FindCloseSession;
    doc.sessionNumber = s.sessionNumber;
    if (const TEmuFNFound made = EmuFN::MakeReport(call, doc, QStringLiteral("ОТЧЕТ О ЗАКРЫТИИ СМЕНЫ"), totals); !made)
        return made.refuse(call);
    return EmuCode::Ok;
}

// ---- Closing the fiscal mode and the settlement-state report ----------------------------------

int DoCloseFiscalMode(TEmuCall& call)
{
    TEmuDevice& device = call.device();
    TEmuFNState& s = State(call);
    // BeginReport opens the closing document and needs the session to be closed; the paper check
    // comes after it, so a paper fault has to release the document again.
    if (const int code = BeginReport(call, EmuFN::DocCloseFiscalMode, false))
        return code;
    if (const int paper = EmuPaper::CheckPaper(device)) {
        s.openDocument = 0;
        return paper;
    }
    TEmuFNDocument doc;
    doc.type = EmuFN::FindCloseFiscalMode;
    // Any registration held is copied into the closing document from the last one; with none, the
    // document has no registration part.
    if (!s.registrations.isEmpty()) {
        const TEmuFNFound registration = EmuFN::LastRegistration(device);
        if (!registration)
            return registration.refuse(call);
        doc.registration = registration->registration;
    }
    s.openDocument = 0;
    const TEmuFNFound made = EmuFN::MakeReport(call, doc, QStringLiteral("ОТЧЕТ О ЗАКРЫТИИ ФН"));
    if (!made)
        return made.refuse(call);
    OutNumberAndSign(call, *made);
    // The phase becomes Closed only once the document is stored, and from then on InFiscalMode is
    // false, so every later BeginReport is refused.
    s.phase = TEmuFNPhase::Closed;
    return EmuCode::Ok;
}

int DoBuildCalculationStateReport(TEmuCall& call)
{
    TEmuDevice& device = call.device();
    TEmuFNState& s = State(call);
    if (const int code = BeginReport(call, EmuFN::DocCalculationReport, {}))
        return code;
    // The report document is released at once, before the paper check, so a paper fault leaves no
    // document open.
    s.openDocument = 0;
    if (const int paper = EmuPaper::CheckPaper(device))
        return paper;
    TEmuFNDocument doc;
    doc.type = EmuFN::FindCalculationReport;
    doc.unconfirmedCount = s.unconfirmed;
    // The date of the first unconfirmed document is looked up only when some wait for a ticket;
    // otherwise it keeps the document's default and is output through OutDateTime as such.
    if (doc.unconfirmedCount > 0) {
        const TEmuFNFound first = EmuFN::FirstUnconfirmed(device);
        if (!first)
            return first.refuse(call);
        doc.firstUnconfirmed = first->dateTime;
    }
    const TEmuFNFound made = EmuFN::MakeReport(call, doc, QStringLiteral("ОТЧЕТ О ТЕКУЩЕМ СОСТОЯНИИ РАСЧЕТОВ"));
    if (!made)
        return made.refuse(call);
    OutNumberAndSign(call, *made);
    call.out(DocumentCount, made->unconfirmedCount);
    OutDateTime(call, Date, Time, made->firstUnconfirmed);
    return EmuCode::Ok;
}

} // namespace

// The document is appended first and a refusal from AddDocument is returned before anything is
// printed. The slip then has the title, one "name: text" line per document field, the extra lines
// in order and the fiscal sign last; the appended document is returned so callers can output its
// number and sign.
TEmuFNFound EmuFN::MakeReport(TEmuCall& call, TEmuFNDocument doc, const QString& title, const QStringList& extra)
{
    TEmuDevice& device = call.device();
    const TEmuFNFound found = EmuFN::AddDocument(device, std::move(doc));
    if (!found)
        return found;
    const TEmuFNDocument& made = *found;
    const auto stations = EmuPaper::Stations(call);
    EmuPaper::BeginDocument(device, title);
    EmuPaper::PrintLine(device, stations, title);
    for (const TEmuFNField& field : EmuFN::DocumentFields(made))
        EmuPaper::PrintLine(device, stations, field.name + QStringLiteral(": ") + field.text);
    for (const QString& line : extra)
        EmuPaper::PrintLine(device, stations, line);
    EmuPaper::PrintLine(device, stations, QStringLiteral("ФП: ") + QString::number(made.fiscalSign));
    EmuPaper::EndDocument(device);
    return found;
}

// Each handler is bound under the family "fn" to a member and a command code; the session, closing
// and calculation reports come as a Begin member and a second member that does the work.
void RegisterEmuFNStatus(TEmuMethodTable& table)
{
    constexpr const char* family = "fn";
    table.addRegister(family, FNGetStatus, DoGetStatus, 0xFF01);
    table.addRegister(family, FNGetSerial, DoGetSerial, 0xFF02);
    table.addRegister(family, FNGetExpirationTime, DoGetExpirationTime, 0xFF03);
    table.addRegister(family, FNGetVersion, DoGetVersion, 0xFF04);
    table.addRegister(family, FNGetImplementation, DoGetImplementation, 0xFF05);
    table.addRegister(family, FNGetDocumentSize, DoGetDocumentSize, 0xFF06);
    table.addRegister(family, FNGetOSUSupportStatus, DoGetOSUSupportStatus, 0xFF07);
    table.addRegister(family, FNGetFreeMemoryResource, DoGetFreeMemoryResource, 0xFF0B);
    table.addRegister(family, FNResetState, DoResetState, 0xFF0D);
    table.addRegister(family, FNGetCurrentSessionParams, DoGetCurrentSessionParams, 0xFF40);
    table.addRegister(family, FNBeginOpenSession, DoBeginOpenSession, 0xFF44);
    table.addRegister(family, OpenSession, DoOpenSession, 0xE0);
    table.addRegister(family, FNBeginCloseSession, DoBeginCloseSession, 0xFF45);
    table.addRegister(family, PrintReportWithCleaning, DoPrintReportWithCleaning, 0x41);
    table.addRegister(family, FNBeginCloseFiscalMode, DoBeginCloseFiscalMode, 0xFF3D);
    table.addRegister(family, FNCloseFiscalMode, DoCloseFiscalMode, 0xFF3E);
    table.addRegister(family, FNBeginCalculationStateReport, DoBeginCalculationStateReport, 0xFF38);
    table.addRegister(family, FNBuildCalculationStateReport, DoBuildCalculationStateReport, 0xFF39);
}
