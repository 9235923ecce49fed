// The archive export family: FNBeginReadArchive, FNReadArchiveItem and FNSaveArchive, which
// writes the collected documents in the emulator's own format: type 0 binary (a header and
// each document's number, length and TLV), type 1 text (each document's fields).
#include "emulator/families/emuArchive.h"

#include "common/numbers/Hex.h"
#include "common/platform/TextFile.h"
#include "emulator/EmuCall.h"
#include "emulator/EmuMethods.h"
#include "emulator/families/emuFN.h"

#include <QFile>

using enum TFendrixMember;

namespace {

// Only documents that carry a tag with this number are saved when MarkingOnly is set.
constexpr int MarkingTag = 1162;

TEmuArchiveState& State(TEmuCall& call) { return call.device().state<TEmuArchiveState>(); }

// Answers false for a document with no tags.
bool HasMarking(const TEmuFNDocument& document)
{
    for (const TEmuFNTag& tag : document.tags)
        if (tag.number == MarkingTag)
            return true;
    return false;
}

// Starts a new collection and drops any numbers gathered before; ReadItem and Save answer
// FNWrongState until this has run.
int DoBeginRead(TEmuCall& call)
{
    auto& s = State(call);
    s.reading = true;
    s.documents.clear();
    return EmuCode::Ok;
}

int DoReadItem(TEmuCall& call)
{
    auto& s = State(call);
    const int number = call.inInt(DocumentNumber);
    // The number is logged as a 4-byte input before any check, so a refused call still records it.
    call.inputInt(quint32(number), 4);
    if (!s.reading)
        return EmuCode::FNWrongState;
    // A number the storage does not hold (FNNoData) is refused as FNBadParameter; other failures
    // pass through refuse. A number read twice is appended twice and so written twice.
    if (const TEmuFNFound document = EmuFN::Document(call.device(), number); !document)
        return document.code() == EmuCode::FNNoData ? EmuCode::FNBadParameter : document.refuse(call);
    s.documents.append(number);
    return EmuCode::Ok;
}

int DoSave(TEmuCall& call)
{
    auto& s = State(call);
    if (!s.reading)
        return EmuCode::FNWrongState;
    const int type = call.inInt(FNArchiveType);
    const bool markingOnly = call.inBool(MarkingOnly);
    // Any other type is refused before a file is touched, and the collection stays open.
    if (type != 0 && type != 1)
        return EmuCode::BadArgument;
    // The binary header is the 9 bytes "FNARCHIVE" and a 4-byte count. The count starts as all
    // collected numbers and is replaced at bytes 9–12 by the number written: for 3 collected and 1
    // skipped for lacking marking, it becomes 2.
    QByteArray content = type == 0 ? QByteArray("FNARCHIVE") + IntToBin(s.documents.size(), 4) : QByteArray();
    int written = 0;
    for (const int number : s.documents) {
        const TEmuFNFound document = EmuFN::Document(call.device(), number);
        // A document that no longer answers (FNNoData) is skipped; any other failure stops the
        // save before the file is written.
        if (!document && document.code() != EmuCode::FNNoData)
            return document.refuse(call);
        if (!document || (markingOnly && !HasMarking(*document)))
            continue;
        ++written;
        if (type == 0) {
            // Each record is a 4-byte number, a 2-byte TLV length and the TLV bytes.
            content += IntToBin(number, 4) + IntToBin(document->tlv.size(), 2) + document->tlv;
            continue;
        }
        content += "Document " + QByteArray::number(number) + "\r\n";
        for (const TEmuFNField& field : EmuFN::DocumentFields(*document))
            content += QByteArray::number(field.tag) + " " + field.name.toUtf8() + ": " + field.text.toUtf8() + "\r\n";
    }
    if (type == 0)
        content.replace(9, 4, IntToBin(written, 4));
    const QString name = call.inString(FileName);
    // A missing name or a failed write answers BadArgument and keeps the collection, so the save
    // can be retried.
    if (name.isEmpty() || !WriteFileAtomically(name, content))
        return EmuCode::BadArgument;
    s.reading = false;
    return EmuCode::Ok;
}

} // namespace

void RegisterEmuArchive(TEmuMethodTable& table)
{
    constexpr const char* family = "archive export";
    // The three methods go to the register under commands 0xFF42, 0xFF43 and 0xFF44.
    table.addRegister(family, FNBeginReadArchive, DoBeginRead, 0xFF42);
    table.addRegister(family, FNReadArchiveItem, DoReadItem, 0xFF43);
    table.addRegister(family, FNSaveArchive, DoSave, 0xFF44);
}
