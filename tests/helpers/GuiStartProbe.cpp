// A program that starts its user interface the way Zelvik and Morantis do and ends at once:
// it prints "started" and whether the start counter was cleared for programs it would start.
#include "common/platform/GuiStart.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    TGuiStart start(argc, argv);
    QApplication app(argc, argv);
    start.Started();
    std::printf("started, counter %s\n", qEnvironmentVariableIsSet(TGuiStart::StartVariable) ? "kept" : "cleared");
    return 0;
}
