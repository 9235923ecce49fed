// Fiscal storage receipts through the driver layer on the emulated register: 1,000 receipts of
// five items each (opening, items, subtotal, extended close), reported as receipts per second,
// with the register's memory in memory and in a file (each call committed to it).
#include "driver/Fendrix.h"
#include "emulator/EmuBackend.h"
#include "emulator/EmuTesting.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

// Argument 0: the store in memory; 1: in a file of a temporary folder.
static void BM_FNReceipts(benchmark::State& state)
{
    constexpr int Receipts = 1000;
    constexpr int Items = 5;
    QTemporaryDir folder;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TEmuWorldConfig config;
        if (state.range(0) == 1)
            config.storeFile = folder.filePath(QStringLiteral("registers-%1.db").arg(++run));
        ResetEmuWorld(config);
        TFendrix driver;
        state.ResumeTiming();
        for (int n = 1; n <= Receipts; ++n) {
            driver.setCheckType(0);
            driver.OpenCheck();
            for (int k = 1; k <= Items; ++k) {
                driver.setCheckType(1);
                driver.setPrice(Currency::fromRaw(1000000 + k * 100));
                driver.setQuantity(1.5);
                driver.setTax1(1);
                driver.setDepartment(1);
                driver.setPaymentTypeSign(4);
                driver.setPaymentItemSign(1);
                driver.setSumm1Enabled(false);
                driver.setStringForPrinting(QStringLiteral("%1 Товар").arg(k));
                driver.FNOperation();
            }
            driver.CheckSubTotal();
            driver.setSumm1(driver.Summ1());
            driver.setTaxType(1);
            if (driver.FNCloseCheckEx() != 0)
                state.SkipWithError("a receipt was refused");
        }
    }
    state.counters["receipts/s"] = benchmark::Counter(double(Receipts) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FNReceipts)->ArgName("file")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    SetFendrixBackendFactory(CreateEmulatorBackend);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
