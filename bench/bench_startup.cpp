// Start-up cost of Zelvik's main window: building it with every page that exists, restoring
// it from a populated settings store, showing it and closing it. Reports the time per start
// and the process's peak memory.
#include "common/ControlParams.h"
#include "driver/Driver.h"
#include "shell/Page.h"
#include "shell/fmuMain.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

double PeakMemoryMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

void BM_MainWindowStartAndClose(benchmark::State& state)
{
    { // the first run populates the store with every control's value
        TfmMain window;
    }
    for (auto _ : state) {
        TfmMain window;
        window.show();
        QCoreApplication::processEvents();
        window.close();
    }
    state.counters["pages"] = static_cast<double>([] {
        TfmMain window;
        return window.Pages().Count();
    }());
    state.counters["peak_MB"] = PeakMemoryMB();
}
BENCHMARK(BM_MainWindowStartAndClose)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Never touch the user's settings: the store and the data folders live in a temporary folder.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
