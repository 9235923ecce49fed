#include "wizard/fmuMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Morantis"));
    // Message boxes carry the product name; the window's caption already contains it.
    QApplication::setApplicationDisplayName(QStringLiteral("Морантис"));
    TfmMain window;
    window.show();
    return app.exec();
}
