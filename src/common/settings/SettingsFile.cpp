#include "common/settings/SettingsFile.h"

#include "common/errors/Dialogs.h"
#include "common/platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

// The lines of an INI text that the settings reader takes: blank lines, ";" comments, whole
// section headers and "key=value" lines ("#" starts no comment for it). The keys under a
// broken section header are dropped with it, so no value is read under another section's name.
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
            inBrokenSection = !line.endsWith(']') || line.count('[') != 1 || line.count(']') != 1;
            keep = !inBrokenSection;
        } else {
            keep = !inBrokenSection && line.indexOf('=') > 0;
        }
        if (keep)
            result += line + '\n';
    }
    return result;
}

// True when the settings reader takes every line of the file. It reads a section only when
// a value of it is asked for, so every key is asked for.
bool IniParses(const QString& fileName)
{
    QSettings probe(fileName, QSettings::IniFormat);
    probe.allKeys();
    return probe.status() == QSettings::NoError;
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
    if (!FDir.isValid()) {
        FError = FDir.errorString();
        return;
    }
    FScratch = FDir.filePath(QStringLiteral("settings.ini"));
    if (!ReadWhole(FTarget, FSaved, FError) || FSaved.isEmpty())
        return;
    if (!WriteFileAtomically(FScratch, FSaved, &FError) || IniParses(FScratch))
        return;
    // Lines the reader does not take (a save cut short by an earlier version leaves one) would
    // be dropped silently by the next save: the file is kept beside itself first, then read as
    // far as it parses; the next save writes it whole (FSaved still holds the damaged text).
    const QString target = QDir::toNativeSeparators(FTarget);
    QString copy;
    bool made = false;
    QString reason;
    if (!KeepDamagedCopy(FTarget, FSaved, copy, made, reason)) {
        FError = QStringLiteral("файл повреждён, а его копию \"%1\" сохранить не удалось: %2")
                     .arg(QDir::toNativeSeparators(copy), reason);
        return;
    }
    if (!WriteFileAtomically(FScratch, SalvagedIniText(FSaved), &FError))
        return;
    if (made)
        ShowWarning(QStringLiteral("Файл настроек «%1» повреждён: прочитано то, что удалось прочитать. "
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
    const QString check = FDir.filePath(QStringLiteral("check.ini"));
    if (!WriteFileAtomically(check, bytes, &reason))
        return fail();
    {
        const QSettings written(check, QSettings::IniFormat);
        QStringList keys = allKeys();
        QStringList writtenKeys = written.allKeys();
        keys.sort();
        writtenKeys.sort();
        bool whole = written.status() == QSettings::NoError && writtenKeys == keys;
        for (qsizetype i = 0; whole && i < keys.size(); ++i)
            whole = Canonical(written.value(keys[i])) == Canonical(value(keys[i]));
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
