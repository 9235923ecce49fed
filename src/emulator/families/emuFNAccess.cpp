// The fiscal storage seen from outside a call: what tests, the properties dialog and the other
// families read and change of it, each function taking the device's lock.
#include "emulator/EmuErrors.h"
#include "emulator/EmuStore.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuFNRows.h"

#include <optional>

using namespace EmuFNRows;

namespace EmuFN {

namespace {
// Runs fn on the device's fiscal storage under the device's lock.
template <typename Fn> auto WithState(TEmuDevice& device, Fn fn)
{
    // Everything fn reads or changes is done under the device's lock. Because the result type is
    // auto, fn's result comes back as a value, so the caller holds nothing that points into the
    // state once the lock is released.
    TEmuDeviceLock lock(device.mutex());
    return fn(device.state<TEmuFNState>());
}

// The same for a test face that changes the archive's rows outside a call: the rows and the
// record that counts them are kept in one transaction.
template <typename Fn> auto KeepingState(TEmuDevice& device, Fn fn)
{
    TEmuDeviceLock lock(device.mutex());
    // A device without a store has no transaction: its rows are the state's unkept list, and they
    // change in place.
    std::optional<TEmuStoreTransaction> keeping;
    if (device.store())
        keeping.emplace(*device.store());
    // fn runs inside the transaction, so the rows it changes and the record device.save() writes
    // are committed together or not at all.
    const auto result = fn(device.state<TEmuFNState>());
    // A store that could not be reached keeps nothing of it (the next call reads it back).
    if (keeping && keeping->ok() && device.save())
        keeping->commit();
    return result;
}
} // namespace

TEmuFNPhase Phase(TEmuDevice& device)
{
    return WithState(device, [](TEmuFNState& s) { return s.phase; });
}
QString Serial(TEmuDevice& device)
{
    return WithState(device, [](TEmuFNState& s) { return s.serial; });
}
void SetSessionOpen(TEmuDevice& device, bool open)
{
    // Only the flag changes, under the lock. Nothing is saved or committed here.
    WithState(device, [&](TEmuFNState& s) { s.sessionOpen = open; });
}
int OpenDocument(TEmuDevice& device)
{
    return WithState(device, [](TEmuFNState& s) { return s.openDocument; });
}
QList<TEmuFNTag> OpenTags(TEmuDevice& device)
{
    return WithState(device, [](TEmuFNState& s) { return s.openTags; });
}
QList<TEmuFNDocument> Archive(TEmuDevice& device)
{
    QList<TEmuFNDocument> docs;
    // The count is taken before the walk, so the walk covers 1..that count. A walk that reaches
    // its end gives missing(), whose code is FNNoData. Any other code means a read failed, and
    // docs then holds only the documents before that one.
    const TEmuFNFound failed = EachDocument(device, 1, DocumentCount(device), [&docs](const TEmuFNDocument& doc) {
        docs << doc;
        return true;
    });
    if (failed.code() != EmuCode::FNNoData)
        qWarning("The archive could not be read whole: %s", qPrintable(failed.description()));
    return docs;
}

QList<TEmuFNDocument> Registrations(TEmuDevice& device)
{
    return WithState(device, [](TEmuFNState& s) {
        QList<TEmuFNDocument> docs;
        // Registrations are counted from 1, as RegistrationOf takes them. One that cannot be read
        // is left out without a warning, so the list can be shorter than RegistrationCount.
        for (int index = 1; index <= s.registrations.size(); ++index)
            if (const TEmuFNFound doc = RegistrationOf(s, index))
                docs << *doc;
        return docs;
    });
}

int RegistrationCount(TEmuDevice& device)
{
    return WithState(device, [](TEmuFNState& s) { return int(s.registrations.size()); });
}

QString NextSerial(const QString& serial)
{
    // The old one's number plus one, at the same width.
    return QString::number(serial.toULongLong() + 1).rightJustified(serial.size(), u'0');
}

void ReplaceFN(TEmuDevice& device, const QString& serial)
{
    KeepingState(device, [&](TEmuFNState& s) {
        s.serial = serial.isEmpty() ? NextSerial(s.serial) : serial;
        s.phase = TEmuFNPhase::Fresh;
        // A storage counts as a replacement only if the old one had registrations. A register
        // never registered just gets a fresh storage.
        s.replaced = !s.registrations.isEmpty();
        s.registrationsLeft = 30;
        s.openDocument = 0;
        s.openTags.clear();
        // The old storage's documents go with it.
        if (TEmuStore* store = StoreOf(s))
            store->removeDocuments(KeyOf(s));
        s.unkept.clear();
        s.lastCache.reset();
        s.lastDocument = 0;
        s.unconfirmed = 0;
        s.registrations.clear();
        // The result is only there for KeepingState; ReplaceFN drops it.
        return true;
    });
}

void SetRegisteredTaxSystems(TEmuDevice& device, int taxSystems)
{
    WithState(device, [&](TEmuFNState& s) {
        // The last registration's index is the count of registrations. When no document comes back
        // for it, nothing changes.
        TEmuFNFound found = RegistrationOf(s, int(s.registrations.size()));
        if (!found)
            return;
        TEmuFNDocument doc = *found;
        doc.registration.taxType = taxSystems;
        // The document keeps its number and its row is rewritten in place. Without a store,
        // document n sits at unkept[n - 1]. Dropping lastCache keeps a later read of the last
        // document from giving the old tax systems.
        if (TEmuStore* store = StoreOf(s))
            store->rewriteDocument(KeyOf(s), doc.number, EmuEncodeDocument(doc));
        else
            s.unkept[doc.number - 1] = doc;
        s.lastCache.reset();
    });
}

TEmuFNFound Document(TEmuDevice& device, int number)
{
    return WithState(device, [&](TEmuFNState& s) { return Read(s, number); });
}

int DocumentCount(TEmuDevice& device)
{
    return WithState(device, [](TEmuFNState& s) { return s.lastDocument; });
}

TEmuFNFound Registration(TEmuDevice& device, int index)
{
    return WithState(device, [&](TEmuFNState& s) { return RegistrationOf(s, index); });
}

TEmuFNFound LastRegistration(TEmuDevice& device)
{
    return WithState(device, [](TEmuFNState& s) { return RegistrationOf(s, int(s.registrations.size())); });
}

TEmuFNFound EachDocument(TEmuDevice& device, int from, int to, const std::function<bool(const TEmuFNDocument&)>& fn)
{
    return WithState(device, [&](TEmuFNState& s) {
        // The range is clipped to 1..lastDocument. For example, from 0 and to 100 with 7 documents
        // reads 1..7, and an empty archive or from > to reads nothing. A false from fn also ends
        // in missing(), so the result does not show whether fn stopped the walk or it reached the
        // end.
        for (int number = std::max(from, 1); number <= std::min(to, s.lastDocument); ++number) {
            const TEmuFNFound doc = Read(s, number);
            if (!doc)
                return doc;
            if (!fn(*doc))
                break;
        }
        return TEmuFNFound::missing();
    });
}

TEmuFNFound NextInSession(TEmuDevice& device, int session, int from, int to)
{
    return WithState(device, [&](TEmuFNState& s) {
        // The same clipping as EachDocument. A row the store finds but whose decoded session
        // differs is reported as damaged rather than returned.
        to = std::min(to, s.lastDocument);
        from = std::max(from, 1);
        TEmuStore* store = StoreOf(s);
        if (!store) {
            for (int number = from; number <= to; ++number)
                if (s.unkept[number - 1].sessionNumber == session)
                    return TEmuFNFound(s.unkept[number - 1]);
            return TEmuFNFound::missing();
        }
        TEmuStore::TDocumentRow row;
        switch (store->nextDocumentInSession(KeyOf(s), session, from, to, row)) {
        // The failure is reported against `from`, the number the search started at.
        case TEmuStore::TRead::Failed: return ReadFailed(s, from);
        case TEmuStore::TRead::Missing: return TEmuFNFound::missing();
        case TEmuStore::TRead::Found: break;
        }
        TEmuFNFound found = FromRow(s, int(row.number), row);
        if (found && found->sessionNumber != session)
            return Damaged(s, found->number, "the document's session is not its row's");
        return found;
    });
}

TEmuFNFound FirstUnconfirmed(TEmuDevice& device)
{
    return WithState(device, [](TEmuFNState& s) {
        // The counter is consulted first: zero gives missing() without reading any row. From the
        // store, a negative number is a failed read and zero means no waiting row, although the
        // counter says some wait.
        if (s.unconfirmed == 0)
            return TEmuFNFound::missing();
        TEmuStore* store = StoreOf(s);
        if (!store) {
            for (const TEmuFNDocument& doc : std::as_const(s.unkept))
                if (!doc.ticket)
                    return TEmuFNFound(doc);
            return TEmuFNFound::missing();
        }
        const qint64 number = store->firstUnconfirmed(KeyOf(s));
        if (number < 0)
            return ReadFailed(s, 0);
        if (number == 0)
            return Damaged(s, 0, "documents counted as waiting for a ticket are not there");
        return Read(s, int(number));
    });
}

int UnconfirmedCount(TEmuDevice& device)
{
    return WithState(device, [](TEmuFNState& s) { return s.unconfirmed; });
}

bool ConfirmUpTo(TEmuDevice& device, int number, int count)
{
    // ConfirmUpTo keeps the rows and the record in one transaction. ConfirmFirst below changes
    // them under the lock alone, over the archive up to its last document.
    return KeepingState(device, [&](TEmuFNState& s) { return Confirm(s, number, count); });
}

bool ConfirmFirst(TEmuDevice& device, int count)
{
    return WithState(device, [&](TEmuFNState& s) { return Confirm(s, s.lastDocument, count); });
}

bool SessionOpen(TEmuDevice& device)
{
    return WithState(device, [](TEmuFNState& s) { return s.sessionOpen; });
}
int SessionNumber(TEmuDevice& device)
{
    return WithState(device, [](TEmuFNState& s) { return s.sessionNumber; });
}

bool SessionOver24h(TEmuDevice& device)
{
    TEmuDeviceLock lock(device.mutex());
    const TEmuFNState& s = device.state<TEmuFNState>();
    // The clock is the register's (Now), not the host's. For example, a session opened at 10:00
    // reads as over at 10:00:01 the next day (86401 s). At exactly 24 hours it does not.
    return s.sessionOpen && s.sessionOpened.isValid() && s.sessionOpened.secsTo(Now(device)) > 24 * 60 * 60;
}

void SetExpiry(TEmuDevice& device, const QDate& date)
{
    WithState(device, [&](TEmuFNState& s) { s.expiry = date; });
}

void SetResources(TEmuDevice& device, quint32 fiveYear, quint32 thirtyDay, int markingFill)
{
    WithState(device, [&](TEmuFNState& s) {
        // The values are stored as given and not saved; a markingFill of -1 means not reported.
        s.resource5Year = fiveYear;
        s.resource30Day = thirtyDay;
        s.markingFill = markingFill;
    });
}

} // namespace EmuFN
