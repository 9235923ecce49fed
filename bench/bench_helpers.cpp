#include "common/errors/Errors.h"
#include "common/numbers/Hex.h"
#include "common/numbers/Money.h"

#include <benchmark/benchmark.h>

// Cost of the guard every event handler runs through.
static void BM_RunGuarded(benchmark::State& state)
{
    int n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(RunGuarded([&] { ++n; }));
}
BENCHMARK(BM_RunGuarded);

// Money text of a page field to an amount.
static void BM_GetSumm(benchmark::State& state)
{
    const QString text = QStringLiteral("1 234 567,891");
    const QString field = QStringLiteral("Сумма");
    for (auto _ : state)
        benchmark::DoNotOptimize(GetSumm(text, field));
}
BENCHMARK(BM_GetSumm);

// Hex text of a data block (bytes given as the argument) back to bytes, and the reverse.
static QString HexText(int bytes)
{
    QByteArray data(bytes, Qt::Uninitialized);
    for (int i = 0; i < bytes; ++i)
        data[i] = static_cast<char>(i * 37);
    return StrToHex(data);
}

static void BM_HexToStr(benchmark::State& state)
{
    const QString text = HexText(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(HexToStr(text));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HexToStr)->Arg(16)->Arg(256)->Arg(64 * 1024);

static void BM_StrToHex(benchmark::State& state)
{
    const QByteArray data = HexToStr(HexText(static_cast<int>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(StrToHex(data));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StrToHex)->Arg(16)->Arg(256)->Arg(64 * 1024);

BENCHMARK_MAIN();
