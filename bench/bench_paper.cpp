// The emulated register's paper and the driver's properties dialog that shows it.
//
// BM_PropertiesDialogOpen/N prints N lines on the default register's receipt paper (a raster
// every 500 lines, as a receipt's code would be), then opens "Свойства драйвера" over it: from
// the dialog's construction to its first paint. Reports the time per open and the process's
// peak resident memory after the opens.
//
// BM_PrintLine prints lines one by one on paper that already holds a full roll: lines per second
// (the cost of keeping the paper's tail bounded).
#include "BenchMain.h"
#include "emulator/EmuWorld.h"
#include "emulator/dialogs/EmuPropertiesDialog.h"
#include "emulator/families/emuPaper.h"

#include <QElapsedTimer>

#include <sys/resource.h>

namespace {

double PeakMemoryMB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// A 48-dot-high raster across the paper: a stand-in for a printed code.
TEmuPaperItem Raster()
{
    TEmuPaperItem item;
    item.kind = TEmuPaperItem::TKind::Raster;
    item.bytesPerRow = 72;
    item.rows = 48;
    item.data = QByteArray(72 * 48, '\x5A');
    return item;
}

void PrintLines(TEmuDevice& device, int lines)
{
    for (int i = 0; i < lines; ++i) {
        EmuPaper::PrintLine(device, {TEmuStation::Receipt},
            QStringLiteral("%1 ТОВАР %2 ........ 1 x 100.00 = 100.00").arg(i, 6).arg(i % 97));
        if (i % 500 == 499)
            EmuPaper::Add(device, Raster());
    }
}

void BM_PropertiesDialogOpen(benchmark::State& state)
{
    EmuWorld().reset();
    TEmuDevice& device = EmuWorld().device(0);
    EmuPaper::Clear(device);
    PrintLines(device, int(state.range(0)));
    const TEmuConnectionSettings settings = EmuWorld().storedSettings();
    double totalMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        {
            TEmuPropertiesDialog dialog(settings);
            dialog.show();
            // What the dialog does on its way to the screen, then its first paint whole.
            QApplication::processEvents();
            benchmark::DoNotOptimize(dialog.grab());
            totalMs += double(timer.nsecsElapsed()) / 1e6;
        }
        QApplication::processEvents();
    }
    state.counters["open_ms"] = totalMs / double(state.iterations());
    state.counters["peak_rss_MB"] = PeakMemoryMB();
}
// The peak memory grows with the largest case: run each alone for its figure
// (--benchmark_filter=BM_PropertiesDialogOpen/20000).
BENCHMARK(BM_PropertiesDialogOpen)->Arg(0)->Arg(2000)->Arg(20000)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_PrintLine(benchmark::State& state)
{
    EmuWorld().reset();
    TEmuDevice& device = EmuWorld().device(0);
    EmuPaper::Clear(device);
    PrintLines(device, 20000);
    int i = 0;
    for (auto _ : state)
        EmuPaper::PrintLine(device, {TEmuStation::Receipt}, QStringLiteral("СТРОКА %1").arg(++i));
    state.counters["lines/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PrintLine);

} // namespace

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
