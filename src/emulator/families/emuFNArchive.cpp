// The fiscal storage's archive: finding a document by number with the fields of its type, the
// document as text (shown or printed), one tag of a registration document, and a receipt's QR
// code text.
#include "common/numbers/Hex.h"
#include "emulator/EmuCall.h"
#include "emulator/EmuMethods.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuPaper.h"

using enum TFendrixMember;

namespace {

TEmuFNState& State(TEmuCall& call) { return call.device().state<TEmuFNState>(); }

// The heading printed above a document, chosen by its find code. Any code not listed gets the
// generic fiscal-document heading.
QString TypeTitle(int type)
{
    switch (type) {
    case EmuFN::FindRegistration: return QStringLiteral("ОТЧЕТ О РЕГИСТРАЦИИ");
    case EmuFN::FindOpenSession: return QStringLiteral("ОТЧЕТ ОБ ОТКРЫТИИ СМЕНЫ");
    case EmuFN::FindReceipt: return QStringLiteral("КАССОВЫЙ ЧЕК");
    case EmuFN::FindStrictForm: return QStringLiteral("БСО");
    case EmuFN::FindCloseSession: return QStringLiteral("ОТЧЕТ О ЗАКРЫТИИ СМЕНЫ");
    case EmuFN::FindCloseFiscalMode: return QStringLiteral("ОТЧЕТ О ЗАКРЫТИИ ФН");
    case EmuFN::FindOperatorConfirmation: return QStringLiteral("ПОДТВЕРЖДЕНИЕ ОПЕРАТОРА");
    case EmuFN::FindReregistration: return QStringLiteral("ОТЧЕТ ОБ ИЗМ. ПАРАМЕТРОВ РЕГИСТРАЦИИ");
    case EmuFN::FindCalculationReport: return QStringLiteral("ОТЧЕТ О ТЕКУЩЕМ СОСТОЯНИИ РАСЧЕТОВ");
    case EmuFN::FindCorrectionReceipt: return QStringLiteral("КАССОВЫЙ ЧЕК КОРРЕКЦИИ");
    case EmuFN::FindCorrectionStrictForm: return QStringLiteral("БСО КОРРЕКЦИИ");
    default: return QStringLiteral("ФИСКАЛЬНЫЙ ДОКУМЕНТ");
    }
}

// The lines of a document: its title, its fields (an item's own fields indented below it) and
// the tags sent to it, each with its tag number in brackets when asked for, and the fiscal sign.
QStringList DocumentLines(const TEmuFNDocument& doc, bool tagNumbers)
{
    // For example, tag 1037 with name N and text T gives "[1037] N: T" with tag numbers and "N: T"
    // without.
    auto line = [tagNumbers](int tag, const QString& name, const QString& text) {
        return (tagNumbers ? QStringLiteral("[%1] ").arg(tag) : QString()) + name + QStringLiteral(": ") + text;
    };
    QStringList lines {TypeTitle(doc.type)};
    for (const TEmuFNField& field : EmuFN::DocumentFields(doc)) {
        lines << line(field.tag, field.name, field.text);
        for (const TEmuFNField& child : field.children)
            lines << QStringLiteral("  ") + line(child.tag, child.name, child.text);
    }
    // The tags sent while the document was open follow its fields under one common label. The
    // fiscal sign is always the last line, under 1077.
    for (const TEmuFNTag& tag : doc.tags)
        lines << line(tag.number, QStringLiteral("ТЕГ"), EmuFN::TagText(tag));
    lines << line(1077, QStringLiteral("ФП"), QString::number(doc.fiscalSign));
    return lines;
}

// The document that a text request names: by DocumentNumber, or the registration document of
// RegistrationNumber.
TEmuFNFound RequestedDocument(TEmuCall& call)
{
    // RequestDocumentType 1 selects a registration by its index; any other value selects a
    // document by number. The number goes into the call's input bytes, one byte wide for an index
    // and four for a document number.
    if (call.inInt(RequestDocumentType) == 1) {
        const int number = call.inInt(RegistrationNumber);
        call.inputInt(quint32(number), 1);
        return EmuFN::Registration(call.device(), number);
    }
    const int number = call.inInt(DocumentNumber);
    call.inputInt(quint32(number), 4);
    return EmuFN::Document(call.device(), number);
}

int DoFindDocument(TEmuCall& call)
{
    const int number = call.inInt(DocumentNumber);
    call.inputInt(quint32(number), 4);
    const TEmuFNFound doc = EmuFN::Document(call.device(), number);
    if (!doc)
        return doc.refuse(call);
    call.out(DocumentType, doc->type);
    call.out(OFDTicketReceived, doc->ticket);
    EmuFN::OutDocumentStamp(call, *doc);
    const TEmuFNRegistration& r = doc->registration;
    // A registration document gives all its registration data. The fiscal-mode closing report
    // gives only the INN and registration number it keeps.
    if (doc->isRegistration) {
        EmuFN::OutRegistration(call, r);
    } else if (doc->type == EmuFN::FindCloseFiscalMode) {
        call.out(INN, r.inn);
        call.out(KKTRegistrationNumber, r.rnm);
    }
    if (doc->type == EmuFN::FindOpenSession || doc->type == EmuFN::FindCloseSession || EmuFN::IsReceipt(doc->type))
        call.out(SessionNumber, doc->sessionNumber);
    if (EmuFN::IsReceipt(doc->type)) {
        call.out(OperationType, doc->operationType);
        call.out(Summ1, QVariant::fromValue(doc->sum));
    }
    if (doc->type == EmuFN::FindCalculationReport) {
        call.out(DocumentCount, doc->unconfirmedCount);
        const QDateTime first = doc->firstUnconfirmed;
        const QDateTime zero = FendrixZeroDateTime();
        // The first unconfirmed moment is split as the driver expects: Date2 carries the date at
        // midnight, Time2 the time on the zero date. With none, both are the zero value.
        call.out(Date2, first.isValid() ? QDateTime(first.date(), QTime(0, 0)) : zero);
        call.out(Time2, first.isValid() ? QDateTime(zero.date(), first.time()) : zero);
    }
    // The answer is the type in one byte, the ticket as 1 or 0 in one byte, then at most the first
    // 32 bytes of the TLV (fewer when it is shorter).
    call.answer(IntToBin(doc->type, 1) + IntToBin(doc->ticket ? 1 : 0, 1) + doc->tlv.left(32));
    return EmuCode::Ok;
}

int DoGetDocumentAsString(TEmuCall& call)
{
    const TEmuFNFound doc = RequestedDocument(call);
    if (!doc)
        return doc.refuse(call);
    call.out(StringForPrinting, DocumentLines(*doc, call.inBool(ShowTagNumber)).join(QStringLiteral("\r\n")));
    return EmuCode::Ok;
}

int DoPrintDocument(TEmuCall& call)
{
    TEmuDevice& device = call.device();
    const TEmuFNFound doc = RequestedDocument(call);
    if (!doc)
        return doc.refuse(call);
    // Paper is checked only after the document is found, so a missing document is refused first. A
    // nonzero paper code refuses the print and nothing is printed or output.
    if (const int paper = EmuPaper::CheckPaper(device))
        return paper;
    const QStringList lines = DocumentLines(*doc, call.inBool(ShowTagNumber));
    EmuPaper::PrintDocument(device, EmuPaper::Stations(call), lines);
    call.out(StringForPrinting, lines.join(QStringLiteral("\r\n")));
    return EmuCode::Ok;
}

int DoRequestRegistrationTLV(TEmuCall& call)
{
    const int number = call.inInt(RegistrationNumber);
    const int tag = call.inInt(TagNumber);
    call.inputInt(quint32(number), 1);
    call.inputInt(quint32(tag), 2);
    const TEmuFNFound doc = EmuFN::Registration(call.device(), number);
    if (!doc)
        return doc.refuse(call);
    // Walks the document's top-level TLV for the tag.
    const QByteArray& tlv = doc->tlv;
    // Each entry is a four-byte header (tag and length, two bytes each) followed by its value. The
    // walk steps over whole entries, for example at + 16 after a length of 12, so only top-level
    // tags match and an item's inner tags do not. It stops when fewer than four bytes remain; a
    // tag that never matches gives FNNoData.
    for (qsizetype at = 0; at + 4 <= tlv.size();) {
        const int found = int(BinToInt(tlv, int(at) + 1, 2));
        const int length = int(BinToInt(tlv, int(at) + 3, 2));
        if (found == tag) {
            // The reply carries the header and the value together, clipped to the bytes that are
            // there.
            const QByteArray item = tlv.mid(at, 4 + length);
            call.out(TLVData, item);
            call.answer(item);
            return EmuCode::Ok;
        }
        at += 4 + length;
    }
    return EmuCode::FNNoData;
}

int DoReadFiscalBarcode(TEmuCall& call)
{
    const TEmuFNState& s = State(call);
    const int number = call.inInt(DocumentNumber);
    call.inputInt(quint32(number), 4);
    const TEmuFNFound doc = EmuFN::Document(call.device(), number);
    if (!doc)
        return doc.refuse(call);
    // Only receipts and strict forms, with or without correction, have this code text; any other
    // document is FNBadParameter.
    if (!EmuFN::IsReceipt(doc->type))
        return EmuCode::FNBadParameter;
    // The raw amount divided by 100 is taken as kopecks. For example, a raw 1234500 gives 12345
    // kopecks, written s=123.45, with the kopecks padded to two digits. The time is written to the
    // minute, without seconds.
    const qint64 kopecks = doc->sum.raw() / 100;
    const QString text = QStringLiteral("t=%1&s=%2.%3&fn=%4&i=%5&fp=%6&n=%7")
                             .arg(doc->dateTime.toString(QStringLiteral("yyyyMMddTHHmm")))
                             .arg(kopecks / 100)
                             .arg(kopecks % 100, 2, 10, QLatin1Char('0'))
                             .arg(s.serial)
                             .arg(doc->number)
                             .arg(doc->fiscalSign)
                             .arg(doc->operationType);
    call.out(BarCode, text);
    return EmuCode::Ok;
}

} // namespace

// The same lines as printed, without tag numbers.
QStringList EmuFN::DocumentText(const TEmuFNDocument& document) { return DocumentLines(document, false); }

void RegisterEmuFNArchive(TEmuMethodTable& table)
{
    constexpr const char* family = "fn";
    // Each handler is registered under the "fn" family with its command code.
    table.addRegister(family, FNFindDocument, DoFindDocument, 0xFF0E);
    table.addRegister(family, FNGetDocumentAsString, DoGetDocumentAsString, 0xFF0F);
    table.addRegister(family, FNPrintDocument, DoPrintDocument, 0xFF10);
    table.addRegister(family, FNRequestRegistrationTLV, DoRequestRegistrationTLV, 0xFF11);
    table.addRegister(family, FNReadFiscalBarcode, DoReadFiscalBarcode, 0xFF12);
}
