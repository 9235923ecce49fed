// Morantis: building its window with every step of the step table, the registration text
// of a typical job, and the registration number and INN checks.
#include "BenchMain.h"
#include "wizard/fmuMain.h"
#include "wizard/registration/Checks.h"
#include "wizard/registration/RegParams.h"
#include "wizard/registration/Slip.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_WizardWindowStartAndClose(benchmark::State& state)
{
    // One temporary folder serves every iteration, so each window is built on the same folder, and
    // the folder is removed when the benchmark ends.
    QTemporaryDir folder;
    for (auto _ : state) {
        wizard::TfmMain window(StepTable(), folder.path());
        window.show();
        // The single pass of events lets the show take effect before the close, so each iteration
        // times building, showing and closing.
        QCoreApplication::processEvents();
        window.close();
    }
    state.counters["steps"] = static_cast<double>(StepTable().size());
}
BENCHMARK(BM_WizardWindowStartAndClose)->Unit(benchmark::kMillisecond);

void BM_RegistrationSlip(benchmark::State& state)
{
    // The parameters are filled once, before the loop, so each iteration times only building the
    // slip.
    TRegParams p;
    p.ClearRegParams();
    p.RNM = "0000000001010091";
    p.User = "Общество с ограниченной ответственностью \"Ромашка и сыновья\"";
    p.Address = "г. Москва, ул. Примерная, д. 1, строение 2, помещение 3";
    p.FFD = 4;
    p.ReasonCodesEx = 0x003FFFFFu;
    p.TaxSystem = 0x3F;
    p.WorkMode = 0xFF;
    p.WorkModeEx = 0xFF;
    p.Agent = 0x7F;
    for (auto _ : state) {
        // The slip is made with the benchmark's argument, one run with 32 and one with 80.
        TSlip slip(static_cast<int>(state.range(0)));
        slip.SetRightAligned(true);
        BuildRegistrationSlip(slip, true, p);
        // Using the line count keeps the compiler from dropping the slip's construction.
        benchmark::DoNotOptimize(slip.Lines().size());
    }
}
BENCHMARK(BM_RegistrationSlip)->Arg(32)->Arg(80);

void BM_RegistrationNumberAndInnChecks(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(CheckRNM("0000000001010091", "7707083893", "0012345678"));
        benchmark::DoNotOptimize(CheckINN("500100732259"));
    }
}
BENCHMARK(BM_RegistrationNumberAndInnChecks);

} // namespace

// Unlike the start-up benchmarks, no preparation step is passed here.
int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
