// Zelvik, the driver test bench: the main window, then the dialogs that live for the whole run.
#include "app/zelvik/ZelvikForms.h"
#include "common/platform/FontStart.h"
#include "common/platform/GuiStart.h"
#include "common/platform/SessionBusStart.h"
#include "common/settings/ParamStore.h"
#include "common/settings/SettingsFile.h"
#include "emulator/EmuStore.h"

#include <QApplication>
#include <QThread>

#include <optional>

int main(int argc, char** argv)
{
    // A display that refuses the connection is tried again; at last the start ends with a
    // message, not a crash.
    TGuiStart start(argc, argv);
    // What the main window waits for but does not make itself is begun on threads of their own
    // while the application object waits for the display. This thread is made known to Qt as
    // the program's main thread first, before those threads make Qt objects.
    QThread::currentThread();
    // The connection to the session bus, which Qt's accessibility support needs when the group
    // list is made (SessionBusStart.h): first, while the program is smallest, since without a
    // running bus it starts the bus's launcher as a process of its own.
    TSessionBusStart bus;
    // Fontconfig's configuration and fonts (FontStart.h).
    TFontConfigStart fonts;
    // The check of the settings store, which the main window reads as it is made
    // (SettingsFile.h).
    TSettingsFileCheck params(ParamsStoreLocation());
    QApplication app(argc, argv);
    start.Started();
    // The registers keep their memory between runs in the file shared with Morantis. The
    // program's names are set here, before any of the threads below reads them.
    SetUpZelvik(TEmuStore::defaultPath());
    // Made meanwhile: the registers' world (the main window waits for it where it first reads
    // a driver object).
    std::optional<TZelvikWorldOpening> world {std::in_place};
    fonts.Wait();

    TZelvikForms forms;
    world.reset();
    forms.ShowMainWindow();
    return app.exec();
}
