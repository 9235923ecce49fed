// Start-up cost of Zelvik's main window: building it with every page that exists, restoring
// it from a populated settings store, showing it and closing it. Reports the time per start
// and the process's peak memory.
#include "BenchMain.h"
#include "common/ControlParams.h"
#include "driver/Driver.h"
#include "shell/Page.h"
#include "app/zelvik/PageTable.h"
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
        TfmMain window(PageGroups());
    }
    for (auto _ : state) {
        TfmMain window(PageGroups());
        window.show();
        QCoreApplication::processEvents();
        window.close();
    }
    state.counters["pages"] = static_cast<double>([] {
        TfmMain window(PageGroups());
        return window.Pages().Count();
    }());
    state.counters["peak_MB"] = PeakMemoryMB();
}
BENCHMARK(BM_MainWindowStartAndClose)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
