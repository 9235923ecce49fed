// The fiscal storage's documents as TLV: the type and length of a document, reading a whole
// document one top-level TLV per call (then "no more data", 8), and TLV bytes attached to the
// open document or to its last item.
#include "common/numbers/Hex.h"
#include "emulator/EmuCall.h"
#include "emulator/EmuMethods.h"
#include "emulator/families/emuFN.h"

using enum TFendrixMember;

namespace {

// The TLV read cursor of the fiscal storage: the document being read and the offset of its
// next top-level TLV (-1: no read open).
struct TEmuFNTLVState : TEmuFamilyState {
    explicit TEmuFNTLVState(TEmuDevice&) { }
    int document = 0;
    qsizetype offset = -1;
};

TEmuFNTLVState& Cursor(TEmuCall& call) { return call.device().state<TEmuFNTLVState>(); }

TEmuFNFound RequestedDocument(TEmuCall& call)
{
    const int number = call.inInt(DocumentNumber);
    call.inputInt(quint32(number), 4);
    return EmuFN::Document(call.device(), number);
}

int DoRequestFiscalDocumentTLV(TEmuCall& call)
{
    const TEmuFNFound doc = RequestedDocument(call);
    if (!doc)
        return doc.refuse(call);
    TEmuFNTLVState& cursor = Cursor(call);
    cursor.document = doc->number;
    cursor.offset = 0;
    call.out(DocumentType, doc->type);
    call.out(DataLength, int(doc->tlv.size()));
    call.answer(IntToBin(doc->type, 2) + IntToBin(doc->tlv.size(), 2));
    return EmuCode::Ok;
}

int DoReadFiscalDocumentTLV(TEmuCall& call)
{
    TEmuFNTLVState& cursor = Cursor(call);
    const TEmuFNFound doc = RequestedDocument(call);
    if (!doc) {
        cursor.offset = -1;
        return doc.refuse(call);
    }
    // A read of another document than the open one starts that document.
    if (cursor.offset < 0 || cursor.document != doc->number) {
        cursor.document = doc->number;
        cursor.offset = 0;
    }
    const QByteArray& tlv = doc->tlv;
    if (cursor.offset + 4 > tlv.size()) {
        cursor.offset = -1;
        return EmuCode::FNNoData;
    }
    const qsizetype length = 4 + BinToInt(tlv, int(cursor.offset) + 3, 2);
    const QByteArray item = tlv.mid(cursor.offset, length);
    cursor.offset += length;
    call.out(TLVData, item);
    call.answer(item);
    return EmuCode::Ok;
}

// Splits TLV bytes into top-level tags; false when the bytes are no sequence of whole TLVs.
bool SplitTlv(const QByteArray& bytes, QList<TEmuFNTag>& tags)
{
    if (bytes.isEmpty())
        return false;
    for (qsizetype at = 0; at < bytes.size();) {
        if (at + 4 > bytes.size())
            return false;
        const qsizetype length = BinToInt(bytes, int(at) + 3, 2);
        if (at + 4 + length > bytes.size())
            return false;
        tags.append({int(BinToInt(bytes, int(at) + 1, 2)), 9, bytes.mid(at + 4, length)});
        at += 4 + length;
    }
    return true;
}

int SendTLV(TEmuCall& call, bool operation)
{
    TEmuFNState& s = call.device().state<TEmuFNState>();
    if (s.openDocument == 0 || (operation && s.openDocument != EmuFN::DocReceipt))
        return EmuCode::FNWrongState;
    const QByteArray bytes = call.in<QByteArray>(TLVData);
    call.input(bytes);
    QList<TEmuFNTag> tags;
    if (!SplitTlv(bytes, tags))
        return EmuCode::FNBadParameter;
    s.openTags << tags;
    return EmuCode::Ok;
}

int DoSendTLV(TEmuCall& call) { return SendTLV(call, false); }
int DoSendTLVOperation(TEmuCall& call) { return SendTLV(call, true); }

} // namespace

void RegisterEmuFNTLV(TEmuMethodTable& table)
{
    constexpr const char* family = "fn";
    table.addRegister(family, FNRequestFiscalDocumentTLV, DoRequestFiscalDocumentTLV, 0xFF3A);
    table.addRegister(family, FNReadFiscalDocumentTLV, DoReadFiscalDocumentTLV, 0xFF3B);
    table.addRegister(family, FNSendTLV, DoSendTLV, 0xFF46);
    table.addRegister(family, FNSendTLVOperation, DoSendTLVOperation, 0xFF4D);
}
