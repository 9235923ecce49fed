#pragma once
// The user's language choice ("RU" or "EN"), kept in "locale.ini" (section "Locale", key "Lang")
// in the program's folder under the user's application-data folder.
#include <QString>

#include <optional>

// The user's application-data folder, then "KORVENT" and "Fendrix" (created when missing);
// no trailing separator.
QString GetUserKorventPath();
QString GetLanguageParamsFileName();

// Reads and writes one language file; the choice read is cached for the object's life.
class TLanguageSetting {
public:
    explicit TLanguageSetting(QString fileName) : FFileName(std::move(fileName)) { }
    // The cached choice, else the file's "Lang" when it is exactly "RU" or "EN", else "RU".
    QString Get();
    // Writes the choice; the cache is left as it is.
    void Set(const QString& lang);

private:
    QString FFileName;
    std::optional<QString> FCache;
};

// The program's choice, read once per run.
QString GetLanguage();
void SetLanguage(const QString& lang);

// Makes Qt's own dialogs Russian whatever the system's language: installs Qt's Russian
// catalogue (standard dialogs and buttons: "Отмена", "Сохранить как"...) from Qt's
// translations folder, Qt's file dialog instead of the desktop's, with its folders and dates
// in Russian, and calendars with Russian month names. False when the catalogue is not
// installed. Call once the application object exists, before its windows are made.
bool InstallQtRussian();
