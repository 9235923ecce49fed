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
    const TEmuFNDocument* doc = EmuFN::FindDocument(call.device().state<TEmuFNState>(), call.inInt(DocumentNumber));
    if (!doc)
        return EmuCode::FNNoData;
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
    const int session = call.inInt(SessionNumber);
    auto& cursor = call.object().state<TEmuReceiptDBCursor>();
    cursor.documents.clear();
    cursor.next = 0;
    for (const TEmuFNDocument& doc : call.device().state<TEmuFNState>().archive)
        if (doc.sessionNumber == session && session > 0)
            cursor.documents << doc.number;
    return EmuCode::Ok;
}

int NextDocument(TEmuCall& call, bool print)
{
    auto& cursor = call.object().state<TEmuReceiptDBCursor>();
    const TEmuFNDocument* doc = nullptr;
    while (!doc && cursor.next < cursor.documents.size())
        doc = EmuFN::FindDocument(call.device().state<TEmuFNState>(), cursor.documents[cursor.next++]);
    if (!doc)
        return EmuCode::EndOfWalk;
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
    case 1: return 1;   // sale: income
    case 2: return 3;   // sale return: income return
    case 3: return 2;   // buy: outcome
    case 4: return 4;   // buy return: outcome return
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
