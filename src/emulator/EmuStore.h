#pragma once
// The durable memory of the emulated registers: an SQLite database that both programs open, in
// the user's data folder, or a private one in memory (tests and benchmarks).
//
// Layout (the layout number is the database's user_version; its application_id marks it ours):
//   devices(key, version)                      one row per register (key "COM<n>"), and the
//                                              world's own row (key "world"); the version grows
//                                              with every call that changed something
//   records(device, family, version, data)     one per family state record: "I" and the
//                                              record, or "C" when it is kept in pieces (list
//                                              -1 of rows, so that a change rewrites the piece
//                                              it falls in); empty: the family was reset
//   rows(device, family, list, idx, data)      lists that only grow (the fiscal archive, the
//                                              session's receipts), one row per element
//
// Every register call runs in one IMMEDIATE transaction: it reads the device's version first
// (another program may have moved it) and commits what the call changed before it returns, so
// that a document made by a call is in the file when the call returns and no two programs
// issue the same number. WAL journal with synchronous=NORMAL: a commit is in the log before
// the call returns, which survives a killed process (the log is replayed at the next open); a
// power loss may lose the last commits but never damages the file.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

class TEmuStore {
public:
    // The layout this program writes; a store of a newer layout is refused, never misread.
    static constexpr int Layout = 1;
    static constexpr int ApplicationId = 0x4C6D4552;

    ~TEmuStore();
    TEmuStore(const TEmuStore&) = delete;
    TEmuStore& operator=(const TEmuStore&) = delete;

    // A private store in memory: nothing is written to disk.
    static std::shared_ptr<TEmuStore> inMemory();
    // The store in a file (its folder is made). A file that does not open, is damaged, is not a
    // register store or was written by a newer layout is renamed aside and a new store started
    // in its place; `aside` then receives the name it was kept under (else it is cleared).
    // Null only when not even a new file can be made there (`error` says why).
    static std::shared_ptr<TEmuStore> openFile(const QString& path, QString* aside = nullptr, QString* error = nullptr);
    // The file both programs keep the registers' memory in, under the user's data folder.
    static QString defaultPath();

    // The file, or empty for a store in memory.
    const QString& fileName() const { return FFileName; }
    bool inMemoryOnly() const { return FFileName.isEmpty(); }

    // A write transaction (waits while another program holds the store, up to a time-out);
    // false when it could not be taken. Nested calls join the open transaction. The connection's
    // lock is held from begin() to the matching commit(): pair them even when begin() failed.
    bool begin();
    // Commits (the outermost call); false when the commit failed (the changes are rolled back).
    bool commit();

    // Devices: the version (0 for a device the store does not know).
    quint64 version(const QString& device);
    void setVersion(const QString& device, quint64 version);
    // Forgets a device: its row, its records and rows.
    void removeDevice(const QString& device);

    // Records of a device.
    bool record(const QString& device, const QString& family, QByteArray& data, quint64& version);
    void putRecord(const QString& device, const QString& family, quint64 version, const QByteArray& data);
    // The families whose record was written after `version`.
    QList<QString> changedSince(const QString& device, quint64 version);

    // Rows of a growing list.
    QList<QByteArray> rows(const QString& device, const QString& family, int list);
    void putRow(const QString& device, const QString& family, int list, qint64 index, const QByteArray& data);
    // Removes the rows from `index` on.
    void removeRows(const QString& device, const QString& family, int list, qint64 fromIndex);

    // The last error of the connection (empty: none so far).
    QString lastError() const;
    // The first failure to keep something, once: the user is told about it a single time.
    QString takeFailure();

    // ---- Fiscal documents ----
    // The fiscal storage's archive: documents(device, number, session, ticket, data), one row
    // per document addressed by its number, the operator's ticket beside it; the documents that
    // wait for their ticket and each session's documents are indexed. Writes join the open
    // transaction: a document commits or rolls back with the call that made it.
    enum class TRead { Found, Missing, Failed };
    struct TDocumentRow {
        qint64 number = 0;
        bool ticket = false;
        QByteArray data;
    };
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
    explicit TEmuStore(sqlite3* db, QString fileName);
    using TValue = std::variant<QString, QByteArray, qint64>;
    sqlite3_stmt* statement(const char* sql);
    // The statement with its parameters bound in order (texts, blobs and numbers).
    sqlite3_stmt* query(const char* sql, std::initializer_list<TValue> values);
    // Steps through the statement's rows, then resets it.
    template <typename Fn>
    void eachRow(sqlite3_stmt* stmt, Fn fn);
    bool exec(const char* sql);
    bool step(sqlite3_stmt* stmt);
    void fail(const char* what);
    static sqlite3* openPrepared(const QString& path, QString& why);

    sqlite3* FDb = nullptr;
    QString FFileName;
    std::recursive_mutex FLock;
    int FDepth = 0;
    QHash<const char*, sqlite3_stmt*> FStatements;
    QString FError;
    bool FFailureTold = false;
    std::atomic<bool> FFailed{false};
};
