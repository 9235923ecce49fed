/*
 * Emulates a cash register's fiscal storage: an archive of numbered fiscal documents, each encoded
 * as TLV and stamped with a fiscal sign made from its CRC-32 and the world's seed. When the device
 * has a store, each document is one row in it; without one, documents stay in the state's unkept
 * list. Append numbers, encodes, checks and keeps a document, then moves lastDocument, unconfirmed
 * and lastCache; Read serves the last document from that cache or decodes and verifies a row,
 * reporting damage when it does not fit. The handlers registered at the end drive a registration:
 * begin picks the report type, send tag gathers tags, and building the report appends the document
 * and puts the storage in fiscal mode. SaveFN and LoadFN keep only the counters and the session,
 * and a load succeeds only while those counters agree with the rows.
 */
#include "emuFN.h"

#include "common/numbers/Hex.h"
#include "driver/FiscalTable.h"
#include "emulator/EmuCall.h"
#include "emulator/EmuMethods.h"
#include "emulator/EmuRecordFields.h"
#include "emulator/EmuStore.h"
#include "emulator/EmuWorld.h"
#include "emulator/families/emuDateTime.h"
#include "emulator/families/emuFNRows.h"
#include "emulator/families/emuModelParams.h"
#include "emulator/families/emuPaper.h"
#include "emulator/families/emuReceipts.h"
#include "emulator/families/emuTables.h"
#include "emulator/families/emuTags.h"

#include <QStringEncoder>

#include <zlib.h>

using enum TFendrixMember;

namespace {

// The fiscal table (FiscalTable) at its physical number.
int FSTable(TEmuDevice& device) { return EmuModelParams::IntValue(device, ModelParam::FSTableNumber); }

// Reads the integer in row 1 of the fiscal table, or 0 when the model names no such table (its
// number is 0 or less).
qint64 FSField(TEmuDevice& device, int field)
{
    const int table = FSTable(device);
    return table > 0 ? EmuTables::FieldInt(device, table, 1, field) : 0;
}

// Like FSField but for text; an empty string when the model has no fiscal table.
QString FSText(TEmuDevice& device, int field)
{
    const int table = FSTable(device);
    return table > 0 ? EmuTables::FieldText(device, table, 1, field) : QString();
}

// TLV: a 2-byte tag and a 2-byte length, least significant byte first.
void AppendTlvHead(QByteArray& tlv, int tag, qsizetype length)
{
    // Example: tag 1059 (0x0423) with length 300 (0x012C) gives the bytes 23 04 2C 01. Only the
    // low 16 bits of the length fit, which is why Append refuses a TLV longer than 0xFFFF bytes.
    const char head[4] = {char(tag & 0xFF), char((tag >> 8) & 0xFF), char(length & 0xFF), char((length >> 8) & 0xFF)};
    tlv.append(head, 4);
}

void AppendTlv(QByteArray& tlv, int tag, const QByteArray& value)
{
    AppendTlvHead(tlv, tag, value.size());
    tlv += value;
}

QByteArray Cp866(const QString& text)
{
    // Made once per thread (finding the code page by its name costs more than encoding a
    // line), its state cleared for each text.
    thread_local QStringEncoder encoder("IBM866");
    encoder.resetState();
    return encoder.encode(text);
}

// Declared ahead because BuildTlv and EmuFN::DocumentFields use them before their bodies appear
// further down.
QList<TEmuFNField> Fields(const TEmuFNDocument& doc);
template <typename Field, typename Item> void EachField(const TEmuFNDocument& doc, Field&& add, Item&& item);
template <typename Field> void EachItemField(const TEmuFNItem& item, Field&& add);

// The document's TLV, written as its fields are met (an item's length set once its fields are in).
QByteArray BuildTlv(const TEmuFNDocument& doc)
{
    QByteArray tlv;
    tlv.reserve(1024);
    // Only the tag and bytes reach the TLV: the name and the text maker are ignored, so no display
    // text is ever built here.
    const auto put = [&tlv](int tag, const char*, const QByteArray& value, const auto&) { AppendTlv(tlv, tag, value); };
    EachField(doc, put, [&](const TEmuFNItem& item) {
        // The item's 1059 head goes in with length 0 and is patched once its fields are written.
        // Example: if the item's fields take 40 bytes, the size goes from at to at + 44, so length
        // = 44 - 4 = 40 and the head's bytes become 28 00.
        const qsizetype at = tlv.size();
        AppendTlvHead(tlv, 1059, 0);
        EachItemField(item, put);
        const qsizetype length = tlv.size() - at - 4;
        tlv[at + 2] = char(length & 0xFF);
        tlv[at + 3] = char((length >> 8) & 0xFF);
    });
    // The tags gathered for the whole document come after all its own fields and items.
    for (const TEmuFNTag& tag : doc.tags)
        AppendTlv(tlv, tag.number, EmuFN::TagBytes(tag));
    return tlv;
}

// An amount as a VLN: its kopecks, least significant byte first, in as few bytes as it needs.
QByteArray Vln(Currency amount)
{
    // The sign is dropped and any part below a kopeck is cut off. Example: 123.45 gives 12345
    // kopecks = 0x3039, so the bytes are 39 30. The do-while makes zero one byte, 00, rather than
    // none.
    quint64 kopecks = quint64(std::abs(amount.raw() / 100));
    QByteArray bytes;
    do {
        bytes += char(kopecks & 0xFF);
        kopecks >>= 8;
    } while (kopecks != 0);
    return bytes;
}

QString AmountText(Currency amount)
{
    // Example: -12.05 gives kopecks -1205, printed as "-" then 12, then 5 padded to "05", so
    // "-12.05". The sign is taken apart because the integer division and modulo each work on the
    // absolute value.
    const qint64 kopecks = amount.raw() / 100;
    return QStringLiteral("%1%2.%3")
        .arg(kopecks < 0 ? QStringLiteral("-") : QString())
        .arg(std::abs(kopecks) / 100)
        .arg(std::abs(kopecks) % 100, 2, 10, QLatin1Char('0'));
}

// An item's own fields, then the tags sent to it, each given to `add(tag, name, value, text)`
// (`text` makes the value's text as a document's text shows it, when asked).
template <typename Field> void EachItemField(const TEmuFNItem& item, Field&& add)
{
    // The order here is the order of the fields in the TLV and in the fields list, so it fixes
    // both the fiscal sign and what is shown.
    add(1030, "НАИМЕНОВАНИЕ", Cp866(item.name), [&] { return item.name; });
    add(1079, "ЦЕНА", Vln(item.price), [&] { return AmountText(item.price); });
    add(1023, "КОЛ-ВО", EmuTags::FvlnBytes(item.quantity), [&] { return QString::number(item.quantity, 'f', 3); });
    add(1043, "СТОИМОСТЬ", Vln(item.sum), [&] { return AmountText(item.sum); });
    add(1199, "СТАВКА НДС", IntToBin(item.tax, 1), [&] { return QString::number(item.tax); });
    add(1214, "ПРИЗН. СПОСОБА РАСЧ.", IntToBin(item.paymentTypeSign, 1),
        [&] { return QString::number(item.paymentTypeSign); });
    add(1212, "ПРИЗН. ПРЕДМЕТА РАСЧ.", IntToBin(item.paymentItemSign, 1),
        [&] { return QString::number(item.paymentItemSign); });
    for (const TEmuFNTag& tag : item.tags)
        add(tag.number, "ТЕГ", EmuFN::TagBytes(tag), [&] { return EmuFN::TagText(tag); });
}

// An item as a composite field: its own fields with their names and texts, below it.
TEmuFNField ItemField(const TEmuFNItem& item)
{
    QList<TEmuFNField> children;
    QByteArray value;
    // The same bytes BuildTlv writes inside an item's 1059 head are gathered into value, while
    // each field also becomes a child with its name and text.
    EachItemField(item, [&](int tag, const char* name, QByteArray bytes, const auto& text) {
        AppendTlv(value, tag, bytes);
        children.append({tag, QString::fromUtf8(name), std::move(bytes), text(), {}});
    });
    return {1059, QStringLiteral("ПРЕДМЕТ РАСЧЕТА"), value, item.name, children};
}

QString DateTimeText(const QDateTime& value) { return value.toString(QStringLiteral("dd.MM.yyyy HH:mm")); }

// The fiscal sign: the CRC-32 of the document's TLV bytes mixed with the world's seed.
quint32 FiscalSignOf(const QByteArray& tlv)
{
    // zlib's crc32 starts from 0 over the whole TLV, and the product with the seed wraps at 32
    // bits. The same document thus gets a different sign in a world with another seed, and
    // FromRow, which recomputes it, then takes such rows as damaged.
    const quint32 crc = quint32(crc32(0L, reinterpret_cast<const Bytef*>(tlv.constData()), uInt(tlv.size())));
    return crc ^ (EmuWorld().seed() * 2654435761u);
}

bool InFiscalMode(const TEmuFNState& s) { return s.phase == TEmuFNPhase::Fiscalised; }

} // namespace

// ---- The archive ------------------------------------------------------------------------------

namespace EmuFNRows {

// Null when the device has no store; callers check it, except ReadFailed, which is reached only
// after the store has answered.
TEmuStore* StoreOf(const TEmuFNState& s) { return s.device->store().get(); }
const QString& KeyOf(const TEmuFNState& s) { return s.device->storeKey(); }

// A row that cannot be taken for its document: damage of the register's memory, reported.
TEmuFNFound Damaged(const TEmuFNState& s, int number, const char* why)
{
    // The damage is told to the store when there is one; the caller gets an FNFailure with the
    // document's number either way.
    if (TEmuStore* store = StoreOf(s))
        store->documentDamaged(KeyOf(s), number, QString::fromLatin1(why));
    return TEmuFNFound::failed(QStringLiteral("Память ККТ повреждена: фискальный документ %1 не читается").arg(number));
}

// The store's damaged flag decides the text: a known damaged memory reads like any other damage,
// anything else carries the store's own error text.
TEmuFNFound ReadFailed(const TEmuFNState& s, int number)
{
    // A row that failed its check: told as any other damage of the memory.
    if (StoreOf(s)->damaged())
        return TEmuFNFound::failed(
            QStringLiteral("Память ККТ повреждена: фискальный документ %1 не читается").arg(number));
    return TEmuFNFound::failed(QStringLiteral("Не удалось прочитать фискальный документ %1 из памяти ККТ: %2")
                                   .arg(number)
                                   .arg(StoreOf(s)->error()));
}

TEmuFNFound FromRow(const TEmuFNState& s, int number, const TEmuStore::TDocumentRow& row)
{
    TEmuFNDocument doc;
    // Decoding also applies DocumentInRange, so a row with values no maker produces is damage too,
    // not only a truncated one.
    if (!EmuDecodeDocument(row.data, doc))
        return Damaged(s, number, "the row is no whole document");
    // Both the row's number and the number inside the decoded document must match the one asked
    // for, so a row saved under the wrong number is caught.
    if (row.number != number || doc.number != number)
        return Damaged(s, number, "the document's number is not its row's");
    // The sign is recomputed from the stored TLV; any change to the TLV bytes or a different world
    // seed makes them disagree.
    if (doc.fiscalSign != FiscalSignOf(doc.tlv))
        return Damaged(s, number, "the fiscal sign is not its document's");
    // The ticket is kept beside the row's data rather than in it, because it changes after the
    // document is made.
    doc.ticket = row.ticket;
    return doc;
}

// The document of that number: from the cache when it is the last one, else its row.
TEmuFNFound Read(TEmuFNState& s, int number)
{
    // Numbers below 1 or after the last document give FNNoData, which callers such as
    // RegistrationOf tell apart from damage.
    if (number < 1 || number > s.lastDocument)
        return TEmuFNFound::missing();
    // The cache holds only the last document; Append fills it, and Confirm and LoadFN clear it
    // because tickets or the whole archive may change.
    if (s.lastCache && s.lastCache->number == number)
        return *s.lastCache;
    TEmuStore* store = StoreOf(s);
    if (!store)
        return s.unkept.value(number - 1);
    TEmuStore::TDocumentRow row;
    switch (store->document(KeyOf(s), number, row)) {
    case TEmuStore::TRead::Failed: return ReadFailed(s, number);
    // A row missing at a number within the archive means lost memory, not an absent document.
    case TEmuStore::TRead::Missing: return Damaged(s, number, "its row is missing");
    case TEmuStore::TRead::Found: break;
    }
    TEmuFNFound found = FromRow(s, number, row);
    // Only the last document is cached, since it is the one read most and the only one Append just
    // wrote.
    if (found && number == s.lastDocument)
        s.lastCache = *found;
    return found;
}

// Appends a document: the next number, its TLV and fiscal sign; one row more in the store.
TEmuFNFound Append(TEmuFNState& s, TEmuFNDocument doc)
{
    // Numbers run without gaps from 1, one more than the last document kept.
    doc.number = s.lastDocument + 1;
    doc.tlv = BuildTlv(doc);
    // A document's length is two bytes wherever it is sent: the tags a document gathered may
    // not make it longer.
    if (doc.tlv.size() > 0xFFFF)
        return TEmuFNFound::refused(EmuCode::FNBadParameter,
            QStringLiteral("Фискальный документ %1 не сформирован: он длиннее 65535 байт").arg(doc.number));
    doc.fiscalSign = FiscalSignOf(doc.tlv);
    // Nothing is kept that would not be read back: the makers refuse values out of range first.
    const QByteArray bytes = EmuEncodeDocument(doc);
    // Encoding and decoding back run the same range checks as reading a row does, so a document
    // that could never be read is neither stored nor counted.
    if (TEmuFNDocument readBack; !EmuDecodeDocument(bytes, readBack))
        return TEmuFNFound::failed(
            QStringLiteral("Фискальный документ %1 не сформирован: его значения вне допустимых пределов")
                .arg(doc.number));
    if (TEmuStore* store = StoreOf(s)) {
        // The row carries the session number and ticket beside the encoded bytes; on a failure
        // nothing below runs, so lastDocument and unconfirmed stay as they were.
        if (!store->addDocument(KeyOf(s), doc.number, doc.sessionNumber, doc.ticket, bytes))
            return TEmuFNFound::failed(QStringLiteral("Не удалось сохранить фискальный документ %1 в памяти ККТ: %2")
                                           .arg(doc.number)
                                           .arg(store->error()));
    } else {
        s.unkept.append(doc);
    }
    // Counters move only after the document is kept, so the archive and the counters stay in step
    // when keeping fails.
    s.lastDocument = doc.number;
    // unconfirmed counts documents still without a ticket; preset history and the first
    // registration may arrive with one already.
    if (!doc.ticket)
        ++s.unconfirmed;
    s.lastCache = doc;
    return doc;
}

TEmuFNFound RegistrationOf(TEmuFNState& s, int index)
{
    // index is 1-based into the list of registration document numbers, not a document number
    // itself.
    if (index < 1 || index > s.registrations.size())
        return TEmuFNFound::missing();
    const int number = s.registrations[index - 1];
    TEmuFNFound found = Read(s, number);
    // A registration number that leads to a receipt or session document means the record and the
    // rows disagree.
    if (found && !found->isRegistration)
        return Damaged(s, number, "a registration's number names another document");
    // FNNoData here means the saved registration number lies past lastDocument, which is also
    // damage rather than a plain absence.
    if (!found && found.code() == EmuCode::FNNoData)
        return Damaged(s, number, "a registration's number is outside the archive");
    return found;
}

// Gives the ticket to the documents that wait for one up to `upTo`, the first `count` of them.
bool Confirm(TEmuFNState& s, int upTo, int count)
{
    // Nothing to do when no ticket is asked for or none is waiting; this also spares the store a
    // call.
    if (count == 0 || s.unconfirmed == 0)
        return true;
    qint64 changed = 0;
    if (TEmuStore* store = StoreOf(s)) {
        // The store returns how many rows it changed, or a negative value on failure, in which
        // case the counters are left untouched.
        changed = store->confirmDocuments(KeyOf(s), upTo, count);
        if (changed < 0)
            return false;
    } else {
        // Walks in number order and stops past upTo or once count tickets are given. Example:
        // documents 4, 5 and 7 waiting, upTo 6, count 5: 4 and 5 get tickets, changed is 2, and 7
        // keeps waiting.
        for (TEmuFNDocument& doc : s.unkept) {
            if (doc.number > upTo || changed == count)
                break;
            if (!doc.ticket) {
                doc.ticket = true;
                ++changed;
            }
        }
    }
    // Clamped at 0 so a store reporting more changes than were counted cannot make the count
    // negative.
    s.unconfirmed = int(std::max<qint64>(0, s.unconfirmed - changed));
    // The cached last document may have just got its ticket, so the next Read must go to the row.
    s.lastCache.reset();
    return true;
}

} // namespace EmuFNRows

using namespace EmuFNRows;

namespace {

// The store holds the fiscal storage's record (not the mark of a register reset): it is read
// over the state being made, which must not make documents of its own.
bool RecordKept(TEmuDevice& device)
{
    // The codec is found by the state's type and its family name is the record's key; without a
    // codec this answers false. It dereferences the store, so it is called only when one exists.
    const TEmuStateCodec* codec = EmuStateCodecOf(std::type_index(typeid(TEmuFNState)));
    QByteArray data;
    quint64 version = 0;
    return codec && device.store()->record(device.storeKey(), QString::fromLatin1(codec->family), data, version)
        && !data.isEmpty();
}

// ---- Handlers ---------------------------------------------------------------------------------

// Why the fiscal storage cannot take a registration report of that type (0 registration, 1
// re-registration with a new FN, 2 re-registration), and the way out; empty when it can.
QString RegistrationRefusal(const TEmuFNState& s, int type)
{
    // Example: Fiscalised has life state 0x03, printed as "фаза 03h".
    const QString phase
        = QStringLiteral("фаза %1h")
              .arg(QString::number(EmuFN::LifeState(s.phase), 16).toUpper().rightJustified(2, QLatin1Char('0')));
    const bool fresh = s.phase == TEmuFNPhase::Fresh;
    // A closed storage refuses every type, so this check comes before the ones that depend on the
    // type.
    if (s.phase == TEmuFNPhase::Closed || s.phase == TEmuFNPhase::TransferDone)
        return QStringLiteral("фискальный режим ФН закрыт (%1); для регистрации установите новый ФН").arg(phase);
    if (type == 0 && InFiscalMode(s))
        return QStringLiteral("ФН уже зарегистрирован (%1); для регистрации новой ККТ верните ККТ к заводскому "
                              "состоянию в свойствах драйвера")
            .arg(phase);
    if (type == 0 && s.replaced)
        return QStringLiteral("ФН заменен после регистрации ККТ (%1); выполните перерегистрацию в связи с заменой ФН")
            .arg(phase);
    // Re-registration with a new FN also fits a fresh storage marked replaced, which is how a
    // replaced storage returns to fiscal mode.
    if (type == 1 && !InFiscalMode(s) && !(fresh && s.replaced))
        return QStringLiteral("ККТ не зарегистрирована (%1); сначала выполните регистрацию").arg(phase);
    if (type == 2 && !InFiscalMode(s))
        return QStringLiteral("ФН не зарегистрирован (%1); сначала выполните регистрацию%2")
            .arg(phase, s.replaced ? QStringLiteral(" или перерегистрацию в связи с заменой ФН") : QString());
    // The count of registrations left is checked last, only once the phase allows the report.
    if (s.registrationsLeft <= 0)
        return QStringLiteral("ресурс регистраций ФН исчерпан; для регистрации установите новый ФН");
    return {};
}

int DoBeginRegistrationReport(TEmuCall& call)
{
    TEmuFNState& s = call.device().state<TEmuFNState>();
    // The order of checks sets which code a caller sees: bad type first, then an open session,
    // then another open document, then the phase rules with their reason in the description.
    const int type = call.inInt(ReportTypeInt);
    call.inputInt(quint32(type), 1);
    if (type < 0 || type > 2)
        return EmuCode::FNBadParameter;
    if (s.sessionOpen)
        return EmuCode::SessionMustBeClosed;
    if (s.openDocument != 0)
        return EmuCode::FNWrongState;
    if (const QString why = RegistrationRefusal(s, type); !why.isEmpty()) {
        call.describe(QStringLiteral("%1: %2").arg(EmuErrorDescription(EmuCode::FNWrongState), why));
        return EmuCode::FNWrongState;
    }
    // Type 0 opens a registration, 1 a re-registration with a new FN, 2 a plain re-registration.
    s.openDocument = type == 0 ? EmuFN::DocRegistration
        : type == 1            ? EmuFN::DocReregistrationNewFN
                               : EmuFN::DocReregistration;
    s.openReportType = type;
    // Tags left from an earlier report are dropped so they do not end up in this one.
    s.openTags.clear();
    return EmuCode::Ok;
}

// Builds the open registration report: registration (FD type 1) or re-registration (11).
int BuildReport(TEmuCall& call, bool reregistration)
{
    TEmuDevice& device = call.device();
    TEmuFNState& s = device.state<TEmuFNState>();
    // Registration accepts types 0 and 1, re-registration types 1 and 2. Example: type 1 can be
    // built either way, while type 2 with the registration command gives FNWrongState.
    const bool fits = reregistration ? s.openReportType >= 1 : s.openReportType <= 1;
    if (s.openDocument == 0 || !fits)
        return EmuCode::FNWrongState;

    TEmuFNDocument doc;
    doc.type = reregistration ? EmuFN::FindReregistration : EmuFN::FindRegistration;
    doc.isRegistration = true;
    doc.tags = s.openTags;
    TEmuFNRegistration& r = doc.registration;
    r.reportType = s.openReportType;
    r.inn = call.inString(INN).trimmed();
    r.rnm = call.inString(KKTRegistrationNumber).trimmed();
    r.taxType = call.inInt(TaxType);
    r.workMode = call.inInt(WorkMode);
    // The extended work mode and the OFD INN come from the fiscal table rather than from the call.
    r.workModeEx = int(FSField(device, FiscalTable::WorkModeEx));
    r.innOFD = FSText(device, FiscalTable::OFDINN).trimmed();
    if (reregistration) {
        r.reasonCode = call.inInt(RegistrationReasonCode);
        r.reasonCodeEx = quint32(FSField(device, FiscalTable::ReasonCodesEx));
    }
    // The INN is padded with spaces to 12 bytes and the RNM to 20, giving fixed 32 bytes whatever
    // was typed.
    call.input(r.inn.toLatin1().leftJustified(12, ' ') + r.rnm.toLatin1().leftJustified(20, ' '));
    call.inputInt(quint32(r.taxType), 1);
    call.inputInt(quint32(r.workMode), 1);

    // The report is printed: without paper there is none.
    if (const int paper = EmuPaper::CheckPaper(device)) {
        // Without paper the open report is dropped with its tags, so the caller must begin a new
        // one.
        s.openDocument = 0;
        s.openTags.clear();
        return paper;
    }
    const TEmuFNFound made = EmuFN::MakeReport(call, doc,
        reregistration ? QStringLiteral("ОТЧЕТ ОБ ИЗМ. ПАРАМЕТРОВ РЕГИСТРАЦИИ")
                       : QStringLiteral("ОТЧЕТ О РЕГИСТРАЦИИ"));
    if (!made)
        return made.refuse(call);
    // The document's number is kept as a registration; the storage becomes fiscal, loses its
    // replaced mark and uses up one registration.
    s.registrations << made->number;
    s.openDocument = 0;
    s.openTags.clear();
    s.phase = TEmuFNPhase::Fiscalised;
    s.replaced = false;
    --s.registrationsLeft;
    const int table = FSTable(device);
    if (table > 0) {
        // The INN and RNM go back into the fiscal table, where later FSText reads find them.
        EmuTables::SetField(device, table, FiscalTable::Row, FiscalTable::INN, r.inn);
        EmuTables::SetField(device, table, FiscalTable::Row, FiscalTable::RNM, r.rnm);
    }
    // The family with model parameter CapTrevalt takes the format version to apply (10.29) at a
    // registration (into 10.4).
    const qint64 ffdToApply = EmuTables::FieldInt(device, 10, 1, 29);
    if (EmuModelParams::BoolValue(device, ModelParam::CapTrevalt) && ffdToApply > 0)
        EmuTables::SetField(device, 10, 1, 4, ffdToApply);
    call.out(DocumentNumber, made->number);
    // The int cast turns signs above 0x7FFFFFFF negative; the string form keeps the unsigned
    // value.
    call.out(FiscalSign, int(made->fiscalSign));
    call.out(FiscalSignAsString, QString::number(made->fiscalSign));
    // The answer is the document number then the fiscal sign, 4 bytes each.
    call.answer(IntToBin(qint64(made->number), 4) + IntToBin(made->fiscalSign, 4));
    return EmuCode::Ok;
}

int DoBuildRegistrationReport(TEmuCall& call) { return BuildReport(call, false); }
int DoBuildReregistrationReport(TEmuCall& call) { return BuildReport(call, true); }

int DoCancelDocument(TEmuCall& call)
{
    TEmuFNState& s = call.device().state<TEmuFNState>();
    // Drops any receipt in progress as well, and answers Ok even when nothing was open.
    EmuReceipts::Drop(call.device());
    s.openDocument = 0;
    s.openTags.clear();
    return EmuCode::Ok;
}

int DoSendTag(TEmuCall& call)
{
    TEmuFNState& s = call.device().state<TEmuFNState>();
    // Tags are taken only while a document is open; they wait in openTags until a report copies
    // them into its document.
    if (s.openDocument == 0)
        return EmuCode::FNWrongState;
    TEmuFNTag tag;
    // ReadTag answers a nonzero code when the tag cannot be read, and nothing is added then.
    if (const int code = EmuTags::ReadTag(call, tag))
        return code;
    call.inputInt(quint32(tag.number), 2);
    call.input(EmuFN::TagBytes(tag));
    s.openTags << tag;
    return EmuCode::Ok;
}

// Fills the results of one registration document.
int FillFiscalizationResult(TEmuCall& call, const TEmuFNFound& doc)
{
    // A failed lookup answers its own code and description (FNNoData for a registration that does
    // not exist).
    if (!doc)
        return doc.refuse(call);
    EmuFN::OutDocumentStamp(call, *doc);
    EmuFN::OutRegistration(call, doc->registration);
    call.answer(IntToBin(qint64(doc->number), 4) + IntToBin(doc->fiscalSign, 4));
    return EmuCode::Ok;
}

int DoGetFiscalizationResult(TEmuCall& call)
{
    return FillFiscalizationResult(call, EmuFN::LastRegistration(call.device()));
}

int DoGetFiscalizationResultByNumber(TEmuCall& call)
{
    const int number = call.inInt(RegistrationNumber);
    call.inputInt(quint32(number), 1);
    return FillFiscalizationResult(call, EmuFN::Registration(call.device(), number));
}

} // namespace

TEmuFNState::TEmuFNState(TEmuDevice& device)
    : phase(device.config().fnPhase), serial(device.config().fnSerial), device(&device)
{
    // The expiry is set 13 months from the device's current time before any early return, so it is
    // set for every new state.
    const QDateTime now = EmuFN::Now(device);
    expiry = now.date().addMonths(13);
    if (TEmuStore* store = device.store().get()) {
        // The kept record is read over this state: its documents are in the store already.
        if (RecordKept(device))
            return;
        // Documents without the record that counts them are no archive to start over (and a
        // memory that cannot be read makes none).
        switch (store->hasDocument(device.storeKey(), 1)) {
        case TEmuStore::TRead::Found:
            // Rows without a record to count them are reported as damage, and the state is left
            // empty rather than building a new archive over them.
            store->documentDamaged(
                device.storeKey(), 1, QStringLiteral("documents without the fiscal storage's record"));
            return;
        case TEmuStore::TRead::Failed: return;
        case TEmuStore::TRead::Missing: break;
        }
    }
    // A fiscalised storage starts with the registration that put it in fiscal mode, made
    // a month before now from the register's tables.
    if (phase != TEmuFNPhase::Fresh && device.config().preset != TEmuPreset::Legacy) {
        TEmuFNDocument doc;
        doc.type = EmuFN::FindRegistration;
        doc.isRegistration = true;
        doc.ticket = true;
        doc.dateTime = now.addDays(-30);
        doc.registration.inn = FSText(device, FiscalTable::INN).trimmed();
        doc.registration.rnm = FSText(device, FiscalTable::RNM).trimmed();
        doc.registration.innOFD = FSText(device, FiscalTable::OFDINN).trimmed();
        doc.registration.taxType = 1;
        doc.registration.workModeEx = int(FSField(device, FiscalTable::WorkModeEx));
        // When the first document cannot be kept, no registration is counted and no history
        // follows.
        if (!Append(*this, doc))
            return;
        registrations << lastDocument;
        --registrationsLeft;
        SeedSessions(device);
    }
}

QList<TEmuFNDocument> EmuFN::PresetHistory(TEmuDevice& device)
{
    // Two sessions of the last two days, each with a few receipts paid in cash derived from the
    // seed; the operator has confirmed all but the last three documents.
    const quint32 seed = EmuWorld().seed();
    // The history depends only on the seed and today's date, so each run in the same world on the
    // same day gives the same documents.
    const QDate today = EmuFN::Now(device).date();
    QList<TEmuFNDocument> docs;
    auto add = [&docs](const TEmuFNDocument& doc) { docs << doc; };
    for (int session = 1; session <= 2; ++session) {
        // Session 1 opens two days ago at 9:00, session 2 yesterday at 9:00; each closes at 18:00
        // that day.
        const QDateTime opened(today.addDays(session - 3), QTime(9, 0));
        TEmuFNDocument open;
        open.type = EmuFN::FindOpenSession;
        open.sessionNumber = session;
        open.dateTime = opened;
        add(open);
        // Between 2 and 4 receipts. Example with seed 5: session 1 has 2 + 6 % 3 = 2 receipts,
        // session 2 has 2 + 7 % 3 = 3.
        const int receipts = 2 + int((seed + quint32(session)) % 3);
        for (int i = 1; i <= receipts; ++i) {
            TEmuFNDocument receipt;
            receipt.type = EmuFN::FindReceipt;
            receipt.sessionNumber = session;
            receipt.receiptNumber = i;
            // Every third receipt has operation type 2, the others type 1.
            receipt.operationType = i % 3 == 0 ? 2 : 1;
            // Roubles fall between 100 and 999. Example with seed 5, session 1, receipt 1: 100 +
            // (185 + 11 + 7) % 900 = 303, and the kopecks are (5 + 1) % 100 = 6, so 303.06.
            const quint32 roubles = 100 + (seed * 37 + quint32(session) * 11 + quint32(i) * 7) % 900;
            receipt.sum
                = Currency::fromRaw(qint64(roubles) * Currency::Scale + qint64((seed + quint32(i)) % 100) * 100);
            receipt.cash = receipt.sum;
            // Receipts follow the opening at 15-minute steps: 9:15, 9:30 and so on.
            receipt.dateTime = opened.addSecs(i * 15 * 60);
            add(receipt);
        }
        TEmuFNDocument close;
        close.type = EmuFN::FindCloseSession;
        close.sessionNumber = session;
        close.dateTime = QDateTime(opened.date(), QTime(18, 0));
        add(close);
    }
    for (qsizetype i = 0; i < docs.size(); ++i)
        docs[i].ticket = i < docs.size() - 3;
    return docs;
}

void TEmuFNState::SeedSessions(TEmuDevice& device)
{
    for (const TEmuFNDocument& doc : EmuFN::PresetHistory(device)) {
        // The session number follows each appended document, so it ends at the last session; the
        // loop stops at the first document that cannot be kept.
        if (!Append(*this, doc))
            return;
        sessionNumber = doc.sessionNumber;
    }
}

TEmuFNFound TEmuFNFound::missing() { return TEmuFNFound(EmuCode::FNNoData, {}); }

TEmuFNFound TEmuFNFound::failed(QString why) { return TEmuFNFound(EmuCode::FNFailure, std::move(why)); }

TEmuFNFound TEmuFNFound::refused(int code, QString why) { return TEmuFNFound(code, std::move(why)); }

int TEmuFNFound::refuse(TEmuCall& call) const
{
    // The description is set only when there is one; missing() carries none, so the caller's
    // default text for FNNoData stands.
    if (!FDescription.isEmpty())
        call.describe(FDescription);
    return FCode;
}

namespace EmuFN {

QByteArray TagBytes(const TEmuFNTag& tag)
{
    // Types 0 to 2 become 1, 2 and 4 bytes, masked to fit: type 1 with 70000 gives 70000 & 0xFFFF
    // = 4464. Type 6 is Unix seconds in 4 bytes, type 7 CP866 text; any other type goes out as its
    // raw bytes.
    switch (tag.type) {
    case 0: return IntToBin(qint64(tag.value.toUInt() & 0xFF), 1);
    case 1: return IntToBin(qint64(tag.value.toUInt() & 0xFFFF), 2);
    case 2: return IntToBin(qint64(tag.value.toUInt()), 4);
    case 3: return EmuTags::VlnBytes(tag.value.toString());
    case 6: return IntToBin(qint64(tag.value.toDateTime().toSecsSinceEpoch()), 4);
    case 7: return Cp866(tag.value.toString());
    default: return tag.value.toByteArray();
    }
}

QString TagText(const TEmuFNTag& tag)
{
    // Types 8 and 9 hold bytes: composite tags are read by EmuTags, others are shown as hex.
    switch (tag.type) {
    case 6: return tag.value.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    case 8: return EmuTags::CompositeText(tag.value.toByteArray());
    case 9: return StrToHex(tag.value.toByteArray());
    default: return tag.value.toString();
    }
}

void OutDocumentStamp(TEmuCall& call, const TEmuFNDocument& document)
{
    // The date goes out at midnight and the time on FendrixZeroDateTime's date, each output
    // carrying only its own half.
    call.out(Date, QDateTime(document.dateTime.date(), QTime(0, 0)));
    call.out(Time, QDateTime(FendrixZeroDateTime().date(), document.dateTime.time()));
    call.out(DocumentNumber, document.number);
    call.out(FiscalSign, int(document.fiscalSign));
    call.out(FiscalSignAsString, QString::number(document.fiscalSign));
}

void OutRegistration(TEmuCall& call, const TEmuFNRegistration& registration)
{
    call.out(INN, registration.inn);
    call.out(KKTRegistrationNumber, registration.rnm);
    call.out(INNOFD, registration.innOFD);
    call.out(TaxType, registration.taxType);
    call.out(WorkMode, registration.workMode);
    call.out(WorkModeEx, registration.workModeEx);
    call.out(RegistrationReasonCode, registration.reasonCode);
    call.out(RegistrationReasonCodeEx, int(registration.reasonCodeEx));
}

bool IsReceipt(int findCode)
{
    return findCode == FindReceipt || findCode == FindStrictForm || findCode == FindCorrectionReceipt
        || findCode == FindCorrectionStrictForm;
}

QDateTime Now(TEmuDevice& device) { return EmuDateTime::Now(device); }

QList<TEmuFNField> DocumentFields(const TEmuFNDocument& doc) { return Fields(doc); }

} // namespace EmuFN

namespace {

// A document's fields with their names and texts.
QList<TEmuFNField> Fields(const TEmuFNDocument& doc)
{
    // Unlike BuildTlv, each item here is one composite field with its children, and the tags
    // gathered for the document are not listed.
    QList<TEmuFNField> fields;
    EachField(
        doc,
        [&](int tag, const char* name, QByteArray value, const auto& text) {
            fields.append({tag, QString::fromUtf8(name), std::move(value), text(), {}});
        },
        [&](const TEmuFNItem& item) { fields.append(ItemField(item)); });
    return fields;
}

// A document's fields in order, each given to `add(tag, name, value, text)` (`text` makes the
// value's text when asked), and each item to `item`.
template <typename Field, typename Item> void EachField(const TEmuFNDocument& doc, Field&& add, Item&& item)
{
    using namespace EmuFN;
    // Numbers default to 4 bytes; the one-byte fields are masked to 8 bits before they are
    // written.
    auto number = [&](int tag, const char* name, quint32 value, int size = 4) {
        add(tag, name, IntToBin(qint64(value), size), [&] { return QString::number(value); });
    };
    auto text
        = [&](int tag, const char* name, const QString& value) { add(tag, name, Cp866(value), [&] { return value; }); };
    auto time = [&](int tag, const char* name, const QDateTime& value) {
        add(tag, name, IntToBin(value.toSecsSinceEpoch(), 4), [&] { return DateTimeText(value); });
    };

    // The document number and its date and time come first in every document, whatever its type.
    number(1040, "ФД", quint32(doc.number));
    time(1012, "ДАТА, ВРЕМЯ", doc.dateTime);
    const TEmuFNRegistration& r = doc.registration;
    // Registration details go only into registration documents; the OFD INN only when known, the
    // reason codes only for a re-registration.
    if (doc.isRegistration) {
        text(1018, "ИНН ПОЛЬЗ.", r.inn);
        text(1037, "РН ККТ", r.rnm);
        number(1062, "СНО", quint32(r.taxType) & 0xFF, 1);
        if (!r.innOFD.isEmpty())
            text(1017, "ИНН ОФД", r.innOFD);
        if (doc.type == FindReregistration) {
            number(1101, "КОД ПРИЧИНЫ ПЕРЕРЕГ.", quint32(r.reasonCode) & 0xFF, 1);
            number(1205, "КОДЫ ПРИЧИН ИЗМЕН. СВЕДЕНИЙ", r.reasonCodeEx);
        }
    }
    switch (doc.type) {
    case FindOpenSession:
    // Opening and closing a session carry only the session's number beyond the common fields.
    case FindCloseSession: number(1038, "СМЕНА", quint32(doc.sessionNumber)); break;
    case FindCloseFiscalMode:
        text(1018, "ИНН ПОЛЬЗ.", r.inn);
        text(1037, "РН ККТ", r.rnm);
        break;
    case FindCalculationReport:
        number(1097, "НЕПЕРЕДАННЫХ ФД", quint32(doc.unconfirmedCount));
        if (doc.firstUnconfirmed.isValid())
            time(1098, "ФД НЕ ПЕРЕДАНЫ С", doc.firstUnconfirmed);
        break;
    default:
        // Receipt types (see IsReceipt) get their totals; the tax system, cash and electronic
        // payments appear only when nonzero, and the items follow all of them.
        if (IsReceipt(doc.type)) {
            number(1038, "СМЕНА", quint32(doc.sessionNumber));
            number(1042, "ЧЕК", quint32(doc.receiptNumber));
            number(1054, "ПРИЗН. РАСЧ.", quint32(doc.operationType) & 0xFF, 1);
            add(1020, "ИТОГ", Vln(doc.sum), [&] { return AmountText(doc.sum); });
            if (doc.taxSystem != 0)
                number(1055, "СНО", quint32(doc.taxSystem) & 0xFF, 1);
            if (doc.cash != Currency())
                add(1031, "НАЛИЧНЫМИ", Vln(doc.cash), [&] { return AmountText(doc.cash); });
            if (doc.electronic != Currency())
                add(1081, "БЕЗНАЛИЧНЫМИ", Vln(doc.electronic), [&] { return AmountText(doc.electronic); });
            for (const TEmuFNItem& it : doc.items)
                item(it);
        }
        break;
    }
}

} // namespace

namespace EmuFN {

int LifeState(TEmuFNPhase phase)
{
    // Each phase adds a bit: 01, 03, 07, 0F. A phase value outside the enum gives 0.
    switch (phase) {
    case TEmuFNPhase::Fresh: return 0x01;
    case TEmuFNPhase::Fiscalised: return 0x03;
    case TEmuFNPhase::Closed: return 0x07;
    case TEmuFNPhase::TransferDone: return 0x0F;
    }
    return 0;
}

TEmuFNFound AddDocument(TEmuDevice& device, TEmuFNDocument document)
{
    // The device is locked while the document is appended; a document without a valid date gets
    // the device's current time.
    TEmuDeviceLock lock(device.mutex());
    TEmuFNState& s = device.state<TEmuFNState>();
    if (!document.dateTime.isValid())
        document.dateTime = Now(device);
    return Append(s, std::move(document));
}

bool ArchiveAgrees(TEmuFNState& s)
{
    // The counters must be self-consistent first: no negatives, no more waiting than documents,
    // and registration numbers rising strictly within the archive.
    if (s.lastDocument < 0 || s.unconfirmed < 0 || s.unconfirmed > s.lastDocument)
        return false;
    int previous = 0;
    for (const int number : std::as_const(s.registrations)) {
        if (number <= previous || number > s.lastDocument)
            return false;
        previous = number;
    }
    TEmuStore* store = StoreOf(s);
    if (!store)
        return s.unkept.size() == s.lastDocument;
    // The rows end where the record says: the last one is there, the one after it is not.
    const QString& key = KeyOf(s);
    // Example: lastDocument 5 needs row 5 Found and row 6 Missing; a read failure fails either
    // check.
    if (s.lastDocument > 0 && store->hasDocument(key, s.lastDocument) != TEmuStore::TRead::Found)
        return false;
    if (store->hasDocument(key, qint64(s.lastDocument) + 1) != TEmuStore::TRead::Missing)
        return false;
    const qint64 first = store->firstUnconfirmed(key);
    // firstUnconfirmed answers 0 when nothing waits and a negative value on failure, so it must be
    // 0 exactly when unconfirmed is 0.
    return first >= 0 && (first == 0) == (s.unconfirmed == 0) && first <= s.lastDocument;
}

int OpenSession(TEmuDevice& device)
{
    TEmuDeviceLock lock(device.mutex());
    TEmuFNState& s = device.state<TEmuFNState>();
    if (s.sessionOpen)
        return EmuCode::SessionMustBeClosed;
    // The Legacy preset has no fiscal storage: its session opens with no phase check and no
    // document.
    const bool hasFN = device.config().preset != TEmuPreset::Legacy;
    if (hasFN && s.phase != TEmuFNPhase::Fiscalised)
        return EmuCode::FNWrongState;
    if (hasFN && s.openDocument != 0 && s.openDocument != DocOpenSession)
        return EmuCode::FNWrongState;
    // The session's document first: a session whose document was not kept is not open.
    if (hasFN) {
        TEmuFNDocument doc;
        doc.type = FindOpenSession;
        // The document carries the next number while the counters still hold the old one, so a
        // failure leaves the session closed and its number unchanged.
        doc.sessionNumber = s.sessionNumber + 1;
        if (!AddDocument(device, doc))
            return EmuCode::FNFailure;
    }
    s.sessionOpen = true;
    ++s.sessionNumber;
    s.receiptNumber = 0;
    s.sessionOpened = Now(device);
    s.openDocument = 0;
    return EmuCode::Ok;
}

} // namespace EmuFN

// ---- Saved fields (EmuRecordFields.h) ----

template <typename Io> void Fields(Io& io, TEmuFNRegistration& x)
{
    // The same io call reads and writes, so this order is the saved layout: reordering fields
    // changes what old saves decode to.
    io(x.reportType, x.inn, x.rnm, x.innOFD, x.taxType, x.workMode, x.workModeEx, x.reasonCode, x.reasonCodeEx);
}

// A document of the archive, one row each (EmuEncodeDocument); the operator's ticket, the only
// part of a document that changes after it is made, is kept beside the row's data.
template <typename Io> void Fields(Io& io, TEmuFNDocument& x)
{
    // The ticket is left out here; it is stored beside the row and set by FromRow after decoding.
    io(x.number, x.type, x.dateTime, x.fiscalSign, x.tags, x.tlv, x.isRegistration, x.registration, x.sessionNumber,
        x.receiptNumber, x.operationType, x.sum, x.cash, x.electronic, x.taxSystem, x.items, x.unconfirmedCount,
        x.firstUnconfirmed);
}

// The fiscal storage: its phase, session and open document (as every layout kept them), then of
// its archive the last document's number, the registrations' numbers and the count waiting for
// a ticket (the documents themselves are rows of their own).
template <typename Io> void FNSessionFields(Io& io, TEmuFNState& x)
{
    // Reading and writing share this order; LoadLayout1FirstForm reads these same fields from the
    // older layout before its own tail.
    io(x.phase, x.serial, x.replaced, x.registrationsLeft, x.expiry, x.sessionOpen, x.sessionNumber, x.receiptNumber,
        x.sessionOpened, x.resource5Year, x.resource30Day, x.markingFill, x.warningFlags, x.openDocument,
        x.openReportType, x.openTags);
}

template <typename Io> void FNFields(Io& io, TEmuFNState& x)
{
    FNSessionFields(io, x);
    // The archive's counters follow the session fields; the documents themselves stay in their
    // rows.
    io(x.lastDocument, x.registrations, x.unconfirmed);
}

// The values the fiscal storage's code relies on.
static bool FNInRange(const TEmuFNState& x)
{
    // Registrations left and made are held to 30 at most, and the open document must be one of the
    // codes the handlers set.
    static const QList<int> openDocuments = {0, EmuFN::DocRegistration, EmuFN::DocOpenSession, EmuFN::DocReceipt,
        EmuFN::DocCloseSession, EmuFN::DocCloseFiscalMode, EmuFN::DocReregistrationNewFN, EmuFN::DocReregistration,
        EmuFN::DocCalculationReport};
    return x.phase >= TEmuFNPhase::Fresh && x.phase <= TEmuFNPhase::TransferDone && x.registrationsLeft >= 0
        && x.registrationsLeft <= 30 && x.registrations.size() <= 30 && x.sessionNumber >= 0 && x.receiptNumber >= 0
        && x.markingFill >= -1 && x.markingFill <= 100 && openDocuments.contains(x.openDocument)
        && x.openReportType >= 0 && x.openReportType <= 2;
}

static void SaveFN(const TEmuFamilyState& state, TEmuStateWriter& out)
{
    TEmuFieldsOut io(out.data);
    // FNFields takes a non-const state because the same function also reads; writing only reads
    // the fields.
    FNFields(io, const_cast<TEmuFNState&>(static_cast<const TEmuFNState&>(state)));
}

// The record, then whether it agrees with the archive's rows.
static bool LoadFN(TEmuFamilyState& state, TEmuStateReader& in)
{
    auto& s = static_cast<TEmuFNState&>(state);
    TEmuFieldsIn io(in.data);
    FNFields(io, s);
    // A cache from before the load may name a document of another archive, so it is cleared before
    // any Read.
    s.lastCache.reset();
    // A record in range is refused too when its rows do not end at lastDocument or its waiting
    // count disagrees with them.
    return in.data.ok() && FNInRange(s) && EmuFN::ArchiveAgrees(s);
}

bool EmuFN::LoadLayout1FirstForm(QByteArrayView bytes, TEmuFNState& s, QList<bool>& tickets)
{
    // The older layout: the session fields, then registrations as 0-based positions, then the
    // document count and one ticket bit per document filling the rest of the bytes.
    TEmuBytesIn in(bytes, TEmuEncoding::DataStream);
    TEmuFieldsIn io(in);
    FNSessionFields(io, s);
    QList<qint64> positions;
    io.item(positions);
    // One bit per document, lowest first: the ticket came.
    const qint64 documents = in.i64();
    // The bitmap must take exactly the bytes left. Example: 10 documents need (10 + 7) / 8 = 2
    // bytes.
    if (!in.check(documents >= 0 && (documents + 7) / 8 == in.left()))
        return false;
    tickets.clear();
    int waiting = 0;
    for (qint64 n = 0; n < documents; ++n) {
        // Nothing is read in the loop, so bytes.size() - in.left() stays the bitmap's first byte.
        // Example: document index 9 is bit 1 of the second byte.
        const bool ticket = (quint8(bytes[bytes.size() - in.left() + n / 8]) >> (n % 8) & 1) != 0;
        tickets.append(ticket);
        waiting += ticket ? 0 : 1;
    }
    // Clamped for the cast, and the count above int's range is refused at the end anyway.
    s.lastDocument = int(qMin<qint64>(documents, std::numeric_limits<int>::max()));
    s.unconfirmed = waiting;
    s.registrations.clear();
    for (const qint64 position : std::as_const(positions)) {
        if (position < 0 || position >= documents)
            return false;
        // Positions count from 0 and document numbers from 1, and each must lie within the
        // documents counted.
        s.registrations.append(int(position + 1));
    }
    int previous = 0;
    for (const int number : std::as_const(s.registrations)) {
        if (number <= previous)
            return false;
        previous = number;
    }
    return in.ok() && documents <= std::numeric_limits<int>::max() && FNInRange(s);
}

bool EmuFN::AmountInRange(Currency amount, bool negative)
{
    // The limit in kopecks is scaled to Currency's raw units; negative values pass only when
    // negative is true, down to minus the same limit.
    const qint64 most = MaxKopecks * (Currency::Scale / 100);
    return amount.raw() <= most && amount.raw() >= (negative ? -most : 0);
}

bool EmuFN::ItemInRange(const TEmuFNItem& x)
{
    // An item's sum may be negative, its price may not, and its quantity must be above zero.
    return AmountInRange(x.price) && AmountInRange(x.sum, true) && x.quantity > 0 && x.tax >= 0 && x.tax <= 10
        && x.paymentTypeSign >= 0 && x.paymentTypeSign <= 7 && x.paymentItemSign >= 0 && x.paymentItemSign <= 255;
}

bool Valid(const TEmuFNItem& x) { return EmuFN::ItemInRange(x); }

// What a fiscal document read back must hold beyond its fields' types (its items are checked as
// they are read): the values its makers take and no other.
static bool DocumentInRange(const TEmuFNDocument& x)
{
    static const QList<int> types = {EmuFN::FindRegistration, EmuFN::FindOpenSession, EmuFN::FindReceipt,
        EmuFN::FindStrictForm, EmuFN::FindCloseSession, EmuFN::FindCloseFiscalMode, EmuFN::FindOperatorConfirmation,
        EmuFN::FindReregistration, EmuFN::FindCalculationReport, EmuFN::FindCorrectionReceipt,
        EmuFN::FindCorrectionStrictForm};
    // The document types listed are the only ones accepted; other checks keep counters
    // non-negative and codes within the ranges their fields use.
    return x.number >= 1 && types.contains(x.type) && x.sessionNumber >= 0 && x.receiptNumber >= 0
        && x.operationType >= 0 && x.operationType <= 4 && x.unconfirmedCount >= 0 && x.registration.reportType >= 0
        && x.registration.reportType <= 2 && EmuFN::AmountInRange(x.sum) && EmuFN::AmountInRange(x.cash)
        && EmuFN::AmountInRange(x.electronic) && x.taxSystem >= 0 && x.taxSystem <= 0x3F;
}

QByteArray EmuEncodeDocument(const TEmuFNDocument& document)
{
    return EmuEncode([&](TEmuBytesOut& out) { TEmuFieldsOut(out).item(document); });
}

bool EmuDecodeDocument(const QByteArray& bytes, TEmuFNDocument& document, TEmuEncoding encoding)
{
    // Decoding into a fresh document leaves the caller's untouched when the bytes are incomplete
    // or out of range.
    TEmuFNDocument fresh;
    const bool whole = EmuDecode(
        bytes,
        [&](TEmuBytesIn& in) {
            TEmuFieldsIn(in).item(fresh);
            return in.ok();
        },
        encoding);
    if (!whole || !DocumentInRange(fresh))
        return false;
    document = std::move(fresh);
    return true;
}

void RegisterEmuFN(TEmuMethodTable& table)
{
    // The state codec is registered under the name RecordKept looks up to find the kept record.
    EmuAddStateCodec<TEmuFNState>(table, "fiscal storage", &SaveFN, &LoadFN);
    constexpr const char* family = "fn";
    // Each command is tied to its handler and its protocol code in the "fn" family.
    table.addRegister(family, FNBeginRegistrationReport, DoBeginRegistrationReport, 0xFF41);
    table.addRegister(family, FNBuildRegistrationReport, DoBuildRegistrationReport, 0xFF42);
    table.addRegister(family, FNBuildReregistrationReport, DoBuildReregistrationReport, 0xFF43);
    table.addRegister(family, FNCancelDocument, DoCancelDocument, 0xFF08);
    table.addRegister(family, FNSendTag, DoSendTag, 0xFF0C);
    table.addRegister(family, FNGetFiscalizationResult, DoGetFiscalizationResult, 0xFF09);
    table.addRegister(family, FNGetFiscalizationResultByNumber, DoGetFiscalizationResultByNumber, 0xFF0A);
}
