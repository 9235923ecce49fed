#include "ZelvikForms.h"

#include "app/zelvik/PageTable.h"
#include "common/errors/Dialogs.h"
#include "common/settings/Language.h"
#include "emulator/EmuBackend.h"
#include "emulator/EmuWorld.h"

#include <QApplication>
#include <QThreadPool>

void PrepareZelvik(const QString& storeFile)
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
    InstallQtRussian();
    // The driver objects are emulated registers, whose settings are kept between runs.
    SetFendrixBackendFactory(CreateEmulatorBackend);
    // Port locks hold for the whole computer (a lock file per port), so that two running
    // copies of the program take turns on one register's port.
    TEmuWorldConfig world = EmuWorld().config();
    world.portLockFiles = true;
    // A register the memory already holds stays as it is; a new one starts fiscalised.
    world.storeFile = storeFile;
    EmuWorld().reset(world);
    EmuWorld().keepSettingsIn(TEmuWorld::settingsFilePath());
}

TZelvikForms::TZelvikForms() : mainForm(PageGroups()) { FStartRead.reset(); }
