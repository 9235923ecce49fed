#include "common/Errors.h"

#include <benchmark/benchmark.h>

// Cost of the guard every event handler runs through.
static void BM_RunGuarded(benchmark::State& state)
{
    int n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(RunGuarded([&] { ++n; }));
}
BENCHMARK(BM_RunGuarded);

BENCHMARK_MAIN();
