// A second running program for the port-lock tests: takes the emulated register's lock on one
// port (kept as a lock file for the whole computer), says "locked" and holds it until its
// standard input ends or it is killed.
#include "driver/Fendrix.h"
#include "emulator/EmuBackend.h"
#include "emulator/EmuWorld.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SetFendrixBackendFactory(CreateEmulatorBackend);
    TEmuWorldConfig config = EmuWorld().config();
    config.portLockFiles = true;
    EmuWorld().reset(config);
    TFendrix driver;
    driver.setComNumber(argc > 1 ? QByteArray(argv[1]).toInt() : 1);
    const int result = driver.LockPort();
    std::printf("%s\n", result == 0 ? "locked" : "busy");
    std::fflush(stdout);
    if (result != 0)
        return 1;
    std::string line;
    std::getline(std::cin, line);
    return 0;
}
