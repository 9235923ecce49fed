#include "common/settings/SettingsFile.h"

#include "common/errors/Dialogs.h"
#include "common/platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringDecoder>

#include <algorithm>
#include <iterator>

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

// A value in a form that compares equal however it was typed: what was set (a number, a
// flag) and what was read back from the file (its text) give the same.
QString Canonical(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QByteArray: return QStringLiteral("b:") + QString::fromLatin1(value.toByteArray().toHex());
    case QMetaType::QStringList: return QStringLiteral("l:") + value.toStringList().join(QChar(0x1F));
    default: return QStringLiteral("s:") + value.toString();
    }
}

bool IsUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    [[maybe_unused]] const QString text = decoder(bytes);
    return !decoder.hasError();
}

// The lines of an INI text that the settings reader takes and the writer can give back:
// blank lines, ";" comments, whole section headers and "key=value" lines ("#" starts no
// comment for it), each in UTF-8 (the writer writes nothing else). The keys under a broken
// section header are dropped with it, so no value is read under another section's name.
QByteArray SalvagedIniText(const QByteArray& text)
{
    QByteArray result;
    bool inBrokenSection = false;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        bool keep = false;
        if (line.isEmpty() || line.startsWith(';')) {
            keep = true;
        } else if (line.startsWith('[')) {
            inBrokenSection = !line.endsWith(']') || line.count('[') != 1 || line.count(']') != 1 || !IsUtf8(line);
            keep = !inBrokenSection;
        } else {
            keep = !inBrokenSection && line.indexOf('=') > 0 && IsUtf8(line);
        }
        if (keep)
            result += line + '\n';
    }
    return result;
}

// Every key of the settings with its value as Canonical gives it.
QMap<QString, QString> CanonicalValues(const QSettings& settings)
{
    QMap<QString, QString> values;
    for (const QString& key : settings.allKeys())
        values.insert(key, Canonical(settings.value(key)));
    return values;
}

// A key the writer gives back as it is without trying: names of letters, digits, "_", "." and
// "-", in groups separated by single slashes (the program names its values so).
bool PlainKey(const QString& key)
{
    if (key.isEmpty() || key.startsWith(u'/') || key.endsWith(u'/') || key.contains(QStringLiteral("//")))
        return false;
    return std::all_of(key.cbegin(), key.cend(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'
            || c == u'.' || c == u'-' || c == u'/';
    });
}

// Writes values into new INI files of a folder and reads them back, to find the keys the
// writer cannot give back: their value does not come back as it went in, under the same key.
// A file name is never used twice, so that no file the settings library has cached is read
// again.
class TIniRoundTrip {
public:
    explicit TIniRoundTrip(const QString& folder) : FFolder(folder) { }

    // The keys of `keys` the writer cannot give back: written together, then each key that did
    // not come back tried alone, so that no key is blamed for another that the writer turned
    // into it. False with the reason when no probe file could be written.
    bool Lost(const QSettings& source, const QStringList& keys, QStringList& lost, QString& error)
    {
        lost.clear();
        QStringList suspects;
        if (!Missing(source, keys, suspects, error))
            return false;
        for (const QString& key : std::as_const(suspects)) {
            QStringList alone;
            if (!Missing(source, {key}, alone, error))
                return false;
            if (!alone.isEmpty())
                lost << key;
        }
        return true;
    }
    // A new file of the folder holding just the keys and their values.
    bool Write(const QSettings& source, const QStringList& keys, QString& fileName, QString& error)
    {
        fileName = QDir(FFolder).filePath(QStringLiteral("probe%1.ini").arg(++FCount));
        QSettings written(fileName, QSettings::IniFormat);
        for (const QString& key : keys)
            written.setValue(key, source.value(key));
        written.sync();
        if (written.status() != QSettings::NoError) {
            error = QStringLiteral("не удалось записать временный файл");
            return false;
        }
        return true;
    }

private:
    bool Missing(const QSettings& source, const QStringList& keys, QStringList& missing, QString& error)
    {
        QString fileName;
        if (!Write(source, keys, fileName, error))
            return false;
        const QSettings back(fileName, QSettings::IniFormat);
        const QMap<QString, QString> read = CanonicalValues(back);
        missing.clear();
        for (const QString& key : keys) {
            const auto found = read.constFind(key);
            // Alone, a key must come back as the only one: no other key made of it either.
            if (found == read.cend() || *found != Canonical(source.value(key)) || (keys.size() == 1 && read.size() != 1)
                || back.status() != QSettings::NoError)
                missing << key;
        }
        return true;
    }

    QString FFolder;
    int FCount = 0;
};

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
    if (!FDir.isValid()) {
        FError = FDir.errorString();
        return;
    }
    FScratch = FDir.filePath(QStringLiteral("settings.ini"));
    if (!ReadWhole(FTarget, FSaved, FError) || FSaved.isEmpty())
        return;
    // Lines the reader does not take (a save cut short by an earlier version leaves one), or
    // keys and values the writer cannot give back as they were read (a key of slashes, bytes
    // that are not UTF-8), would make every later save drop or change them, or fail its check:
    // the file is kept beside itself first, then read as far as it parses, without what the
    // writer cannot give back; the next save writes it whole (FSaved still holds the damaged
    // text).
    if (!WriteFileAtomically(FScratch, FSaved, &FError))
        return;
    const auto oddKeys = [](const QSettings& settings) {
        const QStringList keys = settings.allKeys();
        QStringList odd;
        std::copy_if(
            keys.cbegin(), keys.cend(), std::back_inserter(odd), [](const QString& k) { return !PlainKey(k); });
        return odd;
    };
    bool parses = false;
    {
        // The reader reads a section only when a value of it is asked for: every key is asked for.
        const QSettings probe(FScratch, QSettings::IniFormat);
        const QStringList odd = oddKeys(probe);
        parses = probe.status() == QSettings::NoError && IsUtf8(FSaved);
        if (parses && odd.isEmpty())
            return;
    }
    // From here on every file is new: the settings library caches what it read by file name.
    const QByteArray text = parses ? FSaved : SalvagedIniText(FSaved);
    const QString salvaged = FDir.filePath(QStringLiteral("salvaged.ini"));
    if (!WriteFileAtomically(salvaged, text, &FError))
        return;
    TIniRoundTrip roundTrip(FDir.path());
    const QSettings read(salvaged, QSettings::IniFormat);
    const QStringList keys = read.allKeys();
    QStringList lost;
    if (!roundTrip.Lost(read, oddKeys(read), lost, FError))
        return;
    if (parses && lost.isEmpty())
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
    QByteArray repaired = text;
    if (!lost.isEmpty()) {
        // What the writer can give back, written by it.
        QStringList kept = keys;
        for (const QString& key : std::as_const(lost))
            kept.removeAll(key);
        QString written;
        if (!roundTrip.Write(read, kept, written, FError) || !ReadWhole(written, repaired, FError))
            return;
    }
    FScratch = FDir.filePath(QStringLiteral("repaired.ini"));
    if (!WriteFileAtomically(FScratch, repaired, &FError))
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
    const QString check = FDir.filePath(QStringLiteral("check%1.ini").arg(++FChecks));
    if (!WriteFileAtomically(check, bytes, &reason))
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

void ReportSettingsNotSaved(const QString& fileName, const QString& reason)
{
    ShowError(QStringLiteral(
        "Не удалось сохранить настройки в файл \"%1\":\r\n%2\r\nПрежний файл настроек оставлен без изменений.")
                  .arg(QDir::toNativeSeparators(fileName), reason));
}
