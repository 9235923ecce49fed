// Zelvik, the driver test bench: the main window, then the dialogs that live for the whole run.
#include "app/zelvik/ZelvikForms.h"
#include "common/GuiStart.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // A display that refuses the connection is tried again; at last the start ends with a
    // message, not a crash.
    TGuiStart start(argc, argv);
    QApplication app(argc, argv);
    start.Started();
    PrepareZelvik();

    TZelvikForms forms;
    forms.mainForm.show();
    return app.exec();
}
