// A 576×1200 image through each load method of the page "Изображение", then printed: rows
// loaded per second; and the raster lines of the image alone.
#include "BenchMain.h"
#include "common/errors/Dialogs.h"
#include "common/graphics/RasterLine.h"
#include "emulator/EmuWorld.h"
#include "emulator/families/emuPaper.h"
#include "pages/printing/fmuPrintImage.h"

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>

namespace {

// A failed load must not stop the run on a question: every question is answered "Нет".
class TNoDialogs final : public IDialogs {
public:
    TMsgResult message(TMsgIcon, const QString&, const QString&, TMsgButtons, TMsgResult) override
    {
        return TMsgResult::No;
    }
    QString openFile(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&, const QString&, const QString&) override { return {}; }
    QString chooseFolder(const QString&, const QString&) override { return {}; }
};

QImage Picture()
{
    QImage image(576, 1200, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < image.height(); ++y)
        for (int x = (y * 7) % 11; x < image.width(); x += 3 + y % 5)
            image.setPixel(x, y, qRgb(0, 0, 0));
    return image;
}

void Click(TfmPrintImage& page, const char* name) { page.findChild<QPushButton*>(QString::fromLatin1(name))->click(); }

// Loads with one button and prints with another; `rows` rows go per load.
void LoadAndPrint(benchmark::State& state, const char* load, const char* print, int bufferType, int rows)
{
    SetDialogs(std::make_unique<TNoDialogs>());
    EmuWorld().journal().setLimit(10000);
    TfmPrintImage page;
    page.SetPicture(Picture());
    page.findChild<QComboBox*>(QStringLiteral("cbGraphBufferType"))->setCurrentIndex(bufferType);
    page.findChild<QSpinBox*>(QStringLiteral("seFirstLineNumber"))->setValue(1);
    page.findChild<QSpinBox*>(QStringLiteral("seLastLineNumber"))->setValue(rows);
    for (auto _ : state) {
        Click(page, load);
        Click(page, print);
        state.PauseTiming();
        EmuPaper::Clear(EmuWorld().device(0));
        state.ResumeTiming();
    }
    state.counters["lines/s"] = benchmark::Counter(double(state.iterations()) * rows, benchmark::Counter::kIsRate);
    SetDialogs(nullptr);
}

void BM_LoadLineByLine(benchmark::State& state)
{
    LoadAndPrint(state, "btnLoadImage", "btnDraw", 0, 200); // the basic buffer takes 200 rows
}
BENCHMARK(BM_LoadLineByLine)->Unit(benchmark::kMillisecond);

void BM_LoadExtendedBlocks(benchmark::State& state) { LoadAndPrint(state, "btnLoadImageEx", "btnDrawEx", 0, 1200); }
BENCHMARK(BM_LoadExtendedBlocks)->Unit(benchmark::kMillisecond);

void BM_LoadOneCommand(benchmark::State& state) { LoadAndPrint(state, "btnWideLoad", "btnDrawEx", 0, 1200); }
BENCHMARK(BM_LoadOneCommand)->Unit(benchmark::kMillisecond);

void BM_LoadGraphics512(benchmark::State& state)
{
    // Type 0 sends 40-byte lines into the extended buffer, which holds all 1200 rows.
    LoadAndPrint(state, "btnLoad512", "btnDrawEx", 0, 1200);
}
BENCHMARK(BM_LoadGraphics512)->Unit(benchmark::kMillisecond);

void BM_LoadGraphics512Buffer(benchmark::State& state)
{
    // Type 1: 64-byte lines; the 512 buffer holds the first 512 rows, the rest is refused.
    LoadAndPrint(state, "btnLoad512", "btnPrintGraphics512", 1, 512);
}
BENCHMARK(BM_LoadGraphics512Buffer)->Unit(benchmark::kMillisecond);

void BM_GetLineData(benchmark::State& state)
{
    const QImage image = Picture();
    for (auto _ : state)
        for (int y = 0; y < image.height(); ++y)
            benchmark::DoNotOptimize(GetLineData(image, y, 1, false));
    state.counters["lines/s"]
        = benchmark::Counter(double(state.iterations()) * image.height(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GetLineData);

} // namespace

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
