#include "Language.h"

#include "SettingsFile.h"
#include "common/text/ValueTexts.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHash>
#include <QIdentityProxyModel>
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

namespace {

// Texts of Qt's file dialogs that the installed catalogue may lack: the kinds of entries that
// Qt names under a context of its own since version 6.
class TFileKindTexts final : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(
        const char* context, const char* sourceText, const char* /*disambiguation*/, int /*n*/) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        static const QHash<QByteArray, QString> texts = {
            {"Folder", QStringLiteral("Папка")},
            {"Drive", QStringLiteral("Диск")},
            {"Unknown", QStringLiteral("Неизвестный")},
        };
        return texts.value(QByteArray(sourceText));
    }
};

// The file dialog's entries with their dates as the program writes dates: the file model
// writes them in the system's format, with English month names on a machine without a Russian
// locale.
class TFileDatesInRussian final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        static constexpr int DateColumn = 3;
        if (role == Qt::DisplayRole && index.column() == DateColumn) {
            if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel()))
                return DateLocale().toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// Gives Qt's own dialogs the program's Russian before they are first shown: the file
// dialog's dates and the calendar's month and day names (a calendar that drops down from a
// date field is a window of its own and takes the default locale, the system's).
class TRussianDialogs final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish) {
            if (auto* calendar = qobject_cast<QCalendarWidget*>(watched)) {
                if (calendar->locale().language() != QLocale::Russian)
                    calendar->setLocale(DateLocale());
            } else if (auto* dialog = qobject_cast<QFileDialog*>(watched)) {
                if (!dialog->proxyModel())
                    dialog->setProxyModel(new TFileDatesInRussian(dialog));
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

bool InstallQtRussian()
{
    // The interface is Russian whatever the system's language: Qt's dialogs are its own, not
    // the desktop's, so that their texts come from Qt's catalogue, and their dates and
    // calendars are written as the program writes dates. Numbers keep the user's format.
    QCoreApplication* application = QCoreApplication::instance();
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    const QString installed = QStringLiteral("RussianDialogs");
    if (!application->findChild<QObject*>(installed, Qt::FindDirectChildrenOnly)) {
        auto* dialogs = new TRussianDialogs(application);
        dialogs->setObjectName(installed);
        application->installEventFilter(dialogs);
        QCoreApplication::installTranslator(new TFileKindTexts(application));
    }
    auto* translator = new QTranslator(application); // owned by the application
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
