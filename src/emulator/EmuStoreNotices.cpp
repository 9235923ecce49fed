#include "EmuStoreNotices.h"

#include "emulator/EmuStore.h"
#include "emulator/EmuStoreFiles.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <sqlite3.h>

using namespace EmuStoreFiles;

QString EmuStoreNotices::Unavailable(const QString& reason)
{
    return QStringLiteral("Память ККТ недоступна: %1").arg(reason);
}

QString EmuStoreNotices::NotSaved(const QString& reason)
{
    return QStringLiteral("Не удалось сохранить память ККТ: %1").arg(reason);
}

QString EmuStoreNotices::Damaged()
{
    return QStringLiteral("Память ККТ повреждена и будет сохранена отдельно; начата работа с новой ККТ");
}

void TEmuStoreFailures::set(const QString& error, const QString& cause, bool atBegin)
{
    FError = error;
    FCause = cause;
    FCauseAtBegin = atBegin;
}

void TEmuStoreFailures::begun()
{
    if (FToldAtBegin)
        FToldCause.clear();
}

QString TEmuStoreFailures::take()
{
    FPending = false;
    if (FError.isEmpty() || FCause == FToldCause)
        return {};
    FToldCause = FCause;
    FToldAtBegin = FCauseAtBegin;
    return FError;
}

QString EmuStoreNotices::Reason(sqlite3* db, int code, const QString& file)
{
    const int errnoValue = db ? sqlite3_system_errno(db) : 0;
    const QString folder = QFileInfo(file).absolutePath();
    const auto sizeLimit = [] {
        return QStringLiteral("файл достиг предельного размера, разрешённого программе (%1 КБ)")
            .arg(FileSizeLimit() / 1024);
    };
    const auto readOnly = [&](const QString& otherwise) {
        // The file itself, or its folder, where the log is made beside it.
        if (!file.isEmpty() && QFileInfo::exists(file) && !Writable(file))
            return QStringLiteral("файл доступен только для чтения");
        if (!file.isEmpty() && QFileInfo::exists(folder) && !Writable(folder))
            return QStringLiteral("папка «%1» доступна только для чтения").arg(QDir::toNativeSeparators(folder));
        return otherwise;
    };
    switch (code & 0xFF) {
    case SQLITE_FULL: return AtSizeLimit(file, errnoValue) ? sizeLimit() : QStringLiteral("нет места на диске");
    case SQLITE_IOERR:
        if (errnoValue == ENOSPC)
            return QStringLiteral("нет места на диске");
        if (AtSizeLimit(file, errnoValue))
            return sizeLimit();
        if (errnoValue == EACCES || errnoValue == EPERM || errnoValue == EROFS)
            return readOnly(QStringLiteral("нет доступа к файлу или его папке"));
        return QStringLiteral("ошибка чтения или записи файла");
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return QStringLiteral("файл занят другой программой");
    case SQLITE_READONLY:
        if (code == SQLITE_READONLY_DIRECTORY || code == SQLITE_READONLY_CANTINIT)
            return readOnly(
                QStringLiteral("папка «%1» доступна только для чтения").arg(QDir::toNativeSeparators(folder)));
        return readOnly(QStringLiteral("файл доступен только для чтения"));
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_CANTOPEN: return readOnly(QStringLiteral("нет доступа к файлу или его папке"));
    case SQLITE_NOMEM: return QStringLiteral("недостаточно памяти");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return QStringLiteral("файл повреждён");
    default:
        return QStringLiteral("ошибка базы данных %1 (%2)")
            .arg(code)
            .arg(QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(code)));
    }
}

bool EmuStoreNotices::WantsRoom(sqlite3* db, int code, const QString& file)
{
    const int errnoValue = db ? sqlite3_system_errno(db) : 0;
    return (code & 0xFF) == SQLITE_FULL
        || ((code & 0xFF) == SQLITE_IOERR
            && (errnoValue == ENOSPC || errnoValue == EFBIG || AtSizeLimit(file, errnoValue)));
}

QString TEmuStore::reason(int code) const { return EmuStoreNotices::Reason(FTables.handle(), code, FFileName); }

QString TEmuStore::takeFailure()
{
    if (!FFailures.pending())
        return {};
    std::lock_guard guard(FLock);
    return FFailures.take();
}
