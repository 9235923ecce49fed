#pragma once
// The journal of the emulated driver: every property a driver object writes and every method
// it calls, in order, for tests to compare. Output writes of the emulator are not recorded;
// reads only when switched on for debugging.
#include "driver/FendrixMembers.h"

#include <QList>

#include <deque>
#include <mutex>

enum class TEmuJournalKind : quint8 { Write, Call, Read };

struct TEmuJournalEntry {
    quint64 seq = 0;
    int object = 0;
    bool dialog = false; // written by a settings dialog's private object
    Qt::HANDLE thread = nullptr;
    qint64 stamp = 0; // clock time, ms since the epoch
    TEmuJournalKind kind = TEmuJournalKind::Write;
    TFendrixMember member {};
    QVariant value; // written (or read) value
    int result = 0; // result code of a call
    bool finished = false; // a call that has returned

    // "Name=value" for a write or a read, "Name→result" for a call.
    QString text() const;
};

struct TEmuJournalFilter {
    int object = -1; // -1: every object
    quint64 since = 0; // only entries after this sequence number (see mark())
    bool dialogs = false; // include the dialogs' private objects
    bool reads = false; // include recorded reads
};

class TEmuJournal {
public:
    // The entries kept unless the world's configuration says otherwise: the last calls and
    // writes, a few thousand calls' worth, so that a program that runs for days holds no more.
    static constexpr int DefaultLimit = 20000;

    // Recording (the emulator's backend).
    quint64 recordWrite(int object, bool dialog, TFendrixMember member, const QVariant& value, qint64 stamp);
    void recordRead(int object, bool dialog, TFendrixMember member, const QVariant& value, qint64 stamp);
    quint64 beginCall(int object, bool dialog, TFendrixMember member, qint64 stamp);
    void endCall(quint64 seq, int result);
    bool recordsReads() const;
    void setRecordReads(bool on);
    // Oldest entries are dropped beyond this many (a long-running program must not grow for ever).
    void setLimit(int entries);
    void clear();

    // Queries.
    quint64 mark() const; // the sequence number of the last entry, 0 when there is none
    QList<TEmuJournalEntry> entries(const TEmuJournalFilter& filter = {}) const;
    // The calls of one object, in order.
    QList<TEmuJournalEntry> calls(int object) const;
    // The writes of the calling object between two of its calls (sequence numbers), exclusive.
    QList<TEmuJournalEntry> writesBetween(quint64 fromSeq, quint64 toSeq) const;
    // The value an input had at a call: the object's last write of it before the call
    // (invalid when the object never wrote it).
    QVariant inputAt(quint64 callSeq, TFendrixMember member) const;
    // Compact text: "TableNumber=17; RowNumber=1; FieldNumber=66; ValueOfFieldInteger=3; WriteTable→0".
    QString text(const TEmuJournalFilter& filter = {}) const;
    // Only the calls, as "Name→result; ...".
    QString callsText(const TEmuJournalFilter& filter = {}) const;

private:
    quint64 record(
        TEmuJournalKind kind, int object, bool dialog, TFendrixMember member, const QVariant& value, qint64 stamp);
    quint64 append(TEmuJournalEntry entry);
    bool matches(const TEmuJournalEntry& entry, const TEmuJournalFilter& filter) const;
    const TEmuJournalEntry* find(quint64 seq) const;

    mutable std::mutex FLock;
    std::deque<TEmuJournalEntry> FEntries;
    quint64 FNextSeq = 1;
    size_t FLimit = DefaultLimit;
    bool FReads = false;
};

// A member value as the journal's text shows it.
QString EmuValueText(const QVariant& value);
