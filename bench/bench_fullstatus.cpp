// The full status report of the emulated register: every status section, every table field
// and all 512 registers into the page's memo. Target: under 2 s per report.
#include "BenchMain.h"
#include "pages/device/fmuFullStatus.h"
#include "shell/ReportMemo.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_FullStatusReport(benchmark::State& state)
{
    TfmFullStatus page;
    page.resize(900, 600);
    page.show();
    qsizetype lines = 0;
    for (auto _ : state) {
        page.btnFullEcrStatus->click();
        lines = MemoLines(page.Memo).size();
    }
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_FullStatusReport)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
