#include "common/settings/SettingsFile.h"

#include "common/errors/Dialogs.h"
#include "common/platform/TextFile.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QStringDecoder>
#include <QTemporaryFile>

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>

namespace {

bool ReadWhole(const QString& fileName, QByteArray& bytes, QString& error)
{
    QFile file(fileName);
    if (!file.exists()) {
        bytes.clear();
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return false;
    }
    return true;
}

// A new scratch folder. It is made in the user's runtime folder (XDG_RUNTIME_DIR), else in
// /dev/shm, which are kept in memory on Linux: the settings library forces what it writes onto
// the disk (a lock file and the file, each a wait of tens of milliseconds while the disk is
// busy), which buys nothing for files that live no longer than the run. Where neither is a
// folder the program can write in, the temporary folder. Named without the application's name,
// which the program may not have set yet (a check may begin before the application object).
QString NewScratchFolderTemplate(const char* name)
{
    QString root = QDir::tempPath();
    for (const QString& candidate : {qEnvironmentVariable("XDG_RUNTIME_DIR"), QStringLiteral("/dev/shm")}) {
        const QFileInfo folder(candidate);
        if (!candidate.isEmpty() && folder.isDir() && folder.isWritable()) {
            root = candidate;
            break;
        }
    }
    return root + QLatin1Char('/') + QLatin1String(name) + QStringLiteral("-XXXXXX");
}

// Writes a file of the scratch folder under a name of its own first, renamed once it is written
// whole, so that a reader never takes a file half written. Unlike the file a user keeps, it is
// not forced onto the disk: it lives no longer than the run and is read back from the system's
// cache, so that wait (tens of milliseconds while the disk is busy) would buy nothing.
bool WriteScratch(const QString& fileName, const QByteArray& bytes, QString& error)
{
    QTemporaryFile file(fileName + QStringLiteral(".XXXXXX"));
    const bool written
        = file.open() && file.write(bytes) == bytes.size() && file.flush() && file.error() == QFileDevice::NoError;
    if (!written) {
        error = file.errorString();
        return false;
    }
    // A scratch name is not used twice, but a file left under it would keep the rename from
    // taking its place.
    QFile::remove(fileName);
    if (!file.rename(fileName)) {
        error = file.errorString();
        return false;
    }
    file.setAutoRemove(false); // it is the scratch file now
    return true;
}

// A value in a form that compares equal however it was typed: what was set (a number, a
// flag) and what was read back from the file (its text) give the same; a value of another
// type (a date, a size) by its type and its bytes.
QString Canonical(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QByteArray: return QStringLiteral("b:") + QString::fromLatin1(value.toByteArray().toHex());
    case QMetaType::QStringList: return QStringLiteral("l:") + value.toStringList().join(QChar(0x1F));
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double: return QStringLiteral("s:") + value.toString();
    default: {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << value;
        return QStringLiteral("v:") + QString::fromLatin1(bytes.toHex());
    }
    }
}

bool IsUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    [[maybe_unused]] const QString text = decoder(bytes);
    return !decoder.hasError();
}

using TValues = QMap<QString, QVariant>;

// Every key of the settings with its value as Canonical gives it.
QMap<QString, QString> CanonicalValues(const QSettings& settings)
{
    QMap<QString, QString> values;
    for (const QString& key : settings.allKeys())
        values.insert(key, Canonical(settings.value(key)));
    return values;
}

QMap<QString, QString> CanonicalValues(const TValues& values)
{
    QMap<QString, QString> canonical;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        canonical.insert(it.key(), Canonical(*it));
    return canonical;
}

// The settings reader and writer at work on files of a scratch folder: what the reader makes
// of given bytes, and what the writer writes for given values. A file name is never used
// twice, so that no file the settings library has cached is read again.
class TIniBench {
public:
    explicit TIniBench(const QString& folder) : FFolder(folder) { }

    // The keys and values the reader finds in the bytes; `whole` is false when it met a line
    // it does not take. False with the reason when the bytes could not be put in a file.
    bool Read(const QByteArray& bytes, TValues& values, bool& whole, QString& error)
    {
        const QString fileName = NewFile();
        if (!WriteScratch(fileName, bytes, error))
            return false;
        ReadFile(fileName, values, whole);
        return true;
    }
    // The bytes the writer writes for the values.
    bool Write(const TValues& values, QByteArray& bytes, QString& error)
    {
        const QString fileName = NewFile();
        {
            QSettings written(fileName, QSettings::IniFormat);
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                written.setValue(it.key(), *it);
            written.sync();
            if (written.status() == QSettings::AccessError) {
                error = QStringLiteral("не удалось записать временный файл");
                return false;
            }
        }
        return ReadWhole(fileName, bytes, error);
    }
    // Whether the values come back exactly as they went in (the same keys, the same values,
    // every line taken) once the writer wrote them: `bytes` gets what it wrote. `readWhole` is
    // the text the values were read from, every line taken, when they were: a writer that
    // gives that text back gives them back (the reader makes the same of the same text).
    bool ComeBack(
        const TValues& values, QByteArray& bytes, bool& same, QString& error, const QByteArray* readWhole = nullptr)
    {
        if (!Write(values, bytes, error))
            return false;
        if (readWhole && bytes == *readWhole) {
            same = true;
            return true;
        }
        const QString fileName = NewFile();
        if (!WriteScratch(fileName, bytes, error))
            return false;
        TValues back;
        bool whole = false;
        ReadFile(fileName, back, whole);
        same = whole && CanonicalValues(back) == CanonicalValues(values);
        return true;
    }

private:
    QString NewFile() { return QDir(FFolder).filePath(QStringLiteral("bench%1.ini").arg(++FCount)); }
    static void ReadFile(const QString& fileName, TValues& values, bool& whole)
    {
        const QSettings read(fileName, QSettings::IniFormat);
        values.clear();
        // The reader reads a section only when a value of it is asked for: every key is asked for.
        for (const QString& key : read.allKeys())
            values.insert(key, read.value(key));
        whole = read.status() == QSettings::NoError;
    }

    QString FFolder;
    int FCount = 0;
};

// A settings file every later save can write back: UTF-8 (the writer writes nothing else),
// every line taken by the reader, and every value read coming back as it was read once the
// writer wrote it.
bool Healthy(TIniBench& bench, const QByteArray& bytes, bool& healthy, QString& error)
{
    healthy = false;
    if (!IsUtf8(bytes))
        return true;
    TValues values;
    bool whole = false;
    if (!bench.Read(bytes, values, whole, error))
        return false;
    QByteArray written;
    // A file the program wrote itself is what the writer writes for its values.
    return !whole || bench.ComeBack(values, written, healthy, error, &bytes);
}

// The lines of a damaged INI text that the reader takes, each judged on its own: a section
// header that gives a key under it as it should, any other line read without a complaint.
// Lines that are not UTF-8 are dropped; so are the lines under a header that is dropped, so
// that no value is read under another section's name.
bool LinesTheReaderTakes(TIniBench& bench, const QByteArray& text, QByteArray& taken, QString& error)
{
    taken.clear();
    bool inDroppedSection = false;
    QByteArray normalised = text;
    normalised.replace('\r', '\n');
    for (const QByteArray& raw : normalised.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const bool header = line.startsWith('[');
        TValues values;
        bool whole = false;
        bool keep = IsUtf8(line) && (header || !inDroppedSection);
        if (keep && !bench.Read(header ? line + "\nk=1\n" : line + '\n', values, whole, error))
            return false;
        keep = keep && whole && (!header || values.size() == 1);
        if (header)
            inDroppedSection = !keep;
        if (keep)
            taken += line + '\n';
    }
    return true;
}

// The values the writer gives back as they were read: written together, then each that did
// not come back tried alone, so that no value is dropped for another that the writer turned
// into it. `written` gets what the writer writes for the values kept.
bool ValuesThatComeBack(TIniBench& bench, TValues& values, QByteArray& written, QString& error)
{
    for (;;) {
        QByteArray bytes;
        bool same = false;
        if (!bench.ComeBack(values, written, same, error))
            return false;
        if (same)
            return true;
        // The values that came back otherwise, or all of them when something came back that
        // was not written (a key made of another) or a line the reader does not take.
        TValues back;
        bool whole = false;
        if (!bench.Read(written, back, whole, error))
            return false;
        QStringList suspects;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            if (!back.contains(it.key()) || Canonical(back.value(it.key())) != Canonical(*it))
                suspects << it.key();
        if (suspects.isEmpty())
            suspects = values.keys();
        QStringList dropped;
        for (const QString& key : std::as_const(suspects)) {
            if (!bench.ComeBack({{key, values.value(key)}}, bytes, same, error))
                return false;
            if (!same)
                dropped << key;
        }
        // Each comes back alone but not together: none of them is kept.
        for (const QString& key : dropped.isEmpty() ? suspects : dropped)
            values.remove(key);
    }
}

// What each settings file held when this program last found it healthy or wrote it (a save
// writes only what reads back whole, which the writer gives back the same): a file that still
// holds it is not checked again, so that only the first opening of a file in a run costs a
// check.
class TKnownHealthy {
public:
    bool holds(const QString& fileName, const QByteArray& bytes)
    {
        const std::lock_guard guard(FLock);
        const auto it = FBytes.constFind(fileName);
        return it != FBytes.cend() && *it == bytes;
    }
    void remember(const QString& fileName, const QByteArray& bytes)
    {
        const std::lock_guard guard(FLock);
        FBytes.insert(fileName, bytes);
    }

private:
    std::mutex FLock;
    QHash<QString, QByteArray> FBytes;
};

TKnownHealthy& KnownHealthy()
{
    static TKnownHealthy known;
    return known;
}

// The files a TSettingsFileCheck is checking now: the first opening of one waits for its
// verdict (TKnownHealthy) rather than making the same check beside it, and takes the scratch
// folder the check copied a healthy file into.
class TChecksAhead {
public:
    // A scratch folder whose "settings.ini" holds `bytes`, the file's content as checked.
    struct TCopy {
        QTemporaryDir dir;
        QByteArray bytes;
    };

    void begin(const QString& fileName)
    {
        const std::lock_guard guard(FLock);
        FFiles.append(fileName);
    }
    void end(const QString& fileName, std::optional<TCopy> copy)
    {
        {
            const std::lock_guard guard(FLock);
            FFiles.removeOne(fileName);
            if (copy)
                FCopies.insert_or_assign(fileName, std::move(*copy));
        }
        FEnded.notify_all();
    }
    // Waits for a check of the file under way; returns the copy a check made, once.
    std::optional<TCopy> take(const QString& fileName)
    {
        std::unique_lock guard(FLock);
        FEnded.wait(guard, [&] { return !FFiles.contains(fileName); });
        const auto it = FCopies.find(fileName);
        if (it == FCopies.end())
            return std::nullopt;
        std::optional<TCopy> copy(std::move(it->second));
        FCopies.erase(it);
        return copy;
    }

private:
    std::mutex FLock;
    std::condition_variable FEnded;
    QStringList FFiles;
    std::map<QString, TCopy> FCopies;
};

TChecksAhead& ChecksAhead()
{
    static TChecksAhead checks;
    return checks;
}

// Keeps the damaged text beside the file as "<name>.damaged" (".damaged.1" and on when that
// name is taken), once: a copy already there with the same bytes is that copy, and `made`
// says whether a new one was written. False with the reason when no copy could be written.
bool KeepDamagedCopy(const QString& fileName, const QByteArray& bytes, QString& copy, bool& made, QString& error)
{
    made = false;
    copy = fileName + QStringLiteral(".damaged");
    for (int n = 1; QFileInfo::exists(copy); ++n) {
        QByteArray kept;
        QString ignored;
        if (ReadWhole(copy, kept, ignored) && kept == bytes)
            return true;
        copy = fileName + QStringLiteral(".damaged.%1").arg(n);
    }
    made = WriteFileAtomically(copy, bytes, &error);
    return made;
}

} // namespace

namespace settings_detail {

TScratch::TScratch(const QString& fileName) : FTarget(fileName)
{
    // A check ahead of this file has copied it, when it found it healthy: that copy is the
    // scratch copy, as long as the file still holds what was copied.
    std::optional<TChecksAhead::TCopy> ahead = ChecksAhead().take(FTarget);
    const bool read = ReadWhole(FTarget, FSaved, FError);
    const bool copied = read && ahead && ahead->dir.isValid() && !FSaved.isEmpty() && ahead->bytes == FSaved;
    if (copied)
        FDir.emplace(std::move(ahead->dir));
    else
        FDir.emplace(NewScratchFolderTemplate("settings"));
    ahead.reset();
    if (!FDir->isValid()) {
        FError = FDir->errorString();
        return;
    }
    FScratch = FDir->filePath(QStringLiteral("settings.ini"));
    if (!read || FSaved.isEmpty() || copied)
        return;
    // A file with lines the reader does not take (a save cut short by an earlier version
    // leaves one), or with keys, values or bytes the writer cannot give back as they were read
    // (a key of slashes, text that is not UTF-8), would make every later save drop or change
    // them, or fail its check: the file is kept beside itself first, then read as far as it
    // parses, without what the writer cannot give back, and written by the writer. What it
    // writes reads back whole, so the next start finds nothing to repair; the next save writes
    // it into the file (FSaved still holds the damaged text).
    TIniBench bench(FDir->path());
    bool healthy = KnownHealthy().holds(FTarget, FSaved);
    if (!healthy && !Healthy(bench, FSaved, healthy, FError))
        return;
    if (healthy) {
        KnownHealthy().remember(FTarget, FSaved);
        WriteScratch(FScratch, FSaved, FError);
        return;
    }
    TValues values;
    bool whole = false;
    QByteArray text = FSaved;
    if (!bench.Read(text, values, whole, FError))
        return;
    if (!whole || !IsUtf8(text)) {
        if (!LinesTheReaderTakes(bench, FSaved, text, FError) || !bench.Read(text, values, whole, FError))
            return;
    }
    QByteArray repaired;
    if (!ValuesThatComeBack(bench, values, repaired, FError))
        return;
    const QString target = QDir::toNativeSeparators(FTarget);
    QString copy;
    bool made = false;
    QString reason;
    if (!KeepDamagedCopy(FTarget, FSaved, copy, made, reason)) {
        FError = QStringLiteral("файл повреждён, а его копию \"%1\" сохранить не удалось: %2")
                     .arg(QDir::toNativeSeparators(copy), reason);
        return;
    }
    if (!WriteScratch(FScratch, repaired, FError))
        return;
    if (made)
        ShowWarning(QStringLiteral("Файл настроек «%1» повреждён: прочитано то, что удалось прочитать, а то, "
                                   "что нельзя прочитать или записать в файл обратно, отброшено. "
                                   "Копия повреждённого файла сохранена как «%2».")
                        .arg(target, QDir::toNativeSeparators(copy)));
}

} // namespace settings_detail

TSettingsFile::TSettingsFile(const QString& fileName)
    : TScratch(fileName), QSettings(FScratch, QSettings::IniFormat) { }

TSettingsFile::~TSettingsFile()
{
    if (!FFailed)
        Save();
}

bool TSettingsFile::TrySave(QString* error)
{
    QString reason = FError;
    const auto fail = [&] {
        FFailed = true;
        if (error)
            *error = reason;
        return false;
    };
    if (!reason.isEmpty())
        return fail();
    sync();
    // Only a failed write counts here: a format status is the reader's, and what was written is
    // checked below whatever the status says.
    QByteArray bytes;
    if (status() == QSettings::AccessError || !ReadWhole(FScratch, bytes, reason)) {
        if (reason.isEmpty())
            reason = QStringLiteral("не удалось записать временный файл");
        return fail();
    }
    if (bytes == FSaved)
        return true;
    // The settings writer does not report every failed write: read the text back and check
    // that it holds every value before it replaces the file.
    // A new name for every check: the settings library caches what it read by file name.
    const QString check = FDir->filePath(QStringLiteral("check%1.ini").arg(++FChecks));
    if (!WriteScratch(check, bytes, reason))
        return fail();
    {
        // Every key read from the file is one the writer can give back (see TScratch): a key
        // that does not come back whole means a write that failed.
        const QSettings written(check, QSettings::IniFormat);
        bool whole = written.status() == QSettings::NoError && CanonicalValues(written) == CanonicalValues(*this);
        if (!whole) {
            reason = QStringLiteral("временный файл записан не полностью");
            return fail();
        }
    }
    QDir().mkpath(QFileInfo(FTarget).absolutePath());
    if (!WriteFileAtomically(FTarget, bytes, &reason))
        return fail();
    FSaved = bytes;
    KnownHealthy().remember(FTarget, bytes);
    return true;
}

bool TSettingsFile::Save()
{
    QString reason;
    if (TrySave(&reason))
        return true;
    ReportSettingsNotSaved(FTarget, reason);
    return false;
}

TSettingsFileCheck::TSettingsFileCheck(const QString& fileName)
    // Before a new start: the check has ended (its folder is removed), and the copy it made,
    // taken here and dropped, is removed with its folder.
    : FEndBeforeNewStart([fileName] { ChecksAhead().take(fileName); })
{
    ChecksAhead().begin(fileName);
    try {
        FThread = std::thread([fileName] {
            // Only the verdict on a healthy file, and its copy, are kept: anything else is
            // found again, and dealt with, where the file is opened.
            std::optional<TChecksAhead::TCopy> copy;
            try {
                QByteArray bytes;
                QString error;
                const QTemporaryDir folder(NewScratchFolderTemplate("settings-check"));
                bool healthy = false;
                if (folder.isValid() && ReadWhole(fileName, bytes, error) && !bytes.isEmpty()) {
                    TIniBench bench(folder.path());
                    if (Healthy(bench, bytes, healthy, error) && healthy) {
                        KnownHealthy().remember(fileName, bytes);
                        copy.emplace(TChecksAhead::TCopy {QTemporaryDir(NewScratchFolderTemplate("settings")), bytes});
                        if (!copy->dir.isValid()
                            || !WriteScratch(copy->dir.filePath(QStringLiteral("settings.ini")), bytes, error))
                            copy.reset();
                    }
                }
            } catch (...) {
                copy.reset();
            }
            ChecksAhead().end(fileName, std::move(copy));
        });
    } catch (const std::system_error&) {
        // No thread to be had: the file is checked where it is opened, as always.
        ChecksAhead().end(fileName, std::nullopt);
    }
}

TSettingsFileCheck::~TSettingsFileCheck()
{
    if (FThread.joinable())
        FThread.join();
}

void ReportSettingsNotSaved(const QString& fileName, const QString& reason)
{
    ShowError(QStringLiteral(
        "Не удалось сохранить настройки в файл \"%1\":\r\n%2\r\nПрежний файл настроек оставлен без изменений.")
                  .arg(QDir::toNativeSeparators(fileName), reason));
}
