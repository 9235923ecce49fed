#include "common/settings/ParamStore.h"

#include "common/errors/Dialogs.h"
#include "common/platform/TextFile.h"
#include "common/settings/ControlParams.h"
#include "common/settings/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

QSettings::Format StoreFormat()
{
#ifdef Q_OS_WIN
    return QSettings::NativeFormat;
#else
    return QSettings::IniFormat;
#endif
}

} // namespace

QString ParamsStoreLocation()
{
#ifdef Q_OS_WIN
    return QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\Lumidor\\Tests\\Tavrin\\A4\\Param");
#else
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Lumidor/Tests/Tavrin/A4/Param.ini");
#endif
}

bool ParamsStoreExists()
{
#ifdef Q_OS_WIN
    QSettings parent(QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\Lumidor\\Tests\\Tavrin\\A4"),
        QSettings::NativeFormat);
    return parent.childGroups().contains(QStringLiteral("Param"), Qt::CaseInsensitive);
#else
    return QFileInfo(ParamsStoreLocation()).isFile();
#endif
}

#ifndef Q_OS_WIN
namespace {

// The lines of an INI text that parse: blank lines, comments, whole section headers and
// "key=value" lines. The keys under a broken section header are dropped with it, so no
// value is read under another section's name.
QByteArray SalvagedIniText(const QByteArray& text)
{
    QByteArray result;
    bool inBrokenSection = false;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        bool keep = false;
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) {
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

bool StoreParses(const QString& path)
{
    QSettings probe(path, QSettings::IniFormat);
    return probe.status() == QSettings::NoError;
}

// A store that does not parse is kept beside itself as "<name>.damaged" (a later copy does
// not replace an earlier one), then rewritten with the lines that parse; the user is told
// once, when it happens. Without the copy nothing is rewritten.
void SalvageParamsStore()
{
    const QString path = ParamsStoreLocation();
    if (!QFileInfo(path).isFile() || StoreParses(path))
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray text = file.readAll();
    file.close();
    QString copy = path + QStringLiteral(".damaged");
    for (int n = 1; QFileInfo::exists(copy); ++n)
        copy = path + QStringLiteral(".damaged.%1").arg(n);
    if (!QFile::copy(path, copy)) {
        ShowError(QStringLiteral("Файл настроек «%1» повреждён, и его копию сохранить не удалось (%2).")
                      .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(copy)));
        return;
    }
    if (!WriteFileAtomically(path, SalvagedIniText(text)))
        return;
    ShowWarning(QStringLiteral("Файл настроек «%1» повреждён: прочитано то, что удалось прочитать. "
                               "Копия повреждённого файла сохранена как «%2».")
                    .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(copy)));
}

} // namespace
#endif

namespace {

int ReadSharingDepth = 0;
std::shared_ptr<QSettings> SharedReadStore; // held while sharing, once it has been read

std::shared_ptr<QSettings> OpenUnsharedForRead();

} // namespace

TParamsReadSharing::TParamsReadSharing() { ++ReadSharingDepth; }

TParamsReadSharing::~TParamsReadSharing()
{
    if (--ReadSharingDepth == 0)
        SharedReadStore.reset();
}

std::shared_ptr<QSettings> OpenParamsForRead()
{
    if (ReadSharingDepth == 0)
        return OpenUnsharedForRead();
    if (!SharedReadStore)
        SharedReadStore = OpenUnsharedForRead();
    return SharedReadStore;
}

namespace {

std::shared_ptr<QSettings> OpenUnsharedForRead()
{
    if (!ParamsStoreExists())
        return nullptr;
#ifndef Q_OS_WIN
    SalvageParamsStore();
#endif
#ifdef Q_OS_WIN
    auto store = std::make_unique<QSettings>(ParamsStoreLocation(), StoreFormat());
#else
    // Read through a scratch copy too: values moved to their right names while loading are
    // written back whole, like every other change.
    std::unique_ptr<QSettings> store = std::make_unique<TSettingsFile>(ParamsStoreLocation());
    if (!static_cast<TSettingsFile&>(*store).isReady())
        store = std::make_unique<QSettings>(ParamsStoreLocation(), StoreFormat());
#endif
    if (store->status() != QSettings::NoError)
        return nullptr;
    return store;
}

} // namespace

std::unique_ptr<QSettings> OpenParamsForWrite()
{
    SharedReadStore.reset();
#ifndef Q_OS_WIN
    if (!QDir().mkpath(QFileInfo(ParamsStoreLocation()).absolutePath()))
        return nullptr;
    SalvageParamsStore();
    if (!StoreParses(ParamsStoreLocation()))
        return nullptr; // writing would replace a store nobody could save a copy of
#endif
#ifdef Q_OS_WIN
    auto store = std::make_unique<QSettings>(ParamsStoreLocation(), StoreFormat());
    if (!store->isWritable())
        return nullptr;
#else
    // Written whole through a scratch copy; a store that cannot be read for that is reported
    // when it is saved.
    auto store = std::make_unique<TSettingsFile>(ParamsStoreLocation());
#endif
    return store;
}

bool FlushParams(QSettings& store)
{
    if (auto* file = dynamic_cast<TSettingsFile*>(&store))
        return file->Save();
    store.sync();
    return store.status() == QSettings::NoError;
}

void LoadFormParams(const QString& prefix, QWidget* form)
{
    if (auto store = OpenParamsForRead())
        LoadControlParams(prefix, form, *store);
}

void SaveFormParams(const QString& prefix, const QWidget* form)
{
    if (auto store = OpenParamsForWrite()) {
        SaveControlParams(prefix, form, *store);
        FlushParams(*store);
    }
}
