#pragma once
// The durable memory of the emulated registers: an SQLite database that both programs open, in
// the user's data folder, or a private one in memory (tests and benchmarks).
//
// Its layout: the layout number is the database's user_version, its application_id marks it
// ours, and its tables and how each thing is kept in them are told in EmuStoreTables.h, which
// alone reads and writes their rows.
// The world's records (the logical devices) are kept under the key "world" like a register's.
// An older layout is brought up by its upgrade steps in one transaction (EmuStoreUpgrades.h); a
// layout with no step up, a newer one, or records its steps cannot read are damage (below).
//
// Every register call runs in one IMMEDIATE transaction: it reads the device's version first
// (another program may have moved it; while nothing was committed since this connection's last
// call, the version that call left is the file's, EmuStoreTables.h) and commits what the call
// changed before it answers, so that a document made by a call is in the file when the call
// answers success and no two programs issue the same number. A call whose commit failed
// answers an error and its changes are rolled back; a commit refused for want of space is
// tried once more after the log was written into the file and cut back. WAL journal with
// synchronous=NORMAL, checkpointed once it holds 1 MB of pages and cut back to 1 MB, so that
// the log stays small beside the data on a small volume or under a file-size limit: a commit
// is in the log before the call returns, which survives a killed process; a power loss may
// lose the last commits but never damages the file.
//
// Opening never presumes damage. A file that is busy, read-only, on a full disk or in a folder
// that cannot be written is left as it is: the store is unavailable, every transaction fails
// with the reason, and each one tries again, so that the register works once the cause is gone.
// An empty file (no bytes, or nothing but zeroes: its header was never written) is a store not
// made yet and is made when it can be written. Only proof (not a database, a header or schema
// SQLite cannot read for what it holds, another program's database, a missing table, a record or
// a version that fails its checks, a newer layout or one with no step up, damage a commit finds)
// marks the store damaged: its open transaction then commits nothing, and its owner puts the
// file aside and starts a new one. A store whose file was put aside or replaced
// under it never writes it again.
//
// A log never crosses from one file to another. Letting go of a file (at exit, on a reset, or
// when the path no longer names it) writes its log into it through this store's own connection,
// wherever the file now is, and leaves nothing of it under the path's names where a file put
// there would take it for its own: the log is cut to nothing, and the log's and the index's
// names at the path are removed while they still give this file's. A log or an index is never
// removed or cut by its name unless it is this file's. Nothing is written into a file that is
// refused or put aside: it is kept with its log exactly as found. Before the file is opened,
// a log beside it that is another file's (EmuStoreLog.h) is kept under a name of its own, never
// applied.
#include "emulator/EmuStoreFiles.h"
#include "emulator/EmuStoreNotices.h"
#include "emulator/EmuStoreOutcome.h"
#include "emulator/EmuStoreTables.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <limits>
#include <memory>
#include <mutex>
#include <utility>

class TEmuStore {
public:
    // The layout this program writes; a store of a newer layout is refused, never misread. A
    // change of what a record holds raises it and adds the step up from the one before
    // (EmuStoreUpgrades.cpp).
    static constexpr int Layout = 6;
    // The page size of a new file: small, so that a call writes little (a record's piece, a
    // document's row) however large the file grows.
    static constexpr int NewPageSize = 1024;
    static constexpr int ApplicationId = 0x4C6D4552;
    // The damage() of a file an earlier version wrote that its step up could not read begins so.
    static constexpr const char* OlderLayout = "written by an earlier version and unreadable";

    ~TEmuStore();
    TEmuStore(const TEmuStore&) = delete;
    TEmuStore& operator=(const TEmuStore&) = delete;

    // A private store in memory: nothing is written to disk. Raises EError when it cannot be made.
    static std::shared_ptr<TEmuStore> inMemory();
    // The store in a file (its folder is made). Never null and never renames anything: see
    // available(), problem() and damaged() for what was found.
    // The opening waits `waitMs` at most for another program (-1: the default time-out).
    static std::shared_ptr<TEmuStore> openFile(const QString& path, int waitMs = -1);
    // The file both programs keep the registers' memory in, under the user's data folder.
    static QString defaultPath();
    // How long a transaction waits for another program's (15 s; tests shorten it). The
    // default applies to stores opened afterwards.
    static void setDefaultBusyTimeout(int ms);
    void setBusyTimeout(int ms);
    int busyTimeout() const;

    // The file, or empty for a store in memory.
    const QString& fileName() const { return FFileName; }
    bool inMemoryOnly() const { return FFileName.isEmpty(); }

    // The file is open and usable now.
    bool available() const;
    // Why the file cannot be used now, in Russian (empty: it can).
    QString problem() const;
    // Proof of damage was found: the file is no longer written; its owner puts it aside.
    bool damaged() const;
    QString damage() const;
    // What the proof was: bytes this program cannot read as its store, another program's
    // database, a newer layout, or an older one with no step up.
    using TDamage = TEmuDamage;
    TDamage damageKind() const;
    // The file was put aside or replaced under this store: it is no longer written.
    bool replaced() const;
    // A record read from the store failed decoding or validation: the open transaction fails
    // (it commits nothing) and nothing more is written to the file.
    void markDamaged(const QString& why, TDamage kind = TDamage::Unreadable);
    // Closes a damaged store and keeps its file with its log, both as found (nothing is written
    // into it), beside itself under a dated name, which it returns; empty when it could not be
    // moved (`error` says why). A file no longer at the path is left where it now is.
    QString putAside(QString* error = nullptr);

    // What became of the file this store opened: still named by its path (No), moved (goneTo()
    // is where it is now), deleted (goneTo() is the copy of what it held, empty when none could
    // be made), or another file at the path (goneTo() is where the old one is now, when that can
    // be known).
    enum class TGone { No, Moved, Deleted, Replaced };
    TGone gone() const;
    QString goneTo() const;
    // When the path no longer names the file this store opened, lets go of it now: its log is
    // written into it through this connection (unless the log is found to be another file's by
    // now, or the file was put aside as damaged), a deleted file's contents are kept in a copy
    // beside the path, and the store is closed for good. True when it let go.
    bool letGoIfMoved();
    // A log of another file found beside this one as it was opened, and kept under a name of its
    // own (never applied): that name, told once (empty: none since).
    QString takeKeptLog();

    // A write transaction (waits while another program holds the store, up to a time-out);
    // false when it could not be taken (error() says why). Nested calls join the open
    // transaction. The connection's lock is held from begin() to the matching commit() or
    // rollback(): pair them even when begin() failed (TEmuStoreTransaction does).
    bool begin();
    // Commits (the outermost call); false when anything within the transaction or the commit
    // failed: the changes are then rolled back and error() tells the first failure.
    bool commit();
    // Abandons the transaction (the outermost call rolls it back).
    void rollback();
    // The last failure of begin() or commit(), as a Russian sentence for the register's answer.
    QString error() const;
    // The open transaction has failed (a statement in it did): nothing more runs in it.
    bool failed() const;
    // The last commit was refused only because its transaction found the store damaged (no
    // statement of it failed): the refusal its call answered stands.
    bool stoppedByDamage() const;
    // A change was refused for want of space (a full disk, the size limit) and no change could be
    // kept since: the sentence that names why (empty: none). A call the register refuses
    // meanwhile answers it, since what refused it is what could not be kept. A transaction that
    // changed nothing tries a write of its own after it, so that this ends once room is back.
    QString wantsRoom() const;

    // Devices: the version (0 for a device the store does not know). A version below 1 is
    // proof of damage (a device the store knows has made at least one change), and so is one
    // above MaxVersion, which no count of calls reaches (a version never wraps).
    static constexpr quint64 MaxVersion = quint64(std::numeric_limits<qint64>::max() / 2);
    quint64 version(const QString& device);
    void setVersion(const QString& device, quint64 version);
    // Forgets a device: its row, its records and their pieces, its documents.
    void removeDevice(const QString& device);

    // The families whose record was written after `version`. A record's version outside
    // 1..the device's is proof of damage (none is given then).
    QList<QString> changedSince(const QString& device, quint64 version);

    // ---- Records (kept as EmuStoreTables.h tells) ----
    // What a reading came to: found, missing, or failed (error() or damaged() tells why).
    using TRead = TEmuOutcome::TKind;
    // Whether a family's record is kept: true with its row's version, and its head (empty for
    // the mark of a reset); false when there is none or it could not be read. Nothing else read.
    bool record(const QString& device, const QString& family, QByteArray& head, quint64& version);
    // A family's record whole: found with its bytes and version; missing when there is none or
    // it is the mark of a reset; failed when it could not be read, or its pieces do not make it
    // whole (then the store is marked damaged).
    TRead readRecord(const QString& device, const QString& family, QByteArray& bytes, quint64& version);
    // Writes a family's record under `version`; `saved`: the bytes the store holds of it now
    // (only the pieces that differ are written), null when that is not known.
    void writeRecord(const QString& device, const QString& family, quint64 version, const QByteArray& bytes,
        const QByteArray* saved);
    // The mark of a family reset: the other program drops what it holds of the family.
    void markReset(const QString& device, const QString& family, quint64 version);
    // Rows of records and of their pieces this process has read.
    static quint64 recordRowsRead();

    // A failure the user has not been told about yet: once per cause, until the store works
    // again (a transaction could be begun after it could not, or a change was committed after a
    // commit failed).
    QString takeFailure();

    // ---- Fiscal documents ----
    // The fiscal storage's archive, one row per document (EmuStoreTables.h). Writes join the
    // open transaction: a document commits or rolls back with the call that made it.
    using TDocumentRow = TEmuDocumentRow;
    // The row of a document.
    TRead document(const QString& device, qint64 number, TDocumentRow& row);
    // The first row of a session's documents with a number from..to.
    TRead nextDocumentInSession(const QString& device, qint64 session, qint64 from, qint64 to, TDocumentRow& row);
    // Whether a document's row is there (nothing read but its key).
    TRead hasDocument(const QString& device, qint64 number);
    // Adds the row of a new document; false when it could not be written (a number that is
    // taken is refused, never overwritten).
    bool addDocument(const QString& device, qint64 number, qint64 session, bool ticket, const QByteArray& data);
    // Replaces a document's data (tests seeding a register); false when there is no such row.
    bool rewriteDocument(const QString& device, qint64 number, const QByteArray& data);
    // Gives the ticket to the first `limit` (-1: all) documents up to `upTo` that wait for one:
    // how many got it, -1 on failure.
    qint64 confirmDocuments(const QString& device, qint64 upTo, qint64 limit);
    // The first document that waits for its ticket: 0 none, -1 on failure.
    qint64 firstUnconfirmed(const QString& device);
    // Forgets a device's documents (a new fiscal storage).
    bool removeDocuments(const QString& device);
    // A document's row that cannot be used: the memory is damaged (told once, as a failure).
    void documentDamaged(const QString& device, qint64 number, const QString& why);
    // Document rows this process has read (a lookup reads one).
    static quint64 documentRowsRead();

private:
    enum class TCondition { Open, Unavailable, Damaged, Gone };
    explicit TEmuStore(QString fileName);
    // Statements run only on an open file, and in a transaction only until one of them failed
    // (its changes are rolled back as one).
    bool usable() const;
    // What a reading or a write of the tables came to, the store told: a statement that failed
    // fails the transaction, proof of damage marks the store damaged.
    TEmuOutcome::TKind checked(const TEmuOutcome& outcome);
    // As checked(): true when it was done.
    bool done(const TEmuOutcome& outcome) { return checked(outcome) == TEmuOutcome::TKind::Done; }
    void fail(const char* what, int code);
    // Opens the file when it is not open; true when it is usable.
    bool ensureOpen();
    // The opening, step by step: each step answers what it came to, and the first one not done
    // ends it (proof marks the store damaged; any other failure leaves the file as it is).
    bool tryOpen();
    // What the file holds as it is opened.
    struct TFound {
        qint64 application = 0;
        qint64 layout = 0;
        qint64 tables = 0;
    };
    // The path made ready: a log of another file kept aside (one beside a file that holds
    // nothing, or one EmuStoreLog tells another file's), a file that was never written cut to no
    // bytes, the folder made.
    TEmuOutcome prepareFile();
    // A log beside the file that is another file's renamed, and the index beside it, which
    // describes that log, removed (`unborn`: the file holds nothing).
    TEmuOutcome keepForeignLog(bool unborn);
    // The connection, to a file it can write.
    TEmuOutcome connect();
    // Its application id, layout and number of tables; readLayout() the last two.
    TEmuOutcome readFound(TFound& found);
    TEmuOutcome readLayout(TFound& found);
    // The file is ours, of a layout this program reads, with every table of it; proof otherwise.
    TEmuOutcome checkFound(const TFound& found);
    TEmuOutcome newer(qint64 layout);
    // The settings of the connection: a new file's pages, the log and when it is checkpointed.
    TEmuOutcome configure(const TFound& found);
    // A new file's tables, or an older one's steps up, in one transaction with the layout number.
    TEmuOutcome makeOrBringUp(TFound& found);
    // The file's identity (device and inode, and those of its log and index), and its page
    // size, as the store keeps them.
    TEmuOutcome identify();
    void close(bool checkpoint);
    // The path still names the file this store opened.
    bool sameFile() const;
    // Writes the log into the open file through this connection and closes it; `here`: the
    // path still names it.
    void letGo(bool here);
    // The log this connection writes is still this file's: nothing in it is another file's.
    bool logIsOwn();
    // The log written into the file wherever it now is, and cut to nothing; false when some of
    // it could not be.
    bool writeLogIntoFile();
    // The log that could not be written (parked as `log`) goes beside the file where it is `now`.
    void carryLog(const QString& log, const QString& now);
    // A copy of a file deleted while open, beside the path: its name, or empty when none could
    // be made. `throughLog`: read through this connection, with its log (else the file alone).
    QString keepDeleted(bool throughLog);
    bool finish(bool keep);
    // After a commit refused for want of space: the log is written into the file and cut back,
    // and the transaction's writes are made once more when no device changed meanwhile.
    bool commitAgain();
    // While a change is refused for want of space: a write of its own after a transaction that
    // changed nothing, which ends the want once it is kept.
    void tryRoom();
    // The Russian reason of a failed statement.
    QString reason(int code) const;

    // The connection to the file and how things are kept in it.
    TEmuStoreTables FTables;
    QString FFileName;
    // The same in the system's encoding, for the look at the path every call begins with.
    QByteArray FFileNameLocal;
    mutable std::recursive_mutex FLock;
    int FBusyMs;
    TCondition FCondition = TCondition::Unavailable;
    // Why the file cannot be used now (TCondition::Unavailable).
    QString FProblem;
    // The proof of damage found (TCondition::Damaged).
    TEmuOutcome FDamage;
    // The file opened, its log and its index, by device and inode, and what became of the file.
    EmuStoreFiles::TFileId FFile;
    EmuStoreFiles::TFileId FLog;
    EmuStoreFiles::TFileId FIndex;
    // The file's own identity and the page it is kept on, as the file was opened (empty and 0:
    // none could be read).
    QByteArray FIdentity;
    quint32 FIdentityPage = 0;
    TGone FGone = TGone::No;
    QString FGoneTo;
    // A log of another file kept aside at the opening, not told yet.
    QString FKeptLog;
    TEmuStoreFailures FFailures;
    // The open transaction (begin() to the matching commit() or rollback()).
    struct TTransaction {
        // Begun and not ended (nested ones join the outermost).
        int depth = 0;
        // Taken, and nothing in it failed.
        bool ok = false;
        // Rolled back on purpose: no failure to tell.
        bool abandoned = false;
        // Failed by proof of damage rather than a statement.
        bool stoppedByDamage = false;
        // The connection's changes when it began.
        qint64 changes = 0;
        // The device versions it read: its writes are made again only on them.
        TEmuByDevice<qint64> versions;
    };
    TTransaction FTx;
    bool FCommitStoppedByDamage = false;
};

// A transaction of the store for a scope: begun when made, committed only by commit(), rolled
// back when the scope ends otherwise (a failure, an early return, an exception). Transactions
// made while one is open join it, as begin() does.
class TEmuStoreTransaction {
public:
    explicit TEmuStoreTransaction(TEmuStore& store) : FStore(&store), FOk(store.begin()) { }
    ~TEmuStoreTransaction() { rollback(); }
    TEmuStoreTransaction(const TEmuStoreTransaction&) = delete;
    TEmuStoreTransaction& operator=(const TEmuStoreTransaction&) = delete;

    // The transaction was taken (else the store's error() says why; nothing may be written).
    bool ok() const { return FOk; }
    // Commits (the outermost one): false when it or anything in it failed, and it is then
    // rolled back. The transaction is over either way.
    bool commit()
    {
        TEmuStore* store = std::exchange(FStore, nullptr);
        return store && store->commit();
    }
    // Abandons it now (done by the end of the scope unless committed).
    void rollback()
    {
        if (TEmuStore* store = std::exchange(FStore, nullptr))
            store->rollback();
    }

private:
    TEmuStore* FStore;
    bool FOk;
};
