// The store's opening and the checks of what it opens: the path made ready, the connection,
// what the file holds, its layout brought up or its tables made, its identity.
#include "EmuStore.h"
#include "common/errors/Errors.h"
#include "emulator/EmuStoreFiles.h"
#include "emulator/EmuStoreLog.h"
#include "emulator/EmuStoreNotices.h"
#include "emulator/EmuStoreUpgrades.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sqlite3.h>

using namespace EmuStoreFiles;
using namespace EmuStoreNotices;

std::shared_ptr<TEmuStore> TEmuStore::inMemory()
{
    std::shared_ptr<TEmuStore> store(new TEmuStore({}));
    TEmuStoreTables& tables = store->FTables;
    const bool ok = tables.openMemory().ok()
        && tables.exec(QStringLiteral("PRAGMA page_size=%1").arg(NewPageSize).toUtf8().constData())
        && tables.exec("BEGIN IMMEDIATE") && tables.makeTables().ok() && tables.makeIdentity().ok()
        && tables.exec("COMMIT");
    if (!ok) {
        // The reason is taken before the connection is closed.
        const QString why = QString::fromUtf8(tables.isOpen() ? tables.lastMessage() : "недостаточно памяти");
        tables.close(true);
        throw EError(QStringLiteral("Не удалось создать память эмулятора ККТ: %1").arg(why));
    }
    store->FCondition = TCondition::Open;
    return store;
}

std::shared_ptr<TEmuStore> TEmuStore::openFile(const QString& path, int waitMs)
{
#ifdef SIGXFSZ
    // A file grown past the size limit is a failed write the call answers, not the end of the program.
    static std::once_flag ignored;
    std::call_once(ignored, [] { std::signal(SIGXFSZ, SIG_IGN); });
#endif
    std::shared_ptr<TEmuStore> store(new TEmuStore(QFileInfo(path).absoluteFilePath()));
    std::lock_guard guard(store->FLock);
    const int usual = store->FBusyMs;
    if (waitMs >= 0)
        store->FBusyMs = waitMs;
    if (!store->tryOpen()) {
        // Told as the first failure of its cause.
        store->FFailures.set(Unavailable(store->problem()), store->problem(), true);
        store->FFailures.raise();
    }
    store->FBusyMs = usual;
    store->FTables.setBusyTimeout(usual);
    return store;
}

bool TEmuStore::ensureOpen()
{
    if (FCondition == TCondition::Open)
        return true;
    if (FCondition != TCondition::Unavailable || FFileName.isEmpty())
        return false;
    return tryOpen();
}

bool TEmuStore::tryOpen()
{
    TFound found;
    TEmuOutcome outcome = prepareFile();
    if (outcome.ok())
        outcome = connect();
    if (outcome.ok())
        outcome = readFound(found);
    if (outcome.ok())
        outcome = checkFound(found);
    if (outcome.ok())
        outcome = configure(found);
    if (outcome.ok())
        outcome = makeOrBringUp(found);
    if (outcome.ok())
        outcome = identify();
    if (outcome.ok()) {
        FCondition = TCondition::Open;
        FProblem.clear();
        return true;
    }
    // Proof marks the store damaged; any other failure leaves the file as it is, with its reason.
    if (outcome.damaged())
        markDamaged(outcome.why(), outcome.damage());
    else if (outcome.code() != 0 && EmuSqlIsDamage(outcome.code()))
        markDamaged(QString::fromUtf8(FTables.lastMessage()));
    else if (outcome.code() != 0)
        FProblem = Reason(FTables.handle(), outcome.code(), FFileName);
    else
        FProblem = outcome.why();
    // Closed as it is: nothing written into a file refused (its log is kept as found), and no log
    // removed by its name.
    close(false);
    return false;
}

TEmuOutcome TEmuStore::prepareFile()
{
    const QFileInfo info(FFileName);
    // (A file this process holds open as a store has been written; it is not opened again here.)
    const bool unborn = !info.exists() || (!IsOpenHere(FileIdOf(FFileName)) && NeverWritten(FFileName));
    if (const TEmuOutcome log = keepForeignLog(unborn); !log.ok())
        return log;
    // A file whose header was never written holds nothing: it is made as a new store. One of
    // zeroes is cut back to no bytes first, as the database takes it.
    if (unborn && info.exists() && info.size() > 0) {
        QFile empty(FFileName);
        if (!empty.resize(0))
            return TEmuOutcome::unavailable(empty.error() == QFileDevice::ResizeError && !Writable(FFileName)
                    ? QStringLiteral("файл доступен только для чтения")
                    : QStringLiteral("не удалось подготовить пустой файл: %1").arg(empty.errorString()));
    }
    if (!QDir().mkpath(info.absolutePath()))
        return TEmuOutcome::unavailable(
            QStringLiteral("не удалось создать папку «%1»").arg(QDir::toNativeSeparators(info.absolutePath())));
    return TEmuOutcome::done();
}

TEmuOutcome TEmuStore::keepForeignLog(bool unborn)
{
    // A log that is not the file's own is never applied: it is kept under a dated name instead,
    // with every commit it holds, and the index beside it, which describes that log, is removed
    // (a program that still holds the other file keeps its own). Whose it is: a log and index a
    // program holds for another file (one that stood here and was moved or replaced under it); a
    // log beside a file that holds nothing (the database would remove it as it makes the new
    // file); else what the log tells of itself (EmuStoreLog.h). A file this process holds open
    // is not read again beside SQLite (closing another descriptor of it would drop the locks
    // SQLite holds on it); its connection judged the log as it opened.
    const QString wal = FFileName + QStringLiteral("-wal");
    const QString shm = FFileName + QStringLiteral("-shm");
    const bool logged = QFileInfo(wal).size() > 0;
    QString why;
    if (IndexServesAnotherFile(shm, FFileName))
        why = QStringLiteral("a program holds the log and its index for another file");
    else if (logged && unborn)
        why = QStringLiteral("the file holds nothing");
    else if (logged && !IsOpenHere(FileIdOf(FFileName)))
        why = EmuStoreLog::JudgeBeside(FFileName, wal, shm).why;
    if (why.isEmpty())
        return TEmuOutcome::done();
    const QString kept = logged ? DatedName(wal, "kept") : QString();
    if (logged ? !QFile::rename(wal, kept) : QFileInfo::exists(wal) && !QFile::remove(wal))
        return TEmuOutcome::unavailable(
            QStringLiteral("рядом с файлом лежит журнал другого файла («%1»), и его не удалось переименовать")
                .arg(QDir::toNativeSeparators(wal)));
    QFile::remove(shm);
    qWarning("The emulated registers' memory %s: the log of another file beside it (%s) is %s", qPrintable(FFileName),
        qPrintable(why), logged ? qPrintable(QStringLiteral("kept as ") + kept) : "empty and removed");
    FKeptLog = kept;
    return TEmuOutcome::done();
}

TEmuOutcome TEmuStore::connect()
{
    const TEmuOutcome opened = FTables.openFile(FFileName, FBusyMs);
    if (opened.ok() && FTables.readOnly())
        return TEmuOutcome::failure(SQLITE_READONLY);
    return opened;
}

TEmuOutcome TEmuStore::readFound(TFound& found)
{
    TEmuOutcome read = FTables.number("PRAGMA application_id", found.application);
    if (read.ok())
        read = readLayout(found);
    // A header or schema that fails on what it holds (a format SQLite does not support, a schema
    // it cannot parse) is damage; a failure for want of access or time is not.
    if (read.failed() && !read.damaged() && EmuSqlFailsOnContent(read.code()))
        return TEmuOutcome::proof(QString::fromUtf8(FTables.lastMessage()));
    return read;
}

TEmuOutcome TEmuStore::readLayout(TFound& found)
{
    const TEmuOutcome read = FTables.number("PRAGMA user_version", found.layout);
    return read.ok() ? FTables.number("SELECT count(*) FROM sqlite_schema", found.tables) : read;
}

TEmuOutcome TEmuStore::checkFound(const TFound& found)
{
    const bool made = found.tables != 0;
    if (made && found.application != ApplicationId)
        return TEmuOutcome::proof(QStringLiteral("not a register store"), TDamage::Foreign);
    if (found.layout > Layout)
        return newer(found.layout);
    if (made && found.layout < 1)
        return TEmuOutcome::proof(QStringLiteral("layout %1").arg(found.layout), TDamage::Unreadable);
    if (made && found.layout < Layout && !EmuCanUpgrade(int(found.layout)))
        return TEmuOutcome::proof(
            QStringLiteral("layout %1 has no step up to %2").arg(found.layout).arg(Layout), TDamage::Older);
    // A store of this layout that lost a table or its identity is damaged, not busy.
    if (made && found.layout == Layout) {
        const TEmuOutcome tables = FTables.checkTables();
        QByteArray id;
        qint64 commits = 0;
        return tables.ok() ? FTables.identity(id, commits) : tables;
    }
    return TEmuOutcome::done();
}

TEmuOutcome TEmuStore::newer(qint64 layout)
{
    return TEmuOutcome::proof(
        QStringLiteral("layout %1, this program writes %2").arg(layout).arg(Layout), TDamage::Newer);
}

TEmuOutcome TEmuStore::configure(const TFound& found)
{
    // Nothing was written before this point: a file found damaged is kept as it was. A new file
    // takes small pages (before anything is written, while it still can).
    if (found.tables == 0)
        FTables.exec(QStringLiteral("PRAGMA page_size=%1").arg(NewPageSize).toUtf8().constData());
    QString mode;
    FTables.each("PRAGMA journal_mode=WAL", {}, [&mode](const TEmuStatement& row) { mode = row.text(0); });
    if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        return TEmuOutcome::failure(FTables.lastCode() != SQLITE_OK ? FTables.lastCode() : SQLITE_BUSY);
    FTables.exec("PRAGMA synchronous=NORMAL");
    // The log is copied into the file once it holds 1 MB of pages (1,024 of a new file's 1 KB
    // pages, 256 of an older file's 4 KB ones) and cut back to 1 MB after, so that it stays small
    // beside the data: a volume with a few megabytes free or a file-size limit of 2 MB takes it
    // as long as the database itself fits.
    qint64 pageSize = 0;
    if (!FTables.number("PRAGMA page_size", pageSize).ok() || pageSize <= 0)
        pageSize = 4096;
    FTables.exec(QStringLiteral("PRAGMA wal_autocheckpoint=%1").arg(1048576 / pageSize).toUtf8().constData());
    FTables.exec("PRAGMA journal_size_limit=1048576");
    return TEmuOutcome::done();
}

TEmuOutcome TEmuStore::makeOrBringUp(TFound& found)
{
    if (found.tables != 0 && found.layout == Layout)
        return TEmuOutcome::done();
    // A new file gets the tables; an older one its steps up, each with its layout number, all or
    // nothing.
    if (!FTables.exec("BEGIN IMMEDIATE"))
        return TEmuOutcome::failure(FTables.lastCode());
    // Another program may have made or brought up the file meanwhile: as it is now.
    TEmuOutcome outcome = readLayout(found);
    if (outcome.ok() && found.layout > Layout) {
        FTables.exec("ROLLBACK");
        return newer(found.layout);
    }
    if (outcome.ok() && found.tables == 0) {
        outcome = FTables.makeTables();
        if (outcome.ok())
            outcome = FTables.makeIdentity();
        found.layout = Layout;
    }
    if (outcome.ok() && found.layout < Layout) {
        outcome = EmuUpgrade(FTables, int(found.layout));
        // A statement of the steps that fails on the file's content (a value a table does not
        // take, a part missing) is no upgrade either; one that failed for want of space, access
        // or time is tried again later.
        if (outcome.failed() && !outcome.damaged() && EmuSqlFailsOnContent(outcome.code()))
            outcome = TEmuOutcome::proof(
                QStringLiteral("%1: %2").arg(outcome.why(), QString::fromUtf8(FTables.lastMessage())));
        if (outcome.damaged()) {
            // Nothing of the steps is kept: the file is put aside as it was found.
            FTables.exec("ROLLBACK");
            return TEmuOutcome::proof(
                QStringLiteral("%1: %2").arg(QLatin1String(OlderLayout), outcome.why()), TDamage::Older);
        }
    }
    if (outcome.ok() && FTables.exec(QStringLiteral("PRAGMA user_version=%1").arg(Layout).toUtf8().constData())
        && FTables.exec(QStringLiteral("PRAGMA application_id=%1").arg(ApplicationId).toUtf8().constData())
        && FTables.exec("COMMIT"))
        return TEmuOutcome::done();
    const int code = outcome.code() != 0 ? outcome.code() : FTables.lastCode();
    FTables.exec("ROLLBACK");
    return TEmuOutcome::failure(code);
}

TEmuOutcome TEmuStore::identify()
{
    const TFileId file = FileIdOf(FFileName);
    if (!file.known())
        return TEmuOutcome::failure(SQLITE_CANTOPEN);
    int pageSize = 0;
    if (const TEmuOutcome read = FTables.readPageSize(pageSize); !read.ok())
        return read;
    FFile = file;
    // The log and the index this connection holds, known by the names that give them now: a name
    // is removed at the letting go only while it still gives them.
    const auto held = [](const QString& name) {
        const TFileId id = FileIdOf(name);
        return IsOpenHere(id) ? id : TFileId {};
    };
    FLog = held(FFileName + QStringLiteral("-wal"));
    FIndex = held(FFileName + QStringLiteral("-shm"));
    // Its own identity, told from another file's in its log at the letting go.
    QByteArray id;
    qint64 commits = 0, page = 0;
    const bool known = FTables.identity(id, commits).ok()
        && FTables.number("SELECT rootpage FROM sqlite_schema WHERE type='table' AND name='identity'", page).ok();
    FIdentity = known ? id : QByteArray();
    FIdentityPage = known ? quint32(page) : 0;
    return TEmuOutcome::done();
}
