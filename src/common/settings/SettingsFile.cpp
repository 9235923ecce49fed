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
    WriteFileAtomically(FScratch, FSaved, &FError);
}

} // namespace settings_detail

TSettingsFile::TSettingsFile(const QString& fileName)
    : TScratch(fileName), QSettings(FScratch, QSettings::IniFormat)
{
}

TSettingsFile::~TSettingsFile()
{
    if (!FFailed)
        Save();
}

bool TSettingsFile::TrySave(QString* error)
{
    QString reason = FError;
    const auto fail = [&] {
        if (error)
            *error = reason;
        return false;
    };
    if (!reason.isEmpty())
        return fail();
    sync();
    QByteArray bytes;
    if (status() != QSettings::NoError || !ReadWhole(FScratch, bytes, reason)) {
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
    FFailed = true;
    ShowError(QStringLiteral("Не удалось сохранить настройки в файл \"%1\":\r\n%2\r\nПрежний файл настроек оставлен без изменений.")
                  .arg(QDir::toNativeSeparators(FTarget), reason));
    return false;
}
