#pragma once
// The main of the benchmarks that need widgets: the user's settings and data folders are
// redirected to a temporary folder, the offscreen platform is used unless another is set;
// driver objects are emulated registers.
#include "emulator/EmuBackend.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <functional>

// `prepare` runs once the application object exists (a program's own set-up).
inline int RunWidgetBenchmarks(int argc, char** argv, const std::function<void()>& prepare = {})
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetFendrixBackendFactory(CreateEmulatorBackend);
    if (prepare)
        prepare();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
