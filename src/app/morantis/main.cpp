#include "wizard/fmuMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The product name is also the caption of the program's message boxes.
    QApplication::setApplicationName(QStringLiteral("Морантис"));
    wizard::TfmMain window;
    window.show();
    return app.exec();
}
