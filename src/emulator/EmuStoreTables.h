#pragma once
// The store's tables on its connection to the file, and how each thing is kept in them: a
// device's version, a family's record (its head, and its pieces when it is long), a fiscal
// document's row. The one place that knows the rows' form: the store's calls and the upgrade
// steps read and write through it, so that a change to how a record is kept (its pieces, its
// head, a new column) is made here alone. It judges nothing: each function answers what it came
// to (EmuStoreOutcome.h) and the store decides what a failure means for its transaction.
//
// The tables of the current layout (TEmuStore::Layout):
//   device_ids(id, key, crc)                   the id the file gives a device (key "COM<n>", or
//                                              "world" for the world's own rows), from 1 up,
//                                              never taken back; a key has one id
//   family_ids(id, name, crc)                  the same for a family's name
//   devices(id, version, crc)                  one row per device the store knows, by its id;
//                                              the version grows with every call that changed
//                                              something
//   records(id, device, family, version, data, crc)   one per family state record, its rowid
//                                              device << 40 | family << 24: the head, "I" and
//                                              the record, or "C", the number of pieces and the
//                                              length when it is kept in pieces; empty: the
//                                              mark of a family reset
//   rows(id, device, family, idx, data, crc)   the pieces of records, numbered from 0, their
//                                              rowid the record's + idx + 1, each nearly a page
//                                              long (as long as a row keeps in its cell), so
//                                              that a head or a piece is found with one seek
//                                              and a piece rewritten is one page written
//   documents(device, number, session, ticket, data, crc)   the fiscal storage's archive: one
//                                              row per document addressed by its number (1..n
//                                              without a gap, a unique index), the operator's
//                                              ticket beside it; read when asked for, never
//                                              whole; the documents that wait for their ticket
//                                              and each session's documents are indexed. A
//                                              table with a rowid: a document overflows its
//                                              page, and a table keyed by its row would read
//                                              the whole of every row it compares on the way
//                                              to one
//   identity(id, commits, crc)                 one row: the file's own 16 random bytes, made
//                                              with the file (or when it is brought up), and
//                                              the count of the transactions that committed a
//                                              change, which every such commit raises, so that
//                                              this row's page is among the pages of every
//                                              commit in the log
// The ids are checked as the file is opened (checkTables()): each id row whole, no key or name
// with two ids, and every row of devices, records and rows naming ids the file has.
// Every row carries its check (crc): the CRC-32 of its table's name and of all its values, its
// key included, each with its kind and length, so that one bit changed anywhere in a row, or a
// row moved to another key, fails it. A document's ticket is mixed in as a mark the check takes
// in place when the ticket comes (no other value of the row is read for it, and a row that
// failed its check still fails it). Every reading of a row checks it, and the kind of each
// value, before anything of it is given: a row that fails is proof of damage.
// A statement is kept by the address of its text and is in use until its rows are read: a
// function given a statement's rows does not run the same statement again.
#include "emulator/EmuSql.h"
#include "emulator/EmuStoreOutcome.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

struct sqlite3;

// A fiscal document's row: its number, whether the operator's ticket came, its bytes.
struct TEmuDocumentRow {
    qint64 number = 0;
    bool ticket = false;
    QByteArray data;
};

// Values by a device's key, for the few devices a call touches: kept in a list searched in
// order, whose room stays when it is emptied, so that a call's transaction allocates nothing for
// them once the first has run (a hash would be made and freed at every call).
template <typename T> class TEmuByDevice {
public:
    const T* find(const QString& device) const
    {
        for (const auto& [key, value] : FItems)
            if (key == device)
                return &value;
        return nullptr;
    }
    void insert(const QString& device, const T& value)
    {
        for (auto& [key, kept] : FItems)
            if (key == device) {
                kept = value;
                return;
            }
        FItems.emplace_back(device, value);
    }
    void remove(const QString& device)
    {
        std::erase_if(FItems, [&device](const auto& item) { return item.first == device; });
    }
    void clear() { FItems.clear(); }
    auto begin() const { return FItems.cbegin(); }
    auto end() const { return FItems.cend(); }

private:
    std::vector<std::pair<QString, T>> FItems;
};

class TEmuStoreTables {
public:
    TEmuStoreTables() = default;
    ~TEmuStoreTables() { close(true); }
    TEmuStoreTables(const TEmuStoreTables&) = delete;
    TEmuStoreTables& operator=(const TEmuStoreTables&) = delete;

    // ---- The connection ----
    // Opens the file, made when missing, waiting `busyMs` at most for another program; failed
    // with the code otherwise (the connection's message and the system's error then tell more:
    // the caller closes it).
    TEmuOutcome openFile(const QString& path, int busyMs);
    // A private database in memory.
    TEmuOutcome openMemory();
    // Closes the connection (the statements first); `checkpoint`: as SQLite closes the last
    // connection (the log written into the file and removed), otherwise closed as it is, with
    // no log written into the file nor removed by its name.
    void close(bool checkpoint);
    bool isOpen() const { return FDb != nullptr; }
    // How long a statement waits for another program's transaction.
    void setBusyTimeout(int ms);
    // The connection, for what SQLite tells beside a statement (the system's error).
    sqlite3* handle() const { return FDb; }
    // SQL that returns no rows and binds nothing (pragmas, BEGIN, COMMIT); false when it failed.
    bool exec(const char* sql);
    // The same for a literal run at every call (its BEGIN and COMMIT): its statement is prepared
    // once and kept, as the statements of the tables are.
    bool execKept(const char* sql);
    // The file was opened for reading only (the system lets this process write no more).
    bool readOnly() const;
    // A transaction is open on the connection.
    bool inTransaction() const;
    // Writes the log into the file (`mode`: SQLite's checkpoint mode); false when that failed.
    // `log` and `copied`: the pages in the log and those written.
    bool checkpoint(int mode, int* log = nullptr, int* copied = nullptr);
    // A copy of the database as it is now, into the new file `path`.
    TEmuOutcome copyTo(const QString& path);
    // Rows changed on the connection since it opened.
    qint64 totalChanges() const;
    // The connection's last failure, its extended code and its message (for the log).
    int lastCode() const;
    const char* lastMessage() const;

    // ---- The layout's tables ----
    // Makes the tables and indexes of the current layout that are not there.
    TEmuOutcome makeTables();
    // Every table of the current layout is there and the ids hold (see above); damaged (what is
    // wrong) otherwise.
    TEmuOutcome checkTables();
    // The size of the file's pages, read once (records longer than a piece that fits one are
    // kept in pieces).
    TEmuOutcome readPageSize(int& size);

    // ---- The file's identity ----
    // Its bytes.
    static constexpr qsizetype IdentitySize = 16;
    // A new identity: random bytes and no commit counted yet (in the transaction that makes the
    // file or brings it up, on a table with no row).
    TEmuOutcome makeIdentity();
    // The identity: found with its bytes and the commits counted; damaged unless there is one
    // row, whole and well formed.
    TEmuOutcome identity(QByteArray& id, qint64& commits);
    // Counts a commit of the open transaction in the identity (which is read and checked first).
    // Not one of the writes kept to be made again: a transaction made again counts itself.
    TEmuOutcome countCommit();

    // ---- What a call's transaction read and wrote, kept after its commit ----
    // The identity's count and the devices' versions a call's transaction read or wrote are kept
    // once it commits, with the file's data version just after that commit (SQLite's, which any
    // commit moves: this connection's, another connection's or another program's). While a
    // later call's transaction finds that data version still the file's as it begins, nothing
    // was committed since and what was kept is what the file holds: it is used instead of read
    // again. Otherwise it is dropped and read (and checked) as ever. beginKept() once a call's
    // BEGIN holds the file; keptCommitted() once its COMMIT held; dropKept() after a rollback,
    // a failure, or a commit made otherwise (a commit made again after room was made).
    void beginKept();
    void keptCommitted();
    void dropKept();

    // ---- Bringing a file up (EmuStoreUpgrades.h) ----
    // While on, a row an earlier layout wrote, before the step that checks rows, is read
    // without its check (it has none); every other row is checked as ever.
    void readEarlierRows(bool on) { FEarlierRows = on; }
    bool readsEarlierRows() const { return FEarlierRows; }

    // ---- Statements of the caller's own (a layout's rows an upgrade step reads) ----
    // `sql` is a literal: its statement is prepared once and kept by its address. `row` is given
    // the statement on each row; when it answers bool, false stops there.
    template <typename Fn> TEmuOutcome each(const char* sql, std::initializer_list<TEmuSqlValue> values, Fn&& row);
    // A statement that returns no rows: a write.
    TEmuOutcome run(const char* sql, std::initializer_list<TEmuSqlValue> values = {});
    // A statement that answers one number (left as it is when there is no row).
    TEmuOutcome number(const char* sql, qint64& value);

    // ---- The transaction's writes, kept to be made again ----
    // From now on every write is kept, until forgetWrites().
    void keepWrites();
    void forgetWrites();
    // Makes the kept writes again in the open transaction (after a commit refused for want of
    // space); failed with the first statement that failed.
    TEmuOutcome makeWritesAgain();

    // ---- Devices ----
    // Found with the version, or missing.
    TEmuOutcome version(const QString& device, qint64& version);
    TEmuOutcome setVersion(const QString& device, quint64 version);
    // Forgets a device: its row, its records and rows, its documents.
    TEmuOutcome removeDevice(const QString& device);
    // The families whose record's version is above `version` or below 1, with that version.
    TEmuOutcome changedSince(const QString& device, quint64 version, QList<QPair<QString, qint64>>& families);

    // ---- Records ----
    // Found with the head of a family's record as kept (empty: the mark of a reset), or
    // missing: whether a record is kept, nothing more read.
    TEmuOutcome recordHead(const QString& device, const QString& family, QByteArray& head, quint64& version);
    // A family's record whole, its pieces joined: found with its bytes and version; missing when
    // there is none or it is the mark of a reset; damaged when its pieces do not make it whole.
    TEmuOutcome readRecord(const QString& device, const QString& family, QByteArray& bytes, quint64& version);
    // Writes a family's record as it is kept, under `version`. `saved`: the bytes the store
    // holds of it now (only the pieces that differ are written, those beyond the new length
    // removed); null when that is not known (every piece written, any other removed).
    TEmuOutcome writeRecord(const QString& device, const QString& family, quint64 version, const QByteArray& bytes,
        const QByteArray* saved);
    // The mark of a family reset: an empty record.
    TEmuOutcome markReset(const QString& device, const QString& family, quint64 version);
    // The devices that have records, by their keys.
    TEmuOutcome recordDevices(QStringList& devices);
    // Rows of records and of their pieces this process has read for the store.
    static quint64 recordRowsRead();

    // ---- Fiscal documents ----
    TEmuOutcome document(const QString& device, qint64 number, TEmuDocumentRow& row);
    // The first row of a session's documents with a number from..to.
    TEmuOutcome nextDocumentInSession(
        const QString& device, qint64 session, qint64 from, qint64 to, TEmuDocumentRow& row);
    // Whether a document's row is there (nothing read but its key).
    TEmuOutcome hasDocument(const QString& device, qint64 number);
    // Adds the row of a new document (a number that is taken is refused, never overwritten).
    TEmuOutcome addDocument(const QString& device, qint64 number, qint64 session, bool ticket, const QByteArray& data);
    // Replaces a document's bytes; missing when there is no such row.
    TEmuOutcome rewriteDocument(const QString& device, qint64 number, const QByteArray& data);
    // Gives the ticket to the first `limit` (-1: all) documents up to `upTo` that wait for one.
    TEmuOutcome confirmDocuments(const QString& device, qint64 upTo, qint64 limit, qint64& confirmed);
    // The first document that waits for its ticket (0: none).
    TEmuOutcome firstUnconfirmed(const QString& device, qint64& number);
    TEmuOutcome removeDocuments(const QString& device);
    // Document rows this process has read.
    static quint64 documentRowsRead();

private:
    // The tables of layout 5, which the upgrade steps write as they were, run their statements
    // as these tables do.
    friend class TEmuLayout5Tables;

    // The kept statement of `sql` with `values` bound; null when it could not be prepared
    // (`failure` says why).
    template <typename Values> TEmuStatement* bound(const char* sql, const Values& values, TEmuOutcome& failure);
    TEmuOutcome stepped(TEmuStatement& stmt);
    // A write of values listed at run time.
    TEmuOutcome runValues(const char* sql, std::span<const TEmuSqlValue> values);
    // A write that is not kept to be made again.
    TEmuOutcome runOnce(const char* sql, std::initializer_list<TEmuSqlValue> values);
    // The length of a record's pieces in this file.
    TEmuOutcome pieceSize(qsizetype& size);
    // The first row of a statement on a device's documents (read into `row` and checked when
    // given), or missing. `byRowid`: the statement gives the row's rowid, by which it is read.
    TEmuOutcome documentRow(const QString& device, const char* sql, std::initializer_list<TEmuSqlValue> values,
        TEmuDocumentRow* row, bool byRowid);
    // A record's row: its head (or the mark of a reset) under `version`.
    TEmuOutcome putRecord(qint64 device, qint64 family, quint64 version, const QByteArray& head);
    // The id of a device's key (`family`: of a family's name): found, read and checked from the
    // file once, or missing; made when `make` (in the open transaction).
    TEmuOutcome idOf(bool family, const QString& name, bool make, qint64& id);
    // The ids hold: each row whole, one id a name, every row naming known ids.
    TEmuOutcome checkIds();

    // What the last commit left, forgotten (its room kept).
    void forgetKept();
    // The data version of the file as this connection sees it (false: not known).
    bool dataVersion(unsigned& version) const;

    // A write kept: its statement and its values, FWriteValues[from, from + count). The values of
    // all of a transaction's writes are kept in one list whose room stays when it is emptied, so
    // that keeping them allocates nothing once the first calls have run.
    struct TWrite {
        const char* sql;
        size_t from;
        size_t count;
    };

    sqlite3* FDb = nullptr;
    std::unordered_map<const char*, TEmuStatement> FStatements;
    bool FKeepWrites = false;
    std::vector<TWrite> FWrites;
    std::vector<TEmuSqlValue> FWriteValues;
    int FPageSize = 0;
    // Rows an earlier layout wrote, without their check, are read as they are (a file being
    // brought up).
    bool FEarlierRows = false;
    // What the last call's commit left: valid while the file's data version is `at`.
    struct TKept {
        bool valid = false;
        unsigned at = 0;
        QByteArray id;
        qint64 commits = -1; // -1: not kept
        TEmuByDevice<qint64> versions;
    };
    TKept FKept;
    // The ids read from the file (never taken back, so kept while it is open), and those the
    // open transaction made, known once it commits.
    TEmuByDevice<qint64> FDeviceIds;
    TEmuByDevice<qint64> FFamilyIds;
    struct TMadeId {
        bool family;
        QString name;
        qint64 id;
    };
    std::vector<TMadeId> FMadeIds;
    // A call's transaction is open (between beginKept() and its end): what it read or wrote of
    // the identity and the devices' versions (a device removed: none), kept if it commits.
    bool FKeeping = false;
    QByteArray FSeenId;
    qint64 FSeenCommits = -1;
    TEmuByDevice<std::optional<qint64>> FSeenVersions;
};

template <typename Values>
TEmuStatement* TEmuStoreTables::bound(const char* sql, const Values& values, TEmuOutcome& failure)
{
    auto it = FStatements.find(sql);
    if (it == FStatements.end()) {
        TEmuStatement made(FDb, sql, true);
        if (!made.prepared()) {
            failure = TEmuOutcome::failure(made.code(), QString::fromUtf8(sql));
            return nullptr;
        }
        it = FStatements.emplace(sql, std::move(made)).first;
    }
    return &it->second.bind(values);
}

template <typename Fn>
TEmuOutcome TEmuStoreTables::each(const char* sql, std::initializer_list<TEmuSqlValue> values, Fn&& row)
{
    TEmuOutcome failure;
    TEmuStatement* stmt = bound(sql, values, failure);
    if (!stmt)
        return failure;
    TEmuStatement::TStep step;
    while ((step = stmt->step()) == TEmuStatement::TStep::Row) {
        if constexpr (std::is_same_v<std::invoke_result_t<Fn&, const TEmuStatement&>, bool>) {
            if (!row(std::as_const(*stmt)))
                break;
        } else {
            row(std::as_const(*stmt));
        }
    }
    stmt->reset();
    return step == TEmuStatement::TStep::Failed ? TEmuOutcome::failure(stmt->code(), QString::fromUtf8(sql))
                                                : TEmuOutcome::done();
}
