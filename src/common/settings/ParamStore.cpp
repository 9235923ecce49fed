#include "common/settings/ParamStore.h"

#include "common/settings/ControlParams.h"
#include "common/settings/SettingsFile.h"

#include <QDir>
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
    QSettings parent(
        QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\Lumidor\\Tests\\Tavrin\\A4"), QSettings::NativeFormat);
    return parent.childGroups().contains(QStringLiteral("Param"), Qt::CaseInsensitive);
#else
    return QFileInfo(ParamsStoreLocation()).isFile();
#endif
}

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
#ifdef Q_OS_WIN
    auto store = std::make_unique<QSettings>(ParamsStoreLocation(), StoreFormat());
#else
    // Read through a scratch copy too: values moved to their right names while loading are
    // written back whole, like every other change, and a damaged store is kept beside itself
    // before anything is written. A store that cannot be copied for that is only read.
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
#endif
#ifdef Q_OS_WIN
    auto store = std::make_unique<QSettings>(ParamsStoreLocation(), StoreFormat());
    if (!store->isWritable())
        return nullptr;
#else
    // Written whole through a scratch copy; a store that cannot be read for that (or a damaged
    // one that cannot be kept beside itself) is reported when it is saved.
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
