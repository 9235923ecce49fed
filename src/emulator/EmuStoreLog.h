#pragma once
// The log beside a store's file (SQLite's write-ahead log) read by hand, before SQLite takes it
// for the file's own: whose it is, so that a log that is not the file's is never applied.
//
// A log is a 32-byte header (its magic, format, page size, checkpoint sequence, two salts and
// a checksum), then frames: each a 24-byte header (the page's number, the file's size in pages
// when the frame ends a commit, else 0, the salts, a checksum carried on from the frame before)
// and the page. A frame counts only when its salts are the header's and its checksum holds, and
// only up to the last frame that ends a commit: those are exactly what SQLite would write into
// the file.
//
// What tells a log from another file's: a page size other than the file's; a first page (which
// holds the file's header) of another application id; an identity row (EmuStoreTables.h) that
// is not the file's, or the page of the file's identity row written as something else; a first
// commit that does not go on from the file's count of commits (the log of a later copy of the
// same file, beside an older copy put back). Every commit of a store that changed something
// raises the count in its identity row, so that a store's log is told from another store's
// whenever the file has an identity of its own. Where
// nothing of this is in the log (a log of an earlier layout or of another tool that never wrote
// the first page), or the file has no identity of its own (an earlier layout, or a file whose
// first commits are still in its log), nothing tells, and the log is taken as the file's.
#include <QByteArray>
#include <QHash>
#include <QString>

namespace EmuStoreLog {

// What a file holds of itself, read from the file alone (never through its log).
struct TFileFacts {
    int pageSize = 0;
    quint32 application = 0;
    // The identity row's id, the commits it counts and the page it is kept on (empty, -1 and 0
    // when the file has none).
    QByteArray identity;
    qint64 commits = -1;
    quint32 identityPage = 0;
    bool operator==(const TFileFacts&) const = default;
};
// The facts of `file`; false when it is no database (its header cannot be read).
bool ReadFileFacts(const QString& file, TFileFacts& facts);

// The last image of each page a log's committed frames write, and the log's page size.
struct TImages {
    int pageSize = 0;
    QHash<quint32, QByteArray> pages;
    // The commits an identity row counts in the first commit that writes one (-1: none does).
    qint64 firstCount = -1;
};
// Reads the log `name`; false when it holds no committed frame (no log, or nothing committed).
bool ReadCommitted(const QString& name, TImages& images);

// The id an identity row holds when `page` is the page of one (a leaf of one row of the
// identity's columns), and the commits it counts; empty otherwise.
QByteArray IdentityOnPage(const QByteArray& page, qint64* commits = nullptr);

enum class TOwner {
    Nothing, // no committed frame: nothing would be applied
    Own, // the file's own, or nothing tells otherwise
    Foreign, // another file's
};
struct TVerdict {
    TOwner owner = TOwner::Nothing;
    // What told it another file's (for the log).
    QString why;
};
// Whose the log `name` is, beside a file with `facts`.
TVerdict Judge(const QString& name, const TFileFacts& facts);

// Whose the log `name` beside `file` (its index `index`) is, the file and the log read at one
// moment: under SQLite's own locks, which keep every other program from checkpointing (the file's
// count of commits rises) or starting the log anew meanwhile (EmuStoreFiles::TQuietLog); read
// apart, a log started anew after a checkpoint between the two readings would not go on from the
// count read, and the live log would be taken for a later copy's. The locks are asked for without
// waiting, a few times over a short while; a log kept busy throughout is not judged another
// file's (a program is writing it). Where the system gives no such locks (a volume without them),
// the file is read before and after the log, and only the same facts twice are trusted. Not for a
// file this process holds open as a store.
TVerdict JudgeBeside(const QString& file, const QString& name, const QString& index);

} // namespace EmuStoreLog
