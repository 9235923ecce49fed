// Zelvik, the driver test bench: the main window, then the dialogs that live for the whole run.
#include "pages/fiscal/fmuReasonCodes.h"
#include "pages/receipts/fmuExpayments.h"
#include "pages/receipts/fmuExpayments2.h"
#include "app/zelvik/PageTable.h"
#include "emulator/EmuBackend.h"
#include "shell/fmuMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Lumidor"));
    QApplication::setApplicationName(QStringLiteral("Zelvik"));
    QApplication::setApplicationDisplayName(QStringLiteral("Lumidor: Driver test"));
    // The driver objects are emulated registers.
    SetFendrixBackendFactory(CreateEmulatorBackend);

    // Destroyed in the reverse order: the dialogs save their fields before the main window.
    TfmMain mainForm(PageGroups());
    TfmReasonCodes reasonCodes;
    TfmExPayments2 exPayments2;
    TfmExPayments exPayments;

    mainForm.show();
    return app.exec();
}
