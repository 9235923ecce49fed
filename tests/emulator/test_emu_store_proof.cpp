// The registers' memory proves what it reads: the file's identity is there and whole, and every
// transaction that changed something counts itself in it; what fails its check is damage found
// before anything is answered or written, and the file is put aside as it was found.
#include "ScriptedDialogs.h"
#include "StoreFiles.h"
#include "driver/Fendrix.h"
#include "emulator/EmuStore.h"
#include "emulator/EmuTesting.h"
#include "emulator/families/emuFN.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// A world of one register whose fiscal storage is not registered yet, kept in `file`.
TEmuWorldConfig FileWorld(const QString& file)
{
    TEmuWorldConfig config;
    config.devices[0].fnPhase = TEmuFNPhase::Fresh;
    config.storeFile = file;
    return config;
}

void RegisterFN(TFendrix& driver)
{
    driver.setReportTypeInt(0);
    ASSERT_EQ(driver.FNBeginRegistrationReport(), 0);
    driver.setINN(QStringLiteral("7707083893"));
    driver.setKKTRegistrationNumber(QStringLiteral("0000000001010091"));
    driver.setTaxType(1);
    driver.setWorkMode(0);
    ASSERT_EQ(driver.FNBuildRegistrationReport(), 0);
}

// The file's identity, read with a connection of its own (empty when there is none).
QByteArray IdentityOf(const QString& file)
{
    sqlite3* db = nullptr;
    QByteArray id;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT id FROM identity", -1, &stmt, nullptr) == SQLITE_OK
            && sqlite3_step(stmt) == SQLITE_ROW)
            id = QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, 0)), sqlite3_column_bytes(stmt, 0));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return id;
}

// The files put aside in the folder (without their logs).
QStringList KeptAside(const QTemporaryDir& folder)
{
    return QDir(folder.path())
        .entryList({QStringLiteral("registers.db.damaged-*")}, QDir::Files)
        .filter(QRegularExpression(QStringLiteral("damaged-[0-9-]+$")));
}

} // namespace

TEST(EmuStoreIdentity, EachFileHasItsOwnAndEveryCommitOfAChangeCountsItself)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("registers.db"));
    const QString other = folder.filePath(QStringLiteral("other.db"));
    qint64 registered = 0;
    {
        ResetEmuWorld(FileWorld(file));
        TFendrix driver;
        const qint64 made = SqlNumber(file, "SELECT commits FROM identity");
        RegisterFN(driver);
        registered = SqlNumber(file, "SELECT commits FROM identity");
        EXPECT_GT(registered, made) << "a call that made a document counts its commit";
        // A call that only reads commits nothing and counts nothing.
        ASSERT_EQ(driver.FNGetStatus(), 0);
        EXPECT_EQ(SqlNumber(file, "SELECT commits FROM identity"), registered);
        ResetEmuWorld(FileWorld(other));
        ResetEmuWorld();
    }
    EXPECT_EQ(SqlNumber(file, "SELECT count(*) FROM identity"), 1);
    const QByteArray id = IdentityOf(file);
    EXPECT_EQ(id.size(), 16);
    EXPECT_EQ(IdentityOf(other).size(), 16);
    EXPECT_NE(IdentityOf(other), id) << "two files made apart have identities of their own";
    // The next program keeps the file's identity and counts on from where the last one left.
    {
        ResetEmuWorld(FileWorld(file));
        TFendrix driver;
        driver.setCheckType(0);
        ASSERT_EQ(driver.OpenSession(), 0);
        ResetEmuWorld();
    }
    EXPECT_EQ(IdentityOf(file), id);
    EXPECT_GT(SqlNumber(file, "SELECT commits FROM identity"), registered);
}

TEST(EmuStoreIdentity, AFileWhoseIdentityIsMissingOrNotWholeIsPutAsideAsFound)
{
    const struct {
        const char* name;
        const char* spoil;
    } cases[] = {
        {"no identity row", "DELETE FROM identity"},
        {"two identity rows", "INSERT INTO identity SELECT * FROM identity"},
        {"the identity table gone", "DROP TABLE identity"},
        {"a count that is not the one checked", "UPDATE identity SET commits=commits+1"},
        {"an identity of other bytes", "UPDATE identity SET id=randomblob(16)"},
        {"an identity cut short", "UPDATE identity SET id=substr(id, 1, 15)"},
        {"an identity as text", "UPDATE identity SET id=CAST(id AS TEXT)"},
        {"a check that is not a whole number", "UPDATE identity SET crc=crc+0.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("registers.db"));
        {
            ResetEmuWorld(FileWorld(file));
            TFendrix driver;
            RegisterFN(driver);
            ResetEmuWorld();
        }
        Sql(file, QString::fromLatin1(c.spoil));
        const QByteArray spoilt = FileBytes(file);

        auto setup = ResetEmuWorld(FileWorld(file));
        ASSERT_EQ(setup.ui.storeNotices.size(), 1);
        EXPECT_TRUE(setup.ui.storeNotices[0].contains(QStringLiteral("повреждена")))
            << setup.ui.storeNotices[0].toStdString();
        const QStringList kept = KeptAside(folder);
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(FileBytes(folder.filePath(kept[0])), spoilt) << "the file is kept as it was found";
        // The new file at the path has an identity of its own.
        EXPECT_EQ(IdentityOf(file).size(), 16);
        EXPECT_EQ(EmuFN::Phase(setup.world.device()), TEmuFNPhase::Fresh);
        ResetEmuWorld();
    }
}
