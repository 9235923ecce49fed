#pragma once
// One SQL statement on the registers' store: the one way the store and its upgrade steps
// prepare a statement, bind its parameters, step through its rows and read their columns
// (RAII over sqlite3_stmt). And how a result code of SQLite is read: proof of damage, a part of
// the file missing.
#include <QByteArray>
#include <QString>

#include <initializer_list>
#include <span>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

// A part of a blob, bound as a blob of its own without being copied out (the blob is held,
// shared, as long as the value is).
struct TEmuSqlPart {
    QByteArray bytes;
    qsizetype from = 0;
    qsizetype size = 0;
};

// A parameter of a statement: a text (bound as UTF-8), a blob or a part of one (never NULL, even
// when empty) or a number.
using TEmuSqlValue = std::variant<QString, QByteArray, qint64, TEmuSqlPart>;

class TEmuStatement {
public:
    enum class TStep { Row, Done, Failed };
    // What a column of a row holds.
    enum class TKind { Number, Real, Text, Blob, Null };

    TEmuStatement() = default;
    // Prepares `sql` on `db` (`kept`: it is kept and used again and again); prepared() tells
    // whether it could be, code() why not.
    TEmuStatement(sqlite3* db, const char* sql, bool kept = false);
    ~TEmuStatement();
    TEmuStatement(TEmuStatement&& other) noexcept;
    TEmuStatement& operator=(TEmuStatement&& other) noexcept;
    TEmuStatement(const TEmuStatement&) = delete;
    TEmuStatement& operator=(const TEmuStatement&) = delete;

    bool prepared() const { return FStmt != nullptr; }
    // Back at its start with its parameters cleared, then `values` bound from ?1 on.
    TEmuStatement& bind(std::initializer_list<TEmuSqlValue> values);
    TEmuStatement& bind(std::span<const TEmuSqlValue> values);
    // The next row, the end, or a failure (code() tells which).
    TStep step();
    // Back at its start (its parameters kept), holding nothing of the file between two uses.
    void reset();
    // The extended result code of the last failure, of the preparation or of a step.
    int code() const { return FCode; }
    // The statement's text (for the log).
    const char* sql() const;

    // The columns of the row the statement stands on.
    TKind kind(int column) const;
    qint64 number(int column) const;
    QString text(int column) const;
    QByteArray blob(int column) const;

private:
    void bindAll(const TEmuSqlValue* begin, const TEmuSqlValue* end);

    sqlite3_stmt* FStmt = nullptr;
    int FCode = 0;
    // Stepped since it was last reset (it is reset before it is bound again).
    bool FStepped = false;
    // The UTF-8 of the texts bound for the next run.
    QByteArray FTexts;
};

// Runs SQL that returns no rows and binds nothing (pragmas, BEGIN, COMMIT); false when it failed.
bool EmuSqlExec(sqlite3* db, const char* sql);

// Sets SQLite up for this process once, before its first connection: no count of the memory it
// takes, which costs a lock at every allocation and which nothing here reads. Called before
// every connection the store opens.
void EmuSqlSetUp();
// A result code that proves the file is no sound database: damage SQLite found, bytes that are no
// database, or out of memory while memory is at hand (SQLite asked for more than a store of this
// program ever takes, for what the file says: a damaged page or schema; no later try changes that).
bool EmuSqlIsDamage(int code);
// A statement failed on what the file holds, not on the disk, access, memory, time or another
// program: a table or a column missing, a value its table does not take, a format SQLite does
// not support, bytes that are no database.
bool EmuSqlFailsOnContent(int code);
// A failure that names a table or a column the file does not have: a part of the store is gone.
bool EmuSqlIsMissingPart(sqlite3* db, int code);
