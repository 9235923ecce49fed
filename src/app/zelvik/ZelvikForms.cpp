#include "ZelvikForms.h"

#include "app/zelvik/PageTable.h"
#include "common/errors/Dialogs.h"
#include "common/platform/GuiStart.h"
#include "common/settings/Language.h"
#include "emulator/EmuProgram.h"
#include "shell/PaintCacheStyle.h"

#include <QApplication>
#include <QThreadPool>

#include <system_error>

void SetUpZelvik(const QString& storeFile)
{
    QApplication::setOrganizationName(QStringLiteral("Lumidor"));
    QApplication::setApplicationName(QStringLiteral("Zelvik"));
    // The application's title (the main window replaces it); not Qt's display name, which
    // the platform would append to every window title.
    SetAppTitle(QStringLiteral("Lumidor: Driver test"));
    // Qt's raster painting splits every fill taller than a hundred lines with a gradient or
    // a translucent colour (the scroll bars of a memo) among the threads of the global pool
    // and waits for them. For the small fills of these pages the hand-offs cost more than
    // they save: the status page's memo took 3.5 ms of the first paint for its scroll bars
    // with a thread per core, under 2.5 ms with two. Nothing of the program's own uses the pool.
    QThreadPool::globalInstance()->setMaxThreadCount(2);
    // The pages' scroll bars, line edits and group boxes look as the application's style draws
    // them, drawn for less (see PaintCacheStyle.h).
    QApplication::setStyle(new TPaintCacheStyle);
    // The menu bar stays in the window (as the program's window is described), so it does not
    // ask the desktop's session bus at start whether a global menu bar would take it.
    QApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    InstallQtRussian();
    // The driver objects are emulated registers: a new one starts fiscalised; two running
    // copies of the program take turns on a port (the text printing pages print from both).
    TEmuProgramSetup emulator;
    emulator.newFNPhase = TEmuFNPhase::Fiscalised;
    emulator.portLockFiles = true;
    emulator.announce = false;
    emulator.storeFile = storeFile;
    EmuInstallForProgram(emulator);
}

void PrepareZelvik(const QString& storeFile)
{
    SetUpZelvik(storeFile);
    // The main window's title and password field read a driver object as it is made, so the
    // world is needed before the first paint: it is made here, before the window.
    EmuOpenProgramWorld();
}

TZelvikWorldOpening::TZelvikWorldOpening()
{
    try {
        FThread = std::thread([] {
            // A world that could not be made is made again, and fails as it did, where the
            // main window first needs it.
            try {
                EmuOpenProgramWorld();
            } catch (...) { }
        });
    } catch (const std::system_error&) {
        // No thread to be had: the world is made where the main window first needs it.
    }
}

TZelvikWorldOpening::~TZelvikWorldOpening()
{
    if (FThread.joinable())
        FThread.join();
}

TZelvikForms::TZelvikForms() : mainForm(PageGroups()) { }

void TZelvikForms::MakeDialogs()
{
    if (reasonCodes)
        return;
    reasonCodes.emplace();
    exPayments2.emplace();
    exPayments.emplace();
    FStartRead.reset();
}

void TZelvikForms::ShowMainWindow()
{
    ShowFirstWindow(mainForm);
    MakeDialogs();
}
