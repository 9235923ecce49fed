// The receipt database family: DBFindDocument and DBPrintDocument by document number, and the
// session walk DBQueryDocumentsInSession, DBGetNextDocument and DBPrintNextDocument, ending with
// -41. The database holds what the fiscal storage's archive holds: the documents the register
// made, with their text.
#include "emulator/families/emuReceiptDB.h"

#include "common/numbers/Hex.h"
#include "emulator/EmuCall.h"
#include "emulator/EmuMethods.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuPaper.h"

using enum TFendrixMember;

namespace {

// The database of the register's fiscal storage: an empty serial means the connected one, any
// other serial must be it (the emulated driver keeps no other database).
int CheckDatabase(TEmuCall& call)
{
    const QString serial = call.inString(SerialNumber).trimmed();
    if (!serial.isEmpty() && serial != call.device().state<TEmuFNState>().serial)
        return EmuCode::BadArgument;
    return EmuCode::Ok;
}

void OutDocument(TEmuCall& call, const TEmuFNDocument& doc)
{
    EmuFN::OutDocumentStamp(call, doc);
    call.out(SessionNumber, doc.sessionNumber);
    call.out(Summ1, QVariant::fromValue(EmuFN::IsReceipt(doc.type) ? doc.sum : Currency()));
    call.out(DBDocType, EmuReceiptDB::DocType(doc.type, doc.operationType));
    call.out(StringForPrinting, EmuFN::DocumentText(doc).join(QStringLiteral("\r\n")));
}

int PrintText(TEmuCall& call, const TEmuFNDocument& doc)
{
    if (const int paper = EmuPaper::CheckPaper(call.device()))
        return paper;
    EmuPaper::PrintDocument(call.device(), EmuPaper::Stations(call), EmuFN::DocumentText(doc));
    return EmuCode::Ok;
}

int FindDocument(TEmuCall& call, bool print)
{
    if (const int code = CheckDatabase(call))
        return code;
    const TEmuFNFound doc = EmuFN::Document(call.device(), call.inInt(DocumentNumber));
    if (!doc)
        return doc.refuse(call);
    if (print)
        if (const int code = PrintText(call, *doc))
            return code;
    OutDocument(call, *doc);
    return EmuCode::Ok;
}

int DoDBFindDocument(TEmuCall& call) { return FindDocument(call, false); }
int DoDBPrintDocument(TEmuCall& call) { return FindDocument(call, true); }

int DoDBQueryDocumentsInSession(TEmuCall& call)
{
    if (const int code = CheckDatabase(call))
        return code;
    // The walk covers the documents there are now, found one at a time as it goes.
    auto& cursor = call.object().state<TEmuReceiptDBCursor>();
    cursor.session = call.inInt(SessionNumber);
    cursor.next = 1;
    cursor.last = cursor.session > 0 ? EmuFN::DocumentCount(call.device()) : 0;
    return EmuCode::Ok;
}

int NextDocument(TEmuCall& call, bool print)
{
    auto& cursor = call.object().state<TEmuReceiptDBCursor>();
    if (cursor.next > cursor.last)
        return EmuCode::EndOfWalk;
    const TEmuFNFound doc = EmuFN::NextInSession(call.device(), cursor.session, cursor.next, cursor.last);
    if (!doc && doc.code() == EmuCode::FNNoData) {
        cursor.next = cursor.last + 1;
        return EmuCode::EndOfWalk;
    }
    if (!doc)
        return doc.refuse(call);
    cursor.next = doc->number + 1;
    if (print)
        if (const int code = PrintText(call, *doc))
            return code;
    OutDocument(call, *doc);
    return EmuCode::Ok;
}

int DoDBGetNextDocument(TEmuCall& call) { return NextDocument(call, false); }
int DoDBPrintNextDocument(TEmuCall& call) { return NextDocument(call, true); }

} // namespace

namespace EmuReceiptDB {

int DocType(int findCode, int operationType)
{
    if (findCode != EmuFN::FindReceipt)
        return 5;
    switch (operationType) {
    case 1: return 1; // sale: income
    case 2: return 3; // sale return: income return
    case 3: return 2; // buy: outcome
    case 4: return 4; // buy return: outcome return
    default: return 5;
    }
}

} // namespace EmuReceiptDB

void RegisterEmuReceiptDB(TEmuMethodTable& table)
{
    constexpr const char* family = "receipt database";
    // Answered by the driver from its database; printing goes to the register.
    table.addRegister(family, DBFindDocument, DoDBFindDocument, 0);
    table.addRegister(family, DBPrintDocument, DoDBPrintDocument, 0);
    table.addRegister(family, DBQueryDocumentsInSession, DoDBQueryDocumentsInSession, 0);
    table.addRegister(family, DBGetNextDocument, DoDBGetNextDocument, 0);
    table.addRegister(family, DBPrintNextDocument, DoDBPrintNextDocument, 0);
}
