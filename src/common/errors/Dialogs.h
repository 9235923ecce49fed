#pragma once
// The dialogs service: every message box, confirmation and file or folder choice goes
// through it, so that tests can install a scripted service that records and answers.
#include <QString>
#include <QStringList>

#include <memory>

class QFont;

enum class TMsgIcon { Information, Warning, Error, Question };
enum class TMsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class TMsgResult { Ok, Cancel, Yes, No };

class IDialogs {
public:
    virtual ~IDialogs() = default;
    // A message box; returns the button pressed (the default one is focused).
    virtual TMsgResult message(
        TMsgIcon icon, const QString& title, const QString& text, TMsgButtons buttons, TMsgResult defaultButton)
        = 0;
    // File choices return the chosen path, or an empty text when cancelled.
    virtual QString openFile(const QString& title, const QString& fileName, const QString& filter) = 0;
    virtual QString saveFile(
        const QString& title, const QString& fileName, const QString& filter, const QString& defaultSuffix)
        = 0;
    virtual QString chooseFolder(const QString& title, const QString& folder) = 0;
    // A save choice among named filters ("Name (*.ext)"); filterIndex gets the 1-based filter
    // chosen. The default offers them through saveFile and reports the first.
    virtual QString saveFileWithFilters(
        const QString& title, const QString& fileName, const QStringList& filters, int& filterIndex);
    // A font choice starting from `font`, which gets the chosen font; false when cancelled.
    // The default cancels.
    virtual bool chooseFont(const QString& title, QFont& font);
};

// The service in force (the Qt implementation unless a test installed another).
IDialogs& Dialogs();
// Installs a service and returns the previous one (null restores the Qt implementation).
std::unique_ptr<IDialogs> SetDialogs(std::unique_ptr<IDialogs> dialogs);

// The Qt implementation.
class TQtDialogs final : public IDialogs {
public:
    TMsgResult message(TMsgIcon icon, const QString& title, const QString& text, TMsgButtons buttons,
        TMsgResult defaultButton) override;
    QString openFile(const QString& title, const QString& fileName, const QString& filter) override;
    QString saveFile(
        const QString& title, const QString& fileName, const QString& filter, const QString& defaultSuffix) override;
    QString chooseFolder(const QString& title, const QString& folder) override;
    QString saveFileWithFilters(
        const QString& title, const QString& fileName, const QStringList& filters, int& filterIndex) override;
    bool chooseFont(const QString& title, QFont& font) override;
};

// The application's title, used as the caption of message boxes: the one set, else the
// application's name. It is not Qt's display name, which the platform appends to every
// window title.
QString AppTitle();
void SetAppTitle(const QString& title);

void ShowInfo(const QString& text);
void ShowWarning(const QString& text);
void ShowError(const QString& text);
// Warning box with OK and Cancel; true on OK.
bool ConfirmOkCancel(const QString& text, bool defaultCancel = true);
// Question or warning box with Yes and No; true on Yes.
bool ConfirmYesNo(const QString& text, bool defaultNo = true, TMsgIcon icon = TMsgIcon::Question);
