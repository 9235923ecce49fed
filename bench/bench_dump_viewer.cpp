// The dump viewer opening the largest dump a register gives (4 MB): the time from creating
// the viewer to its first painted frame, and the memory the open viewer adds to the process.
#include "BenchMain.h"
#include "pages/service/fmuDump.h"

#include <QApplication>
#include <QFile>

#include <benchmark/benchmark.h>
#include <unistd.h>

namespace {

constexpr qsizetype DumpSize = 4 * 1024 * 1024;

// The resident memory of the process now, in megabytes.
double ResidentMB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return 0;
    return static_cast<double>(fields[1].toLongLong()) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

QByteArray Dump()
{
    QByteArray dump(DumpSize, Qt::Uninitialized);
    for (qsizetype i = 0; i < dump.size(); ++i)
        dump[i] = char((i * 31 + i / 4096) & 0xFF);
    return dump;
}

void BM_OpenFourMegabyteDump(benchmark::State& state)
{
    const QByteArray dump = Dump();
    double added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QCoreApplication::processEvents();
        const double before = ResidentMB();
        state.ResumeTiming();
        {
            TfmDump viewer;
            viewer.SetDump(dump, TDeviceRec {7, QStringLiteral("Оперативная память")});
            viewer.show();
            viewer.repaint();
            QCoreApplication::processEvents();
            state.PauseTiming();
            added = qMax(added, ResidentMB() - before);
        }
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["added_MB"] = added;
}
BENCHMARK(BM_OpenFourMegabyteDump)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
