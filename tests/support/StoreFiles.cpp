#include "StoreFiles.h"

#include "emulator/EmuLayout5Tables.h"

#include <QFile>

#include <gtest/gtest.h>
#include <sqlite3.h>

void Sql(const QString& file, const QString& statements)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, statements.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK)
        << statements.toStdString() << ": " << (error ? error : sqlite3_errmsg(db));
    sqlite3_free(error);
    sqlite3_close(db);
}

void Reseal(const QString& file)
{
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
    qint64 value = -1;
    if (sqlite3_open(file.toUtf8().constData(), &db) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, query, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            value = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return value;
}

QByteArray FileBytes(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
