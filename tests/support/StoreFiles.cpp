/*
 * Opens a store file through its own SQLite connection to run SQL, read single numbers and raw
 * bytes, and reseal rows. Resealing picks its path from the file's user_version. A current layout
 * has its crc columns rewritten by SQL through a registered rowcheck function. An older layout is
 * remade through the store's layout-5 tables.
 */
#include "StoreFiles.h"

#include "emulator/EmuLayout5Tables.h"
#include "emulator/EmuStore.h"
#include "emulator/EmuStoreRowForm.h"

#include <QFile>

#include <gtest/gtest.h>
#include <sqlite3.h>

void Sql(const QString& file, const QString& statements)
{
    sqlite3* db = nullptr;
    // ASSERT_ returns from this function at once, so a file that cannot be opened runs no
    // statement.
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, statements.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK)
        << statements.toStdString() << ": " << (error ? error : sqlite3_errmsg(db));
    sqlite3_free(error);
    sqlite3_close(db);
}

namespace {

// rowcheck(table, values...): a row's check as the store computes it.
void RowCheck(sqlite3_context* context, int count, sqlite3_value** values)
{
    EmuRowForm::TRowCheck check(reinterpret_cast<const char*>(sqlite3_value_text(values[0])));
    for (int i = 1; i < count; ++i) {
        // The byte size is read before the value is decoded, so text is taken at its stored UTF-8
        // length.
        const int size = sqlite3_value_bytes(values[i]);
        switch (sqlite3_value_type(values[i])) {
        case SQLITE_INTEGER: check << qint64(sqlite3_value_int64(values[i])); break;
        case SQLITE_TEXT:
            check << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(values[i])), size);
            break;
        // Any type other than integer or text, NULL included, is fed as the bytes
        // sqlite3_value_blob gives; for NULL that is an empty view.
        default: check << QByteArrayView(static_cast<const char*>(sqlite3_value_blob(values[i])), size); break;
        }
    }
    sqlite3_result_int64(context, check.value());
}

// The checks of the current layout's rows made again from their values.
void ResealCurrent(const QString& file)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    // An argument count of -1 lets rowcheck take any number of values after the table name.
    ASSERT_EQ(sqlite3_create_function(db, "rowcheck", -1, SQLITE_UTF8, nullptr, RowCheck, nullptr, nullptr), SQLITE_OK);
    char* error = nullptr;
    // Every UPDATE runs in one immediate transaction. If a statement fails, exec stops and closing
    // the connection rolls back the open transaction, so no table is left half resealed. Rows with
    // a nonzero ticket get (a|K)-(a&K), which equals a XOR K, of their check a with that constant
    // K.
    const char* const reseal = "BEGIN IMMEDIATE;"
                               "UPDATE device_ids SET crc=rowcheck('device_ids', id, key);"
                               "UPDATE family_ids SET crc=rowcheck('family_ids', id, name);"
                               "UPDATE devices SET crc=rowcheck('devices', id, version);"
                               "UPDATE records SET crc=rowcheck('records', id, device, family, version, data);"
                               "UPDATE rows SET crc=rowcheck('rows', device, family, id, idx, data);"
                               "UPDATE documents SET crc=CASE WHEN ticket=0"
                               " THEN rowcheck('documents', device, number, session, data)"
                               " ELSE (rowcheck('documents', device, number, session, data)|1953063787)"
                               "-(rowcheck('documents', device, number, session, data)&1953063787) END;"
                               "UPDATE identity SET crc=rowcheck('identity', id, commits);"
                               "COMMIT";
    EXPECT_EQ(sqlite3_exec(db, reseal, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : sqlite3_errmsg(db));
    sqlite3_free(error);
    sqlite3_close(db);
}

} // namespace

void Reseal(const QString& file)
{
    // A file SqlNumber cannot read gives -1, which is below the current layout, so it takes the
    // older layout's path.
    if (SqlNumber(file, "PRAGMA user_version") >= TEmuStore::Layout) {
        ResealCurrent(file);
        return;
    }
    TEmuStoreTables tables;
    ASSERT_TRUE(tables.openFile(file, 5000).ok());
    ASSERT_TRUE(tables.exec("BEGIN IMMEDIATE"));
    const TEmuOutcome remade = TEmuLayout5Tables(tables).remakeWithChecks();
    ASSERT_TRUE(remade.ok()) << remade.why().toStdString() << ": " << tables.lastMessage();
    ASSERT_TRUE(tables.exec("COMMIT"));
}

void SqlResealed(const QString& file, const QString& statements)
{
    Sql(file, statements);
    Reseal(file);
}

qint64 SqlNumber(const QString& file, const char* query)
{
    sqlite3* db = nullptr;
    // -1 stays when the open, the preparation or the first step fails, or when the query gives no
    // row.
    qint64 value = -1;
    if (sqlite3_open(file.toUtf8().constData(), &db) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, query, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            value = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
    }
    // The connection is closed even after a failed open, since sqlite3_open can hand back a handle
    // on failure.
    sqlite3_close(db);
    return value;
}

QByteArray FileBytes(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
