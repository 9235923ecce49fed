#pragma once
// A dialogs service for tests: records every dialog shown and answers as the test says.
#include "common/errors/Dialogs.h"

#include <QList>
#include <QQueue>

struct TShownDialog {
    enum Kind { Message, OpenFile, SaveFile, ChooseFolder } kind = Message;
    TMsgIcon icon = TMsgIcon::Information;
    QString title;
    QString text; // message text, or the file name / folder offered
    QString filter; // file filter
    QString defaultSuffix; // save dialogs: the suffix added when none is typed
    TMsgButtons buttons = TMsgButtons::Ok;
    TMsgResult defaultButton = TMsgResult::Ok;
};

class TScriptedDialogs final : public IDialogs {
public:
    QList<TShownDialog> shown;
    QQueue<TMsgResult> answers; // for message boxes; when empty the default button is taken
    QQueue<QString> paths; // for file and folder choices; when empty the choice is cancelled

    TMsgResult message(TMsgIcon icon, const QString& title, const QString& text, TMsgButtons buttons,
        TMsgResult defaultButton) override;
    QString openFile(const QString& title, const QString& fileName, const QString& filter) override;
    QString saveFile(
        const QString& title, const QString& fileName, const QString& filter, const QString& defaultSuffix) override;
    QString chooseFolder(const QString& title, const QString& folder) override;

    // Texts of the message boxes shown so far.
    QStringList messages() const;
    void clear()
    {
        shown.clear();
        answers.clear();
        paths.clear();
    }

private:
    QString choose(TShownDialog::Kind kind, const QString& title, const QString& path, const QString& filter,
        const QString& defaultSuffix);
};

// Installs a fresh scripted service and returns it (owned by the dialogs service).
TScriptedDialogs& InstallScriptedDialogs();
// The scripted service in force (installs one when another is in force).
TScriptedDialogs& ScriptedDialogs();
