#pragma once
// Settings in an INI file that is only ever replaced whole. The values are read from the file
// into a scratch copy in a scratch folder (kept in memory where it can be), where they are
// edited; saving writes them back through WriteFileAtomically, so a save that fails (a full
// disk, a size limit) leaves the file as it was, and the user is told. A file that a save could
// not write back as it was read (lines the reader does not take, keys, values or bytes the
// writer gives back otherwise: a key of slashes, text that is not UTF-8) is kept beside itself
// once ("<name>.damaged"), the user is told, and it is read as far as it parses, keeping only
// the values the writer gives back as they were read. The file the repair leaves reads back
// whole: the next start finds nothing to repair, and every save from then on passes.
#include "common/platform/GuiStart.h"

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <optional>
#include <thread>

namespace settings_detail {
// The scratch copy, made before the settings object that works on it.
struct TScratch {
    explicit TScratch(const QString& fileName);
    std::optional<QTemporaryDir> FDir;
    QString FTarget;
    QString FScratch;
    QByteArray FSaved; // the file's content as last read or written
    QString FError; // why the copy could not be made
};
} // namespace settings_detail

class TSettingsFile : private settings_detail::TScratch, public QSettings {
public:
    explicit TSettingsFile(const QString& fileName);
    // Saves changes that were not saved yet, unless a save already failed.
    ~TSettingsFile() override;

    // False when the file could not be read for editing (nothing can be saved then).
    bool isReady() const { return FError.isEmpty(); }
    // Writes the values into the file when they changed. On failure the file keeps its old
    // content, the user is told once and false is returned.
    bool Save();
    // The same without telling the user: the reason goes into `error` (for ReportSettingsNotSaved).
    // After a failure the destructor saves nothing.
    bool TrySave(QString* error);

private:
    bool FFailed = false;
    int FChecks = 0;
};

// Tells the user that the settings could not be saved into the file, and why.
void ReportSettingsNotSaved(const QString& fileName, const QString& reason);

// Checks a settings file on a thread of its own, as the first TSettingsFile of that file in the
// run would (whether the writer can give back what the reader finds in it), so that a program
// can have it checked while it makes what comes before its window. A file found healthy is also
// copied into a scratch folder there. The first TSettingsFile of the file then waits for the
// check instead of making it again, and works on that copy when the file still holds what was
// copied; a file found damaged, or one changed since, is checked and repaired there as always
// (the user is told there). A start made again (GuiStart.h) first waits for the check and
// removes the copy, which leaves nothing behind in the scratch folders then.
class TSettingsFileCheck {
public:
    // May be made before the application object, once the thread that makes it has been made
    // known to Qt as the program's main thread (QThread::currentThread()).
    explicit TSettingsFileCheck(const QString& fileName);
    // Waits for the check.
    ~TSettingsFileCheck();
    TSettingsFileCheck(const TSettingsFileCheck&) = delete;
    TSettingsFileCheck& operator=(const TSettingsFileCheck&) = delete;

private:
    TEndBeforeNewStart FEndBeforeNewStart;
    std::thread FThread;
};
