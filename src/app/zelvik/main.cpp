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
    // Fontconfig reads its configuration and fonts meanwhile (see FontStart.h).
    TFontConfigStart fonts;
    // And, while the application object waits for the display, the settings store, which the
    // main window reads as it is made, is checked (SettingsFile.h), and the connection to the
    // session bus, which Qt's accessibility support needs when the group list is made, is
    // opened (SessionBusStart.h). This thread is made known to Qt as the program's main thread
    // first, before those threads make Qt objects.
    QThread::currentThread();
    TSettingsFileCheck params(ParamsStoreLocation());
    TSessionBusStart bus;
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
