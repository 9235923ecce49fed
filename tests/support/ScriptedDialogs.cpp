/*
 * A dialogs service that records each request in shown and answers from the queues the test fills.
 * Message boxes take answers and fall back to the default button. File and folder choices share
 * choose(), which takes paths and returns an empty string, a cancel, once paths is empty.
 */
#include "ScriptedDialogs.h"

TMsgResult TScriptedDialogs::message(
    TMsgIcon icon, const QString& title, const QString& text, TMsgButtons buttons, TMsgResult defaultButton)
{
    TShownDialog d;
    d.icon = icon;
    d.title = title;
    d.text = text;
    d.buttons = buttons;
    d.defaultButton = defaultButton;
    shown.append(d);
    return answers.isEmpty() ? defaultButton : answers.dequeue();
}

QString TScriptedDialogs::openFile(const QString& title, const QString& fileName, const QString& filter)
{
    return choose(TShownDialog::OpenFile, title, fileName, filter, {});
}

QString TScriptedDialogs::saveFile(
    const QString& title, const QString& fileName, const QString& filter, const QString& defaultSuffix)
{
    return choose(TShownDialog::SaveFile, title, fileName, filter, defaultSuffix);
}

QString TScriptedDialogs::chooseFolder(const QString& title, const QString& folder)
{
    return choose(TShownDialog::ChooseFolder, title, folder, {}, {});
}

QString TScriptedDialogs::choose(TShownDialog::Kind kind, const QString& title, const QString& path,
    const QString& filter, const QString& defaultSuffix)
{
    TShownDialog d;
    d.kind = kind;
    d.title = title;
    // The offered file name or folder is kept in text, the same field a message's text uses.
    d.text = path;
    d.filter = filter;
    d.defaultSuffix = defaultSuffix;
    shown.append(d);
    return paths.isEmpty() ? QString() : paths.dequeue();
}

QStringList TScriptedDialogs::messages() const
{
    QStringList texts;
    for (const auto& d : shown)
        if (d.kind == TShownDialog::Message)
            texts << d.text;
    return texts;
}

TScriptedDialogs& InstallScriptedDialogs()
{
    auto scripted = std::make_unique<TScriptedDialogs>();
    // The reference is taken before ownership moves; it points at the object, which the dialogs
    // service now keeps.
    TScriptedDialogs& ref = *scripted;
    SetDialogs(std::move(scripted));
    return ref;
}

TScriptedDialogs& ScriptedDialogs()
{
    // Whatever service is in force is reused only when it is a TScriptedDialogs; any other one is
    // replaced.
    if (auto* scripted = dynamic_cast<TScriptedDialogs*>(&Dialogs()))
        return *scripted;
    return InstallScriptedDialogs();
}
