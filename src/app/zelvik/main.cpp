// Zelvik, the driver test bench: the main window, then the dialogs that live for the whole run.
#include "pages/fiscal/fmuReasonCodes.h"
#include "pages/receipts/fmuExpayments.h"
#include "pages/receipts/fmuExpayments2.h"
#include "app/zelvik/PageTable.h"
#include "common/GuiStart.h"
#include "common/Dialogs.h"
#include "common/Language.h"
#include "emulator/EmuBackend.h"
#include "emulator/EmuStore.h"
#include "emulator/EmuWorld.h"
#include "shell/fmuMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // A display that refuses the connection is tried again; at last the start ends with a
    // message, not a crash.
    TGuiStart start(argc, argv);
    QApplication app(argc, argv);
    start.Started();
    QApplication::setOrganizationName(QStringLiteral("Lumidor"));
    QApplication::setApplicationName(QStringLiteral("Zelvik"));
    // The application's title (the main window replaces it); not Qt's display name, which
    // the platform would append to every window title.
    SetAppTitle(QStringLiteral("Lumidor: Driver test"));
    InstallQtRussian();
    // The driver objects are emulated registers, whose settings are kept between runs.
    SetFendrixBackendFactory(CreateEmulatorBackend);
    // Port locks hold for the whole computer (a lock file per port), so that two running
    // copies of the program take turns on one register's port.
    TEmuWorldConfig world = EmuWorld().config();
    world.portLockFiles = true;
    // The registers keep their memory between runs, shared with Morantis: a register that
    // memory already holds stays as it is; a new one starts fiscalised.
    world.storeFile = TEmuStore::defaultPath();
    EmuWorld().reset(world);
    EmuWorld().keepSettingsIn(TEmuWorld::settingsFilePath());

    // Destroyed in the reverse order: the dialogs save their fields before the main window.
    TfmMain mainForm(PageGroups());
    TfmReasonCodes reasonCodes;
    TfmExPayments2 exPayments2;
    TfmExPayments exPayments;

    mainForm.show();
    return app.exec();
}
