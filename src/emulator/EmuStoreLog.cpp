#include "EmuStoreLog.h"

#include "emulator/EmuSql.h"
#include "emulator/EmuStoreFiles.h"

#include <QFile>
#include <QThread>
#include <QUrl>
#include <QtEndian>

#include <sqlite3.h>

namespace {

constexpr int LogHeaderSize = 32;
constexpr int FrameHeaderSize = 24;
constexpr quint32 LogMagic = 0x377f0682;
constexpr quint32 LogFormat = 3007000;
// A database's header: its page size at 16 (1 for 65,536), its application id at 68.
constexpr int FileHeaderSize = 100;

quint32 BigEndian(const char* bytes) { return qFromBigEndian<quint32>(bytes); }

// SQLite's checksum of a log: two sums carried on over 32-bit words in the byte order the log's
// magic names.
void Sum(bool bigEndian, const char* data, qsizetype size, quint32& s0, quint32& s1)
{
    for (qsizetype i = 0; i + 8 <= size; i += 8) {
        const quint32 a = bigEndian ? qFromBigEndian<quint32>(data + i) : qFromLittleEndian<quint32>(data + i);
        const quint32 b = bigEndian ? qFromBigEndian<quint32>(data + i + 4) : qFromLittleEndian<quint32>(data + i + 4);
        s0 += a + s1;
        s1 += b + s0;
    }
}

// A variable-length integer of a page at `at` (advanced past it); false past `end`.
bool Varint(const QByteArray& page, int& at, int end, quint64& value)
{
    value = 0;
    for (int i = 0; i < 9; ++i) {
        if (at >= end)
            return false;
        const quint8 byte = quint8(page[at++]);
        if (i == 8) {
            value = (value << 8) | byte;
            return true;
        }
        value = (value << 7) | (byte & 0x7F);
        if (!(byte & 0x80))
            return true;
    }
    return true;
}

// The file read without its log: a connection of its own that takes the file as it is.
QByteArray ReadIdentity(const QString& file, quint32& page, qint64& commits)
{
    QUrl url = QUrl::fromLocalFile(file);
    url.setScheme(QStringLiteral("file"));
    url.setQuery(QStringLiteral("immutable=1"));
    sqlite3* db = nullptr;
    QByteArray id;
    EmuSqlSetUp();
    if (sqlite3_open_v2(url.toEncoded().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr)
        == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db,
                "SELECT (SELECT rootpage FROM sqlite_schema WHERE type='table' AND name='identity'), id, commits"
                " FROM identity",
                -1, &stmt, nullptr)
                == SQLITE_OK
            && sqlite3_step(stmt) == SQLITE_ROW) {
            page = quint32(sqlite3_column_int64(stmt, 0));
            id = QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, 1)), sqlite3_column_bytes(stmt, 1));
            commits = sqlite3_column_int64(stmt, 2);
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    if (id.isEmpty())
        page = 0;
    return id;
}

} // namespace

bool EmuStoreLog::ReadFileFacts(const QString& file, TFileFacts& facts)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = f.read(FileHeaderSize);
    f.close();
    if (header.size() < FileHeaderSize || !header.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return false;
    const quint16 size = qFromBigEndian<quint16>(header.constData() + 16);
    facts.pageSize = size == 1 ? 65536 : size;
    facts.application = BigEndian(header.constData() + 68);
    facts.identity = ReadIdentity(file, facts.identityPage, facts.commits);
    return true;
}

bool EmuStoreLog::ReadCommitted(const QString& name, TImages& images)
{
    images = {};
    QFile log(name);
    if (!log.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = log.read(LogHeaderSize);
    if (header.size() < LogHeaderSize)
        return false;
    const quint32 magic = BigEndian(header.constData());
    const quint32 pageSize = BigEndian(header.constData() + 8);
    if ((magic & ~1u) != LogMagic || BigEndian(header.constData() + 4) != LogFormat || pageSize < 512
        || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return false;
    const bool bigEndian = magic & 1;
    quint32 s0 = 0, s1 = 0;
    Sum(bigEndian, header.constData(), 24, s0, s1);
    if (s0 != BigEndian(header.constData() + 24) || s1 != BigEndian(header.constData() + 28))
        return false;
    const QByteArray salts = header.mid(16, 8);
    // The frames of the commit being read, kept until a frame ends it.
    QHash<quint32, QByteArray> pending;
    bool committed = false;
    for (;;) {
        const QByteArray frame = log.read(FrameHeaderSize + pageSize);
        if (frame.size() < FrameHeaderSize + qsizetype(pageSize) || frame.mid(8, 8) != salts)
            break;
        Sum(bigEndian, frame.constData(), 8, s0, s1);
        Sum(bigEndian, frame.constData() + FrameHeaderSize, pageSize, s0, s1);
        if (s0 != BigEndian(frame.constData() + 16) || s1 != BigEndian(frame.constData() + 20))
            break;
        pending.insert(BigEndian(frame.constData()), frame.mid(FrameHeaderSize));
        if (BigEndian(frame.constData() + 4) != 0) {
            for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
                if (qint64 count = -1; images.firstCount < 0 && !IdentityOnPage(it.value(), &count).isEmpty())
                    images.firstCount = count;
                images.pages.insert(it.key(), it.value());
            }
            pending.clear();
            committed = true;
        }
    }
    images.pageSize = int(pageSize);
    return committed;
}

QByteArray EmuStoreLog::IdentityOnPage(const QByteArray& page, qint64* commits)
{
    // A leaf of a table (13) with one cell; the cell: its payload's size, its row id, then the
    // record: the size of its header, the type of each column (the id, a blob of 16 bytes: 44;
    // the count of commits and the row's check, integers: 1..6, 8 or 9), the columns.
    if (page.size() < 512 || quint8(page[0]) != 13 || qFromBigEndian<quint16>(page.constData() + 3) != 1)
        return {};
    int at = qFromBigEndian<quint16>(page.constData() + 8);
    const int end = int(page.size());
    quint64 payload = 0, rowid = 0, headerSize = 0, idType = 0, countType = 0, checkType = 0;
    if (!Varint(page, at, end, payload) || !Varint(page, at, end, rowid))
        return {};
    const int record = at;
    if (!Varint(page, at, end, headerSize) || !Varint(page, at, end, idType) || !Varint(page, at, end, countType)
        || !Varint(page, at, end, checkType))
        return {};
    const auto integer = [](quint64 type) { return (type >= 1 && type <= 6) || type == 8 || type == 9; };
    if (idType != 44 || !integer(countType) || !integer(checkType) || at != record + int(headerSize)
        || record + int(payload) > end)
        return {};
    if (commits) {
        // An integer of 1, 2, 3, 4, 6 or 8 bytes, big-endian with its sign; 0 and 1 have no bytes.
        static constexpr int Sizes[] = {0, 1, 2, 3, 4, 6, 8};
        qint64 value = countType == 9 ? 1 : 0;
        if (countType <= 6) {
            const int size = Sizes[countType];
            for (int i = 0; i < size; ++i)
                value = (value << 8) | quint8(page[at + 16 + i]);
            if (size < 8 && size > 0 && (quint8(page[at + 16]) & 0x80))
                value -= qint64(1) << (8 * size);
        }
        *commits = value;
    }
    return page.mid(at, 16);
}

EmuStoreLog::TVerdict EmuStoreLog::Judge(const QString& name, const TFileFacts& facts)
{
    TImages log;
    if (!ReadCommitted(name, log))
        return {TOwner::Nothing, {}};
    if (log.pageSize != facts.pageSize)
        return {TOwner::Foreign,
            QStringLiteral("pages of %1 bytes, the file's of %2").arg(log.pageSize).arg(facts.pageSize)};
    // A file made with its first commits still in its log has no application id of its own yet.
    if (const auto first = log.pages.constFind(1); first != log.pages.cend() && facts.application != 0) {
        const quint32 application = BigEndian(first->constData() + 68);
        if (application != facts.application)
            return {TOwner::Foreign,
                QStringLiteral("application id %1, the file's %2").arg(application).arg(facts.application)};
    }
    if (facts.identity.isEmpty())
        return {TOwner::Own, {}};
    if (const auto own = log.pages.constFind(facts.identityPage);
        own != log.pages.cend() && IdentityOnPage(*own) != facts.identity)
        return {TOwner::Foreign, QStringLiteral("the page of the file's identity is another's")};
    for (auto it = log.pages.cbegin(); it != log.pages.cend(); ++it) {
        const QByteArray id = IdentityOnPage(it.value());
        if (!id.isEmpty() && id != facts.identity)
            return {TOwner::Foreign, QStringLiteral("the identity of another store")};
    }
    // The log goes on from the file: its first commit comes at most right after the file's last
    // (the log starts anew only once all of it is in the file). One that comes later is the log
    // of a later copy of this file (the file is an older copy put back).
    if (facts.commits >= 0 && log.firstCount > facts.commits + 1)
        return {TOwner::Foreign,
            QStringLiteral("commits from %1 on, the file's last %2").arg(log.firstCount).arg(facts.commits)};
    return {TOwner::Own, {}};
}

EmuStoreLog::TVerdict EmuStoreLog::JudgeBeside(const QString& file, const QString& name, const QString& index)
{
    // At most about a fifth of a second: another program's commit holds the writer's lock for a
    // few milliseconds at most, and a checkpoint of the 1 MB the log is kept to about as long.
    constexpr int Tries = 100;
    constexpr unsigned long PauseMs = 2;
    for (int tries = 0; tries < Tries; ++tries) {
        if (tries > 0)
            QThread::msleep(PauseMs);
        const EmuStoreFiles::TQuietLog quiet(file, index);
        TFileFacts facts;
        if (quiet.held()) {
            if (!ReadFileFacts(file, facts))
                return {TOwner::Own, {}};
            const TVerdict verdict = Judge(name, facts);
            // A program began on the file meanwhile (it made the index): read again, under its
            // index's locks.
            if (quiet.indexMade())
                continue;
            return verdict;
        }
        if (quiet.busy())
            continue;
        // No such locks here: the file's facts read before and after the log, trusted only when
        // the same (every checkpoint that copies a commit raises the count of commits).
        TFileFacts after;
        if (!ReadFileFacts(file, facts))
            return {TOwner::Own, {}};
        const TVerdict verdict = Judge(name, facts);
        if (!ReadFileFacts(file, after) || !(after == facts))
            return {TOwner::Own, {}};
        return verdict;
    }
    return {TOwner::Own, {}};
}
