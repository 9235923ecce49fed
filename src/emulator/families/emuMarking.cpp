// The marking code family: FNSendItemCodeData, FNSendItemBarcode, FNCheckItemBarcode,
// accepting and declining the code under check, the work status and clearing the results.
#include "emulator/families/emuMarking.h"

#include "common/numbers/Hex.h"
#include "common/text/gs1_parser.h"
#include "emulator/EmuCall.h"
#include "emulator/EmuMethods.h"
#include "emulator/EmuRecordFields.h"
#include "emulator/families/emuNotifications.h"

using enum TFendrixMember;

namespace {

// The value parse_gs1 reports in desc.data_type for a DataMatrix code. Only this type gets a
// MarkingTypeEx other than 255. TypeUnknown is reported when parsing fails.
constexpr int TypeDataMatrix = 17485;
constexpr int TypeUnknown = 0;

TEmuMarkingState& State(TEmuCall& call) { return call.device().state<TEmuMarkingState>(); }

// The code as the caller gave it: BarcodeHex when written after BarCode, else BarCode.
QByteArray CodeOf(TEmuCall& call)
{
    // BarcodeHex wins only when it was written and written after BarCode. Otherwise each BarCode
    // character is cut to its low byte, so U+0410 becomes byte 0x10.
    if (call.wasWritten(BarcodeHex) && call.writtenLater(BarcodeHex, BarCode))
        return HexToStr(call.inString(BarcodeHex));
    QByteArray bytes;
    for (const QChar c : call.inString(BarCode))
        bytes.append(char(c.unicode() & 0xFF));
    return bytes;
}

// Kind of the code (MarkingType) and of the DataMatrix code (MarkingTypeEx).
void Recognise(TEmuCall& call, const QByteArray& code)
{
    TMarkingDesc desc {};
    // The parser takes a quint16 length, so a code longer than 0xFFFF bytes is treated as a parse
    // failure without being parsed.
    const int result = code.size() > 0xFFFF
        ? GS1_BAD_AI
        : parse_gs1(reinterpret_cast<const quint8*>(code.constData()), quint16(code.size()), desc);
    const int type = result == GS1_OK ? desc.data_type : TypeUnknown;
    // 255 stays for any other type, and for a DataMatrix code with no crypto flag. The flags are
    // tried in order: tobacco gives 2, then symmetric gives 1, then asymmetric gives 0 with a
    // KPKIZ sign offset and 3 without one.
    int typeEx = 255;
    if (type == TypeDataMatrix) {
        if (desc.is_crypto_tobacco)
            typeEx = 2;
        else if (desc.is_crypto_symmetric)
            typeEx = 1;
        else if (desc.is_crypto_asymmetric)
            typeEx = desc.kpkiz_sign_offset != 0 ? 0 : 3;
    }
    call.out(MarkingType, type);
    call.out(MarkingTypeEx, typeEx);
}

// Publishes the configured outcome. The checking status is 0 when serverError is -1, and TLV data
// goes out only when serverError is 0. pendingStatus keeps the status Settle later reports, and
// each call counts one more saved result.
void Outcome(TEmuCall& call)
{
    auto& s = State(call);
    const TEmuMarkingOutcome& o = s.outcome;
    call.out(CheckItemLocalResult, o.localResult);
    call.out(CheckItemLocalError, o.localError);
    call.out(MarkingType2, o.markingType2);
    call.out(KMServerErrorCode, o.serverError);
    call.out(KMServerCheckingStatus, o.serverError == -1 ? 0 : o.serverStatus);
    call.out(TLVDataHex, o.serverError == 0 ? o.serverTLVHex : QString());
    s.pendingStatus = o.serverError == 0 ? o.serverStatus : 0;
    ++s.savedResults;
}

int DoSendItemCodeData(TEmuCall& call)
{
    // A DataMatrix item code is taken from SerialNumber as Latin-1; any other type goes through
    // CodeOf. The code is only stored: there is no recognition, no outcome and no check for empty.
    QByteArray code = call.inInt(MarkingType) == TypeDataMatrix ? call.inString(SerialNumber).toLatin1() : CodeOf(call);
    call.input(code);
    State(call).lastItemCode = code;
    return EmuCode::Ok;
}

int DoSendItemBarcode(TEmuCall& call)
{
    const QByteArray code = CodeOf(call);
    call.input(code);
    // An empty code is rejected before any output, so the previous pending code and the saved
    // results stay as they were.
    if (code.isEmpty())
        return EmuCode::FNBadParameter;
    Recognise(call, code);
    Outcome(call);
    // A new code under check replaces a pending one without settling it.
    State(call).pending = code;
    return EmuCode::Ok;
}

int DoCheckItemBarcode(TEmuCall& call)
{
    const QByteArray code = CodeOf(call);
    const int status = call.inInt(ItemStatus);
    // The status is recorded as one byte ahead of the code. The 1..6 range is checked only after
    // recording.
    call.inputInt(quint32(status), 1);
    call.input(code);
    if (code.isEmpty() || status < 1 || status > 6)
        return EmuCode::FNBadParameter;
    Recognise(call, code);
    Outcome(call);
    State(call).pending = code;
    return EmuCode::Ok;
}

int Settle(TEmuCall& call, bool accept)
{
    auto& s = State(call);
    // A pending code must come from FNSendItemBarcode or FNCheckItemBarcode. Both accepting and
    // declining clear it, but only accepting counts a realization.
    if (!s.pending)
        return EmuCode::FNMarkingSequence;
    s.pending.reset();
    if (accept)
        ++s.realizationCount;
    call.out(KMServerCheckingStatus, s.pendingStatus);
    return EmuCode::Ok;
}

int DoAccept(TEmuCall& call) { return Settle(call, true); }
int DoDecline(TEmuCall& call) { return Settle(call, false); }

int DoWorkStatus(TEmuCall& call)
{
    auto& s = State(call);
    // The flags and check status depend only on whether a code is pending. The storage size is
    // always reported as 0.
    call.out(MCCheckStatus, s.pending ? 2 : 1);
    call.out(MCNotificationStatus, s.realizationCount > 0 ? 1 : 0);
    call.out(MCCommandFlags, s.pending ? 0x0E : 0x01);
    call.out(MCCheckResultSavedCount, s.savedResults);
    call.out(MCRealizationCount, s.realizationCount);
    call.out(MCStorageSize, 0);
    call.out(MessageCount, EmuNotifications::Count(call.device()));
    return EmuCode::Ok;
}

int DoClearBuffer(TEmuCall& call)
{
    auto& s = State(call);
    // Drops the code under check and zeroes the saved results, but keeps realizationCount and
    // pendingStatus.
    s.pending.reset();
    s.savedResults = 0;
    return EmuCode::Ok;
}

} // namespace

// ---- Saved fields (EmuRecordFields.h) ----

template <typename Io> void Fields(Io& io, TEmuMarkingOutcome& x)
{
    io(x.localResult, x.localError, x.markingType2, x.serverError, x.serverStatus, x.serverTLVHex);
}

template <typename Io> void Fields(Io& io, TEmuMarkingState& x)
{
    io(x.outcome, x.pending, x.pendingStatus, x.savedResults, x.realizationCount, x.lastItemCode);
}

void RegisterEmuMarking(TEmuMethodTable& table)
{
    EmuAddStateCodec<TEmuMarkingState>(table, "marking");
    constexpr const char* family = "marking";
    // Each handler is bound to its command code: sending and checking a barcode share 0xFF61, and
    // accepting and declining share 0xFF69.
    table.addRegister(family, FNSendItemCodeData, DoSendItemCodeData, 0xFF67);
    table.addRegister(family, FNSendItemBarcode, DoSendItemBarcode, 0xFF61);
    table.addRegister(family, FNCheckItemBarcode, DoCheckItemBarcode, 0xFF61);
    table.addRegister(family, FNAcceptMakringCode, DoAccept, 0xFF69);
    table.addRegister(family, FNDeclineMarkingCode, DoDecline, 0xFF69);
    table.addRegister(family, FNGetMarkingCodeWorkStatus, DoWorkStatus, 0xFF60);
    table.addRegister(family, FNMarkingClearBuffer, DoClearBuffer, 0xFF6A);
}
