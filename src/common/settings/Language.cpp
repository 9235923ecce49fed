#include "Language.h"

#include "SettingsFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QTranslator>

namespace {

const QString LangKey = QStringLiteral("Locale/Lang");

QString UserAppDataPath()
{
#ifdef Q_OS_WIN
    const QString roaming = qEnvironmentVariable("APPDATA");
    if (!roaming.isEmpty())
        return QDir::fromNativeSeparators(roaming);
#endif
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

TLanguageSetting& ProgramLanguage()
{
    static TLanguageSetting setting(GetLanguageParamsFileName());
    return setting;
}

} // namespace

QString GetUserKorventPath()
{
    const QString path = UserAppDataPath() + QStringLiteral("/KORVENT/Fendrix");
    QDir().mkpath(path);
    return QDir::toNativeSeparators(path);
}

QString GetLanguageParamsFileName() { return GetUserKorventPath() + QDir::separator() + QStringLiteral("locale.ini"); }

QString TLanguageSetting::Get()
{
    if (FCache)
        return *FCache;
    QString lang = QStringLiteral("RU");
    if (QFileInfo(FFileName).isFile()) {
        const QString stored = QSettings(FFileName, QSettings::IniFormat).value(LangKey).toString();
        if (stored == QLatin1String("RU") || stored == QLatin1String("EN"))
            lang = stored;
    }
    FCache = lang;
    return lang;
}

void TLanguageSetting::Set(const QString& lang)
{
    TSettingsFile file(FFileName);
    file.setValue(LangKey, lang);
    file.Save();
}

QString GetLanguage() { return ProgramLanguage().Get(); }

void SetLanguage(const QString& lang) { ProgramLanguage().Set(lang); }

bool InstallQtRussian()
{
    // The interface is Russian whatever the system's language: Qt's catalogue follows it.
    auto* translator = new QTranslator(QCoreApplication::instance()); // owned by the application
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
