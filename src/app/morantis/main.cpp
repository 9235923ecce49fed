#include "common/platform/GuiStart.h"
#include "common/platform/SessionBusStart.h"
#include "common/settings/Language.h"
#include "emulator/EmuProgram.h"
#include "emulator/EmuStore.h"
#include "wizard/fmuMain.h"
#include "wizard/framework/StepTable.h"
#include "wizard/registration/fmuReasonCodes.h"

#include <QApplication>
#include <QThread>

int main(int argc, char** argv)
{
    // A display that refuses the connection is tried again; at last the start ends with a
    // message, not a crash.
    TGuiStart start(argc, argv);
    // The connection to the session bus, which Qt's accessibility support needs when the first
    // window's controls are made, is opened while the application object waits for the display
    // (SessionBusStart.h). This thread is made known to Qt as the program's main thread first,
    // before that thread makes Qt objects.
    QThread::currentThread();
    TSessionBusStart bus;
    QApplication app(argc, argv);
    start.Started();
    // The product name is also the caption of the program's message boxes.
    QApplication::setApplicationName(QStringLiteral("Морантис"));
    InstallQtRussian();
    // The driver objects are emulated registers. The built-in register comes with a fiscal
    // storage that is not registered yet, unless its memory, shared with Zelvik, already holds
    // it; the registers announce themselves to the TCP step's listener on loopback. Port locks
    // hold within the program.
    TEmuProgramSetup emulator;
    emulator.newFNPhase = TEmuFNPhase::Fresh;
    emulator.portLockFiles = false;
    emulator.announce = true;
    emulator.storeFile = TEmuStore::defaultPath();
    EmuInstallForProgram(emulator);

    // The first window shows the first step: the registers' memory is opened, and the other
    // steps and the reason-codes dialog that the work mode step opens (it lives for the whole
    // run) are made, once it has been painted, before the user's input is handled.
    wizard::TfmMain window(StepTable(), {}, wizard::TfmMain::TStepsMade::Later);
    ShowFirstWindow(window);
    EmuOpenProgramWorld();
    window.MakeSteps();
    wizard::TfmReasonCodes reasonCodes(&window);
    return app.exec();
}
