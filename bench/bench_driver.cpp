// Cost of the driver layer: one property write, one property read and one method call
// through TFendrix into the emulated register.
#include "driver/Fendrix.h"
#include "emulator/EmuBackend.h"
#include "emulator/EmuTesting.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

// Gives every benchmark the same connected driver, so the timed loops measure calls alone and not
// set-up; the static object lives until the program ends.
TFendrix& Object()
{
    // The lambda runs only on the first call, so the emulated world is reset and the driver
    // connected once, before the first benchmark's loop.
    static TFendrix* driver = [] {
        ResetEmuWorld();
        static TFendrix object;
        object.Connect();
        return &object;
    }();
    return *driver;
}

} // namespace

static void BM_PropertyWrite(benchmark::State& state)
{
    TFendrix& driver = Object();
    // Masked with 0xFF, the written number cycles through 1..255, then 0: after 255 the next value
    // 256 becomes 0.
    int value = 0;
    for (auto _ : state)
        driver.setTableNumber(++value & 0xFF);
}
BENCHMARK(BM_PropertyWrite);

static void BM_PropertyRead(benchmark::State& state)
{
    TFendrix& driver = Object();
    for (auto _ : state)
        benchmark::DoNotOptimize(driver.Password());
}
BENCHMARK(BM_PropertyRead);

static void BM_StringPropertyWrite(benchmark::State& state)
{
    TFendrix& driver = Object();
    const QString text = QStringLiteral("Строка для печати");
    for (auto _ : state)
        driver.setStringForPrinting(text);
}
BENCHMARK(BM_StringPropertyWrite);

static void BM_MethodCall(benchmark::State& state)
{
    TFendrix& driver = Object();
    for (auto _ : state)
        benchmark::DoNotOptimize(driver.GetShortECRStatus());
}
BENCHMARK(BM_MethodCall);

static void BM_TableRead(benchmark::State& state)
{
    TFendrix& driver = Object();
    // Table, row and field are set once outside the loop, so each iteration times only the read.
    driver.setTableNumber(17);
    driver.setRowNumber(1);
    driver.setFieldNumber(66);
    for (auto _ : state)
        benchmark::DoNotOptimize(driver.ReadTable());
}
BENCHMARK(BM_TableRead);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Set before the benchmarks run, so the first Object() call connects through the emulator.
    SetFendrixBackendFactory(CreateEmulatorBackend);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
