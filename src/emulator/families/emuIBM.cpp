// The IBM printer mode family: the short and the long IBM status.
#include "emulator/families/emuIBM.h"

#include "driver/RegisterMode.h"
#include "emulator/EmuCall.h"
#include "emulator/EmuMethods.h"
#include "emulator/families/emuDateTime.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuPaper.h"
#include "emulator/families/emuRegisters.h"
#include "emulator/families/emuStatus.h"

using enum TFendrixMember;

namespace {

constexpr TFendrixMember ByteMembers[] = {IBMStatusByte1, IBMStatusByte2, IBMStatusByte3, IBMStatusByte4,
    IBMStatusByte5, IBMStatusByte6, IBMStatusByte7, IBMStatusByte8};
// Operation registers of the last receipt numbers (sale, buy, sale return, buy return) and the
// cash register of the money in the drawer.
constexpr int ReceiptNumberRegister = 68;
constexpr int CashInDrawerRegister = 241;

int Bit(bool value, int bit) { return value ? 1 << bit : 0; }

// The register mode as the status reports it: the session's.
int Mode(TEmuDevice& device)
{
    if (!EmuFN::SessionOpen(device))
        return RegisterMode::SessionClosed;
    return EmuFN::SessionOver24h(device) ? RegisterMode::SessionOver24h : RegisterMode::SessionOpen;
}

bool Serialised(const QString& serial) { return !serial.isEmpty() && serial.count(QLatin1Char('0')) != serial.size(); }

int LongFlags(TEmuDevice& device)
{
    const bool fiscal = EmuFN::Phase(device) != TEmuFNPhase::Fresh;
    const bool session = EmuFN::SessionOpen(device);
    return Bit(Serialised(device.config().serial), 0) | Bit(fiscal, 1)
        | Bit(EmuFN::Phase(device) == TEmuFNPhase::Fiscalised, 2) | Bit(session, 3)
        | Bit(session && EmuFN::SessionOver24h(device), 4);
}

void FillBytes(TEmuCall& call)
{
    const auto bytes = EmuIBM::StatusBytes(call.device());
    for (size_t i = 0; i < bytes.size(); ++i) {
        call.out(ByteMembers[i], bytes[i]);
        call.answer(EmuBytes({bytes[i]}));
    }
}

int DoGetShortIBMStatus(TEmuCall& call)
{
    FillBytes(call);
    // Bit 0: the print buffer is empty (the emulated printer never holds lines back).
    call.out(IBMFlags, 1);
    return EmuCode::Ok;
}

int DoGetIBMStatus(TEmuCall& call)
{
    TEmuDevice& device = call.device();
    FillBytes(call);
    call.out(IBMFlags, LongFlags(device));
    const QDateTime now = EmuDateTime::Now(device);
    call.out(Date, QDateTime(now.date(), QTime(0, 0)));
    call.out(Time, QDateTime(FendrixZeroDateTime().date(), now.time()));
    const bool session = EmuFN::SessionOpen(device);
    call.out(SessionNumber, EmuFN::SessionNumber(device) - (session ? 1 : 0));
    const int documents = EmuFN::DocumentCount(device);
    call.out(IBMDocumentNumber, documents == 0 ? device.state<TEmuPaperState>().documentNumber : documents);
    const TFendrixMember receipts[] = {IBMLastSaleReceiptNumber, IBMLastBuyReceiptNumber,
        IBMLastReturnSaleReceiptNumber, IBMLastReturnBuyReceiptNumber};
    for (int i = 0; i < 4; ++i)
        call.out(receipts[i], EmuRegisters::Operation(device, ReceiptNumberRegister + i));
    const QDateTime opened = session ? device.state<TEmuFNState>().sessionOpened : QDateTime();
    const QDate day = opened.date();
    const QTime time = opened.time();
    call.out(IBMSessionDay, session ? day.day() : 0);
    call.out(IBMSessionMonth, session ? day.month() : 0);
    call.out(IBMSessionYear, session ? day.year() % 100 : 0);
    call.out(IBMSessionHour, session ? time.hour() : 0);
    call.out(IBMSessionMin, session ? time.minute() : 0);
    call.out(IBMSessionSec, session ? time.second() : 0);
    call.out(Summ1, QVariant::fromValue(EmuRegisters::Cash(device, CashInDrawerRegister)));
    return EmuCode::Ok;
}

} // namespace

namespace EmuIBM {

std::array<int, 8> StatusBytes(TEmuDevice& device)
{
    TEmuDeviceLock lock(device.mutex());
    const auto& paper = device.state<TEmuPaperState>();
    const auto& status = device.state<TEmuStatusState>();
    const bool paperIn = !paper.paperOut;
    return {
        // Command complete, the receipt paper at its right home position, cover, print error.
        Bit(true, 0) | Bit(paperIn, 1) | Bit(status.lidOpen, 5) | Bit(paper.paperOut, 6),
        // Reserved bit 3 is always set; the buffer is empty.
        Bit(true, 3) | Bit(true, 6),
        // Command complete.
        Bit(true, 7),
        Mode(device),
        // Reserved bit 5 defaults to 1.
        Bit(true, 5),
        paper.printedLines & 0xFF,
        // The drawer; reserved bit 5 defaults to 1.
        Bit(status.drawerOpen, 3) | Bit(true, 5),
        0,
    };
}

} // namespace EmuIBM

void RegisterEmuIBM(TEmuMethodTable& table)
{
    constexpr const char* family = "ibm";
    table.addRegister(family, GetShortIBMStatus, DoGetShortIBMStatus, 0xFF75);
    table.addRegister(family, GetIBMStatus, DoGetIBMStatus, 0xFF76);
}
