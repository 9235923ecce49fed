/*
 * Keeps the emulated driver's journal of writes, reads and calls in a bounded deque under one
 * mutex. Each entry gets a sequence number one above the last, and the queries filter or search by
 * that number. A call is recorded in two steps: beginCall() returns its sequence, and endCall()
 * later fills in the result, but only if the entry has not been dropped yet. Numbers rise by one
 * and only the oldest entries are dropped, so an entry's position is its sequence minus the first
 * kept one.
 */
#include "EmuJournal.h"

#include "common/numbers/Hex.h"

#include <QThread>

// Currency is matched by meta-type before the switch, since it is not one of the built-in type
// ids. Bool, date-time and byte array then get fixed texts (True/False, a day-first date, hex),
// and anything else uses QVariant::toString().
QString EmuValueText(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<Currency>())
        return value.value<Currency>().toString();
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime: return value.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    case QMetaType::QByteArray: return BytesToHex(value.toByteArray());
    default: return value.toString();
    }
}

QString TEmuJournalEntry::text() const
{
    const QString name = FendrixMemberName(member);
    if (kind == TEmuJournalKind::Call)
        return name + QStringLiteral("→") + (finished ? QString::number(result) : QStringLiteral("?"));
    return name + QLatin1Char('=') + EmuValueText(value);
}

// Numbering, stamping with the calling thread and trimming all happen under one lock. This keeps
// sequence numbers consecutive across the kept entries, which find() depends on.
quint64 TEmuJournal::append(TEmuJournalEntry entry)
{
    std::lock_guard guard(FLock);
    entry.seq = FNextSeq++;
    entry.thread = QThread::currentThreadId();
    FEntries.push_back(std::move(entry));
    // Trims from the front. The new entry is at the back, so it survives even with a limit of 1.
    while (FEntries.size() > FLimit)
        FEntries.pop_front();
    return FEntries.back().seq;
}

quint64 TEmuJournal::record(
    TEmuJournalKind kind, int object, bool dialog, TFendrixMember member, const QVariant& value, qint64 stamp)
{
    TEmuJournalEntry entry;
    entry.object = object;
    entry.dialog = dialog;
    entry.stamp = stamp;
    entry.kind = kind;
    entry.member = member;
    entry.value = value;
    return append(std::move(entry));
}

quint64 TEmuJournal::recordWrite(int object, bool dialog, TFendrixMember member, const QVariant& value, qint64 stamp)
{
    return record(TEmuJournalKind::Write, object, dialog, member, value, stamp);
}

void TEmuJournal::recordRead(int object, bool dialog, TFendrixMember member, const QVariant& value, qint64 stamp)
{
    record(TEmuJournalKind::Read, object, dialog, member, value, stamp);
}

quint64 TEmuJournal::beginCall(int object, bool dialog, TFendrixMember member, qint64 stamp)
{
    return record(TEmuJournalKind::Call, object, dialog, member, {}, stamp);
}

// Must be called with the lock held. Relies on consecutive numbering: with entries 5..9 kept, seq
// 7 is at index 2, while seq 4 or 10 gives null.
const TEmuJournalEntry* TEmuJournal::find(quint64 seq) const
{
    if (FEntries.empty() || seq < FEntries.front().seq || seq > FEntries.back().seq)
        return nullptr;
    return &FEntries[size_t(seq - FEntries.front().seq)];
}

void TEmuJournal::endCall(quint64 seq, int result)
{
    std::lock_guard guard(FLock);
    // If the call's entry was already trimmed away, the result is not stored anywhere.
    if (auto* entry = const_cast<TEmuJournalEntry*>(find(seq))) {
        entry->result = result;
        entry->finished = true;
    }
}

bool TEmuJournal::recordsReads() const
{
    std::lock_guard guard(FLock);
    return FReads;
}

void TEmuJournal::setRecordReads(bool on)
{
    std::lock_guard guard(FLock);
    FReads = on;
}

void TEmuJournal::setLimit(int entries)
{
    std::lock_guard guard(FLock);
    // A limit below 1 becomes 1, then the deque is trimmed to it at once.
    FLimit = size_t(qMax(1, entries));
    while (FEntries.size() > FLimit)
        FEntries.pop_front();
}

void TEmuJournal::clear()
{
    std::lock_guard guard(FLock);
    FEntries.clear();
}

quint64 TEmuJournal::mark() const
{
    std::lock_guard guard(FLock);
    // FNextSeq starts at 1, so this is 0 before anything is recorded. clear() does not reset the
    // numbering, so a mark taken earlier still separates old from new.
    return FNextSeq - 1;
}

bool TEmuJournal::matches(const TEmuJournalEntry& entry, const TEmuJournalFilter& filter) const
{
    // The since bound is exclusive: a mark() taken before an action lets the filter return only
    // what followed it.
    if (entry.seq <= filter.since)
        return false;
    if (filter.object >= 0 && entry.object != filter.object)
        return false;
    if (entry.dialog && !filter.dialogs)
        return false;
    if (entry.kind == TEmuJournalKind::Read && !filter.reads)
        return false;
    return true;
}

QList<TEmuJournalEntry> TEmuJournal::entries(const TEmuJournalFilter& filter) const
{
    std::lock_guard guard(FLock);
    QList<TEmuJournalEntry> result;
    for (const auto& entry : FEntries)
        if (matches(entry, filter))
            result.append(entry);
    return result;
}

QList<TEmuJournalEntry> TEmuJournal::calls(int object) const
{
    std::lock_guard guard(FLock);
    QList<TEmuJournalEntry> result;
    for (const auto& entry : FEntries)
        if (entry.kind == TEmuJournalKind::Call && entry.object == object)
            result.append(entry);
    return result;
}

QList<TEmuJournalEntry> TEmuJournal::writesBetween(quint64 fromSeq, quint64 toSeq) const
{
    std::lock_guard guard(FLock);
    QList<TEmuJournalEntry> result;
    // The object is taken from the closing call's own entry. If that entry has been trimmed,
    // nothing is returned.
    const TEmuJournalEntry* to = find(toSeq);
    if (!to)
        return result;
    for (const auto& entry : FEntries)
        if (entry.seq > fromSeq && entry.seq < toSeq && entry.object == to->object
            && entry.kind == TEmuJournalKind::Write)
            result.append(entry);
    return result;
}

QVariant TEmuJournal::inputAt(quint64 callSeq, TFendrixMember member) const
{
    std::lock_guard guard(FLock);
    const TEmuJournalEntry* call = find(callSeq);
    if (!call)
        return {};
    // Walks back one sequence at a time. The walk ends at the first number find() no longer holds,
    // or before 0, which no entry carries.
    for (quint64 seq = callSeq - 1; seq > 0; --seq) {
        const TEmuJournalEntry* entry = find(seq);
        if (!entry)
            break;
        if (entry->object == call->object && entry->kind == TEmuJournalKind::Write && entry->member == member)
            return entry->value;
    }
    return {};
}

QString TEmuJournal::text(const TEmuJournalFilter& filter) const
{
    QStringList parts;
    // entries() takes the lock itself and returns a copy, so text() builds its string while
    // holding no lock.
    for (const auto& entry : entries(filter))
        parts.append(entry.text());
    return parts.join(QStringLiteral("; "));
}

QString TEmuJournal::callsText(const TEmuJournalFilter& filter) const
{
    QStringList parts;
    for (const auto& entry : entries(filter))
        if (entry.kind == TEmuJournalKind::Call)
            parts.append(entry.text());
    return parts.join(QStringLiteral("; "));
}
