#pragma once
// The program's settings store (Param.ini): where it lives, opening it for reading (shared
// while many forms restore their controls) and for writing, and writing it back.
#include <QString>

#include <memory>

class QSettings;
class QWidget;

// The program's settings store: on Windows the key "\SOFTWARE\Lumidor\Tests\Tavrin\A4\Param"
// under the current user, elsewhere an INI file in the user's config folder.
QString ParamsStoreLocation();
// True when the store exists (reading never creates it).
bool ParamsStoreExists();
// Opens the store for reading: null when it does not exist. While a TParamsReadSharing
// exists, every reader gets the same store, read from the medium once.
std::shared_ptr<QSettings> OpenParamsForRead();
// For as long as one exists (they may nest), readers of the store share one copy of it, as
// when many forms restore their controls one after another. Values moved to their right names
// while loading are written when the last holder of the copy lets it go. Opening the store for
// writing lets the shared copy go first, so that a later reader sees what was written.
class TParamsReadSharing {
public:
    TParamsReadSharing();
    ~TParamsReadSharing();
    TParamsReadSharing(const TParamsReadSharing&) = delete;
    TParamsReadSharing& operator=(const TParamsReadSharing&) = delete;
};
// Opens the store for writing, creating it when missing: null when it cannot be written.
std::unique_ptr<QSettings> OpenParamsForWrite();
// Writes the store to its medium; false when that failed.
bool FlushParams(QSettings& store);

// Loads / saves the controls of a form under its prefix: nothing when the store is missing
// (load) or cannot be written (save).
void LoadFormParams(const QString& prefix, QWidget* form);
void SaveFormParams(const QString& prefix, const QWidget* form);
