#include "EmuStoreFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

qint64 SizeOf(const QString& file)
{
    struct stat st { };
    return ::stat(file.toLocal8Bit().constData(), &st) == 0 ? qint64(st.st_size) : 0;
}

} // namespace

qint64 EmuStoreFiles::FileSizeLimit()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return -1;
    return qint64(limit.rlim_cur);
}

bool EmuStoreFiles::AtSizeLimit(const QString& file, int errnoValue)
{
    const qint64 limit = FileSizeLimit();
    if (limit < 0)
        return false;
    if (errnoValue == EFBIG)
        return true;
    // A write that stopped short of the limit by less than a page or two.
    constexpr qint64 Slack = 65536;
    return SizeOf(file) + Slack >= limit || SizeOf(file + QStringLiteral("-wal")) + Slack >= limit;
}

bool EmuStoreFiles::Writable(const QString& path) { return ::access(path.toLocal8Bit().constData(), W_OK) == 0; }

bool EmuStoreFiles::NeverWritten(const QString& file)
{
    QFile f(file);
    if (f.size() == 0)
        return true;
    if (f.size() > 1024 * 1024 || !f.open(QIODevice::ReadOnly))
        return false;
    const auto zeroes = [](const QByteArray& bytes) {
        return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
    };
    // A store's file starts with its header: the rest is read only when that is missing.
    const QByteArray head = f.read(100);
    if (!zeroes(head))
        return false;
    const QByteArray rest = f.readAll();
    return head.size() + rest.size() == f.size() && zeroes(rest);
}

bool EmuStoreFiles::FindOpenFile(quint64 device, quint64 inode, QString& path, bool& deleted)
{
#ifdef Q_OS_LINUX
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(fds)) {
        const QByteArray link = QByteArray("/proc/self/fd/") + entry->d_name;
        struct stat st { };
        if (entry->d_name[0] == '.' || ::stat(link.constData(), &st) != 0 || quint64(st.st_dev) != device
            || quint64(st.st_ino) != inode)
            continue;
        char target[4096];
        const ssize_t size = ::readlink(link.constData(), target, sizeof target - 1);
        if (size <= 0)
            continue;
        path = QString::fromLocal8Bit(target, int(size));
        deleted = st.st_nlink == 0;
        if (deleted && path.endsWith(QLatin1String(" (deleted)")))
            path.chop(10);
        found = true;
        break;
    }
    ::closedir(fds);
    return found;
#else
    Q_UNUSED(device);
    Q_UNUSED(inode);
    Q_UNUSED(path);
    Q_UNUSED(deleted);
    return false;
#endif
}

QString EmuStoreFiles::DatedName(const QString& file, const char* what)
{
    const QString base = file + QLatin1Char('.') + QLatin1String(what) + QLatin1Char('-')
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = base + QStringLiteral("-%1").arg(n);
    return name;
}
