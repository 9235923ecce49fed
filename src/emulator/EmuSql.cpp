#include "EmuSql.h"

#include <cstring>
#include <mutex>
#include <sqlite3.h>
#include <utility>

void EmuSqlSetUp()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Only taken before SQLite has initialised: when something in the process opened a
        // connection first, this answers SQLITE_MISUSE and SQLite keeps counting, which costs
        // time only.
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    });
}

TEmuStatement::TEmuStatement(sqlite3* db, const char* sql, bool kept)
{
    const int code = sqlite3_prepare_v3(db, sql, -1, kept ? SQLITE_PREPARE_PERSISTENT : 0, &FStmt, nullptr);
    if (code != SQLITE_OK) {
        FCode = db ? sqlite3_extended_errcode(db) : code;
        sqlite3_finalize(FStmt);
        FStmt = nullptr;
    }
}

TEmuStatement::~TEmuStatement() { sqlite3_finalize(FStmt); }

TEmuStatement::TEmuStatement(TEmuStatement&& other) noexcept
    : FStmt(std::exchange(other.FStmt, nullptr)), FCode(other.FCode), FStepped(other.FStepped),
      FTexts(std::move(other.FTexts))
{ }

TEmuStatement& TEmuStatement::operator=(TEmuStatement&& other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(FStmt);
        FStmt = std::exchange(other.FStmt, nullptr);
        FCode = other.FCode;
        FStepped = other.FStepped;
        FTexts = std::move(other.FTexts);
    }
    return *this;
}

TEmuStatement& TEmuStatement::bind(std::initializer_list<TEmuSqlValue> values)
{
    bindAll(values.begin(), values.end());
    return *this;
}

TEmuStatement& TEmuStatement::bind(std::span<const TEmuSqlValue> values)
{
    bindAll(values.data(), values.data() + values.size());
    return *this;
}

void TEmuStatement::bindAll(const TEmuSqlValue* begin, const TEmuSqlValue* end)
{
    if (FStepped)
        reset();
    // A parameter given no value is NULL, not the last run's (every value given is bound anew).
    if (end - begin < sqlite3_bind_parameter_count(FStmt))
        sqlite3_clear_bindings(FStmt);
    // The texts' UTF-8 is written into the statement's own buffer, made first as long as they can
    // be (three bytes a unit of UTF-16) so that it does not move while they are bound, and kept
    // with its room from run to run; blobs are bound from the caller's bytes, which live until
    // the statement has run (a statement is bound anew before every run). SQLite copies neither.
    qsizetype room = 0;
    for (const TEmuSqlValue* value = begin; value != end; ++value)
        if (const auto* text = std::get_if<QString>(value))
            room += 3 * text->size();
    if (FTexts.size() < room)
        FTexts.resize(room);
    char* out = room > 0 ? FTexts.data() : nullptr;
    int index = 1;
    for (const TEmuSqlValue* value = begin; value != end; ++value, ++index) {
        if (const auto* text = std::get_if<QString>(value)) {
            char* const from = out;
            bool plain = true;
            for (const QChar c : *text) {
                if (c.unicode() >= 0x80) {
                    plain = false;
                    break;
                }
                *out++ = char(c.unicode());
            }
            if (!plain) {
                const QByteArray utf8 = text->toUtf8();
                memcpy(from, utf8.constData(), size_t(utf8.size()));
                out = from + utf8.size();
            }
            // An empty text is still a text (never NULL).
            sqlite3_bind_text(FStmt, index, out != from ? from : "", int(out - from), SQLITE_STATIC);
        } else if (const auto* blob = std::get_if<QByteArray>(value)) {
            // An empty blob is still a blob (never NULL).
            sqlite3_bind_blob(FStmt, index, blob->isEmpty() ? "" : blob->constData(), int(blob->size()), SQLITE_STATIC);
        } else if (const auto* part = std::get_if<TEmuSqlPart>(value)) {
            const char* bytes = part->size > 0 ? part->bytes.constData() + part->from : "";
            sqlite3_bind_blob(FStmt, index, bytes, int(part->size), SQLITE_STATIC);
        } else {
            sqlite3_bind_int64(FStmt, index, std::get<qint64>(*value));
        }
    }
}

TEmuStatement::TStep TEmuStatement::step()
{
    if (!FStmt)
        return TStep::Failed;
    FStepped = true;
    switch (sqlite3_step(FStmt)) {
    case SQLITE_ROW: return TStep::Row;
    case SQLITE_DONE: return TStep::Done;
    default: FCode = sqlite3_extended_errcode(sqlite3_db_handle(FStmt)); return TStep::Failed;
    }
}

void TEmuStatement::reset()
{
    sqlite3_reset(FStmt);
    FStepped = false;
}

const char* TEmuStatement::sql() const { return FStmt ? sqlite3_sql(FStmt) : ""; }

TEmuStatement::TKind TEmuStatement::kind(int column) const
{
    switch (sqlite3_column_type(FStmt, column)) {
    case SQLITE_INTEGER: return TKind::Number;
    case SQLITE_FLOAT: return TKind::Real;
    case SQLITE_TEXT: return TKind::Text;
    case SQLITE_BLOB: return TKind::Blob;
    default: return TKind::Null;
    }
}

qint64 TEmuStatement::number(int column) const { return sqlite3_column_int64(FStmt, column); }

QString TEmuStatement::text(int column) const
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(FStmt, column)));
}

QByteArray TEmuStatement::blob(int column) const
{
    const void* bytes = sqlite3_column_blob(FStmt, column);
    return QByteArray(static_cast<const char*>(bytes), sqlite3_column_bytes(FStmt, column));
}

bool EmuSqlExec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool EmuSqlIsDamage(int code)
{
    const int primary = code & 0xFF;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        return true;
    if (primary != SQLITE_NOMEM)
        return false;
    // No store of this program asks for 16 MB at once: memory that is there was not the want.
    void* probe = sqlite3_malloc64(quint64(16) << 20);
    sqlite3_free(probe);
    return probe != nullptr;
}

bool EmuSqlFailsOnContent(int code)
{
    switch (code & 0xFF) {
    case SQLITE_ERROR:
    case SQLITE_CORRUPT:
    case SQLITE_TOOBIG:
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_FORMAT:
    case SQLITE_NOTADB: return true;
    default: return false;
    }
}

bool EmuSqlIsMissingPart(sqlite3* db, int code)
{
    if ((code & 0xFF) != SQLITE_ERROR || !db)
        return false;
    const char* message = sqlite3_errmsg(db);
    return qstrncmp(message, "no such table", 13) == 0 || qstrncmp(message, "no such column", 14) == 0;
}
