/*
 * Builds the Russian sentences the emulated registers' store tells the user, and decides which
 * failure is news. Reason turns a SQLite result code, together with the system error and the state
 * of the file and its folder, into a phrase. WantsRoom tells a refusal for want of space apart
 * from other failures. TEmuStoreFailures keeps the last failure and the cause last told, so that
 * one cause is reported once until the store works again. TEmuStore::takeFailure reads that state
 * under the store's lock.
 */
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

QString EmuStoreNotices::LeftAsItIs(const QString& failure, const QString& file)
{
    return QStringLiteral("%1.\nФайл «%2» не изменён. Пока причина не устранена, ККТ отвечает на вызовы "
                          "ошибкой; когда она устранена, ККТ работает дальше с этой памятью.")
        .arg(failure, QDir::toNativeSeparators(file));
}

QString EmuStoreNotices::NotPutAside(const QString& file, const QString& error)
{
    return QStringLiteral("Память эмулятора ККТ «%1» повреждена, и её не удалось сохранить отдельно: %2.\n"
                          "Начата работа с новой ККТ; её состояние не будет сохранено после выхода из программы.")
        .arg(QDir::toNativeSeparators(file), error);
}

QString EmuStoreNotices::PutAside(TEmuDamage damage, const QString& file, const QString& kept)
{
    const QString keptName = QDir::toNativeSeparators(kept);
    switch (damage) {
    case TEmuDamage::Foreign:
        return QStringLiteral("Файл «%1» — база данных другой программы, а не память эмулятора ККТ. "
                              "Он сохранён под именем «%2»; начата работа с новой ККТ.")
            .arg(QDir::toNativeSeparators(file), keptName);
    case TEmuDamage::Newer:
        return QStringLiteral("Память эмулятора ККТ записана более новой версией программы, и эта версия "
                              "не может её прочитать. Она сохранена в файле «%1» для той версии; "
                              "начата работа с новой ККТ.")
            .arg(keptName);
    case TEmuDamage::Older:
        return QStringLiteral("Память эмулятора ККТ записана прежней версией программы, и её не удалось "
                              "перенести в нынешний формат. Она сохранена в файле «%1»; начата работа с новой "
                              "ККТ, её нужно зарегистрировать заново.")
            .arg(keptName);
    // Unreadable leaves the switch and falls to the return below, which also answers any value the
    // switch does not name.
    case TEmuDamage::Unreadable: break;
    }
    return QStringLiteral("Память эмулятора ККТ повреждена и не может быть прочитана. "
                          "Она сохранена в файле «%1»; начата работа с новой ККТ.")
        .arg(keptName);
}

QString EmuStoreNotices::NewStoreUnavailable(const QString& problem)
{
    return QStringLiteral("\nНовая память ККТ сейчас недоступна: %1.").arg(problem);
}

// The text follows what the store saw become of its file; No and Replaced share the "replaced"
// wording. An empty goneTo() means no new name is known, so a deleted file's content is told as
// lost. The second sentence depends on whether a file now stands at the path.
QString EmuStoreNotices::Gone(const TEmuStore& failed, const QString& path, bool existed)
{
    const QString file = QDir::toNativeSeparators(path);
    const QString now = QDir::toNativeSeparators(failed.goneTo());
    QString notice;
    switch (failed.gone()) {
    case TEmuStore::TGone::Moved:
        notice = QStringLiteral("Файл памяти эмулятора ККТ «%1» перемещён, теперь это «%2». Всё, что ККТ "
                                "сохранила, осталось в нём.")
                     .arg(file, now);
        break;
    case TEmuStore::TGone::Deleted:
        notice = now.isEmpty()
            ? QStringLiteral("Файл памяти эмулятора ККТ «%1» удалён, и его содержимое не удалось сохранить.").arg(file)
            : QStringLiteral("Файл памяти эмулятора ККТ «%1» удалён. Всё, что ККТ сохранила, записано "
                             "в файл «%2».")
                  .arg(file, now);
        break;
    case TEmuStore::TGone::No:
    case TEmuStore::TGone::Replaced:
        notice = now.isEmpty()
            ? QStringLiteral("Файл памяти эмулятора ККТ «%1» заменён другим файлом.").arg(file)
            : QStringLiteral("Файл памяти эмулятора ККТ «%1» заменён другим файлом; прежний файл теперь «%2».")
                  .arg(file, now);
        break;
    }
    return notice
        + (existed
                ? QStringLiteral("\nРабота продолжена с файлом «%1», который теперь находится на этом месте.").arg(file)
                : QStringLiteral("\nНачата работа с новой ККТ в файле «%1»: прежних документов в ней нет. Чтобы "
                                 "вернуться к прежней памяти, закройте программы и верните файл на место.")
                      .arg(file));
}

QString EmuStoreNotices::LogKept(const QString& file, const QString& kept)
{
    return QStringLiteral("Рядом с файлом памяти эмулятора ККТ «%1» лежал журнал изменений другого файла. Он "
                          "не применён и сохранён как «%2»: записанное в нём относится к тому файлу. Работа "
                          "продолжена с файлом «%1» и его собственными документами.")
        .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(kept));
}

void TEmuStoreFailures::set(const QString& error, const QString& cause, bool atBegin)
{
    FError = error;
    FCause = cause;
    FCauseAtBegin = atBegin;
}

// Only a cause that was told because a transaction could not be begun ends when one is begun. A
// cause told for a refused change stays told until kept() clears it.
void TEmuStoreFailures::begun()
{
    if (FToldAtBegin)
        FToldCause.clear();
}

// Pending is cleared even when nothing is returned. Example: the cause "нет места на диске" is
// told once; if set() gives the same cause again, this returns empty, until kept() or begun()
// clears FToldCause.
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
    // Without a connection there is no system error to read, so 0 stands for none and the errno
    // tests below never match.
    const int errnoValue = db ? sqlite3_system_errno(db) : 0;
    const QString folder = QFileInfo(file).absolutePath();
    const auto sizeLimit = [] {
        return QStringLiteral("файл достиг предельного размера, разрешённого программе (%1 КБ)")
            .arg(FileSizeLimit() / 1024);
    };
    // The file is tested before its folder, since an unwritable file explains the failure by
    // itself. The folder matters because the log is created beside the file. Each test needs a
    // non-empty path that exists; otherwise the caller's phrase is used.
    const auto readOnly = [&](const QString& otherwise) {
        // The file itself, or its folder, where the log is made beside it.
        if (!file.isEmpty() && QFileInfo::exists(file) && !Writable(file))
            return QStringLiteral("файл доступен только для чтения");
        if (!file.isEmpty() && QFileInfo::exists(folder) && !Writable(folder))
            return QStringLiteral("папка «%1» доступна только для чтения").arg(QDir::toNativeSeparators(folder));
        return otherwise;
    };
    // Extended result codes keep their primary code in the low byte. SQLITE_IOERR_WRITE is 778,
    // and 778 & 0xFF is 10, which is SQLITE_IOERR.
    switch (code & 0xFF) {
    case SQLITE_FULL: return AtSizeLimit(file, errnoValue) ? sizeLimit() : QStringLiteral("нет места на диске");
    case SQLITE_IOERR:
        // A full disk is tested before the size limit, so ENOSPC is never reported as the
        // program's limit.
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
        // These extended codes are compared whole, because only they name the folder or the log's
        // set-up; other read-only codes blame the file.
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
    // An unlisted code keeps its full number. The message comes from the connection when one
    // exists, else from SQLite's generic text for the code.
    default:
        return QStringLiteral("ошибка базы данных %1 (%2)")
            .arg(code)
            .arg(QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(code)));
    }
}

// EFBIG and the size of the files count as well as SQLITE_FULL and ENOSPC, because a commit
// refused at the file-size limit also wants room.
bool EmuStoreNotices::WantsRoom(sqlite3* db, int code, const QString& file)
{
    const int errnoValue = db ? sqlite3_system_errno(db) : 0;
    return (code & 0xFF) == SQLITE_FULL
        || ((code & 0xFF) == SQLITE_IOERR
            && (errnoValue == ENOSPC || errnoValue == EFBIG || AtSizeLimit(file, errnoValue)));
}

// The store's own connection and path are used, so the system error comes from the statement that
// just failed on it.
QString TEmuStore::reason(int code) const { return EmuStoreNotices::Reason(FTables.handle(), code, FFileName); }

QString TEmuStore::takeFailure()
{
    // The atomic flag is read without the lock as a cheap early exit. take() then runs under the
    // lock, which guards the rest of the failure state.
    if (!FFailures.pending())
        return {};
    std::lock_guard guard(FLock);
    return FFailures.take();
}
