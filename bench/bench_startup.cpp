// Start-up cost of Zelvik and Morantis.
//
// BM_StartToFirstWindow/<program> starts the real programs, Zelvik and Morantis, and a bare Qt
// window (bench_bare_window: a list and a tab control, linking Qt Widgets alone) as processes,
// interleaved (each round in another order), and times each from the process start to its first
// window's map event and to the first drawing into that window, as the X server reports them
// (XWindowWatch.h: a connection of its own to the display; run under xvfb-run with
// QT_QPA_PLATFORM=xcb). Each start is closed as the user closes it once drawn. The settings and
// the registers' memory live in this run's own folder; the first start of each program, which
// writes them, is not counted. Per program: the map time's minimum, median and maximum, the
// median drawing time and processor time (up to the map event) and close time, and the ratios to
// the bare window's medians (also the median of the ratios of the starts of one round). 41
// starts of each, or LUMIDOR_BENCH_STARTS. LUMIDOR_BENCH_BEFORE=<another build folder> starts that
// build's programs too, in the same rounds (before and after a change in one run).
//
// BM_CloseOnceMade starts this program again as a child process running Zelvik's forms (its
// real start, the registers' memory in memory) and measures the time Zelvik takes from closing
// its window, once it has made its other pages as it does while it waits for the user, to having
// freed its forms.
//
// BM_GroupSwitch measures, in this process, every switch between the groups of the main window
// (the first visit of each group and later ones) and of the tabs of each group, from the click
// to the group painted, once the window has made its pages: median and maximum. It also
// visits every group of a window just painted, before it has made its pages (the group's
// pages are then made by the switch): early_first_visit_max_ms. bench_group_switch gives the
// figures of each group.
//
// BM_MainWindowStartAndClose builds, restores, shows and closes the main window in this process.
#include "BenchMain.h"
#include "FirstPaint.h"
#include "XWindowWatch.h"
#include "app/zelvik/PageTable.h"
#include "app/zelvik/ZelvikForms.h"
#include "shell/Page.h"
#include "shell/TabControl.h"
#include "shell/fmuMain.h"
#include "shell/fmuTabbedPage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <sys/resource.h>

namespace {

const char* const ChildOption = "--zelvik-child";

double PeakMemoryMB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

using xwatch::MonotonicNs;

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double Max(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// ---- The child processes --------------------------------------------------------------------

// Shows the window, closes it once it has been painted and `ready` is true, and prints, as
// "<shown> <closed>", the monotonic time of the first paint and the nanoseconds from the close
// to the end of `free` (which frees the forms).
int RunChild(QApplication& app, QWidget* window, const std::function<bool()>& ready, const std::function<void()>& free)
{
    qint64 shown = 0;
    qint64 closing = 0;
    QTimer closer;
    closer.setInterval(1);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (!ready())
            return;
        closer.stop();
        closing = MonotonicNs();
        window->close();
    });
    TFirstPaint watch(window, [&] {
        shown = MonotonicNs();
        closer.start();
    });
    window->show();
    app.exec();
    free();
    const qint64 closed = MonotonicNs();
    std::printf("%lld %lld\n", static_cast<long long>(shown), static_cast<long long>(closed - closing));
    std::fflush(stdout);
    return shown ? 0 : 1;
}

int ChildMain(int argc, char** argv)
{
    QApplication app(argc, argv);
    PrepareZelvik({});
    std::optional<TZelvikForms> forms;
    forms.emplace();
    forms->MakeDialogs();
    return RunChild(
        app, &forms->mainForm, [&forms] { return forms->mainForm.PagesReady(); }, [&forms] { forms.reset(); });
}

// ---- The parent ------------------------------------------------------------------------------

std::optional<double> CloseChild(QString& error)
{
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QString::fromLatin1(ChildOption)});
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start();
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        error = QStringLiteral("the Zelvik child failed: %1").arg(child.errorString());
        child.kill();
        child.waitForFinished();
        return std::nullopt;
    }
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 2) {
        error = QStringLiteral("the Zelvik child reported nothing");
        return std::nullopt;
    }
    return fields[1].toLongLong() / 1e6;
}

void BM_CloseOnceMade(benchmark::State& state)
{
    QString error;
    // The first start writes the settings store that the later ones restore.
    if (!CloseChild(error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    std::vector<double> close;
    for (auto _ : state) {
        const auto closed = CloseChild(error);
        if (!closed) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        close.push_back(*closed);
        state.SetIterationTime(*closed / 1000);
    }
    state.counters["close_ms"] = Median(close);
}
BENCHMARK(BM_CloseOnceMade)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- The programs' start, as processes -----------------------------------------------------

struct TProgram {
    std::string name;
    std::string path;
};

// The bare window, Zelvik and Morantis; with LUMIDOR_BENCH_BEFORE (the build folder of another
// tree, e.g. the tree before a change) also that tree's Zelvik and Morantis (zelvik_before,
// morantis_before), started in the same rounds.
const std::vector<TProgram>& Programs()
{
    static const std::vector<TProgram> programs = [] {
        std::vector<TProgram> list
            = {{"bare", LUMIDOR_BARE_WINDOW}, {"zelvik", LUMIDOR_ZELVIK}, {"morantis", LUMIDOR_MORANTIS}};
        const QString before = qEnvironmentVariable("LUMIDOR_BENCH_BEFORE");
        if (!before.isEmpty()) {
            list.push_back({"zelvik_before", (before + QStringLiteral("/zelvik")).toStdString()});
            list.push_back({"morantis_before", (before + QStringLiteral("/morantis")).toStdString()});
        }
        return list;
    }();
    return programs;
}

struct TStarts {
    std::vector<double> map, paint, cpu, close;
};

struct TStartRuns {
    QString error;
    bool drawing = false; // the display reports drawing
    std::map<std::string, TStarts> starts;
};

int StartsToRun()
{
    bool ok = false;
    const int starts = qEnvironmentVariableIntValue("LUMIDOR_BENCH_STARTS", &ok);
    return ok && starts > 0 ? starts : 41;
}

TStartRuns MeasureStarts()
{
    TStartRuns runs;
    xwatch::TWatch watch;
    if (!watch.error().isEmpty()) {
        runs.error = watch.error();
        return runs;
    }
    runs.drawing = watch.seesDrawing();
    const std::vector<std::string> env = {"QT_QPA_PLATFORM=xcb"};
    const int programs = static_cast<int>(Programs().size());
    // The first start of each writes the settings and the registers' memory the later ones read.
    for (const TProgram& program : Programs())
        if (!watch.Run(program.path, env, runs.error))
            return runs;
    for (int round = 0; round < StartsToRun(); ++round) {
        // Each round in another order, so that no program always follows the same one.
        for (int i = 0; i < programs; ++i) {
            const TProgram& program = Programs()[static_cast<size_t>((round + i) % programs)];
            const auto start = watch.Run(program.path, env, runs.error);
            if (!start)
                return runs;
            TStarts& starts = runs.starts[program.name];
            starts.map.push_back(start->mapMs);
            starts.paint.push_back(start->paintMs);
            starts.cpu.push_back(start->cpuMs);
            starts.close.push_back(start->closeMs);
        }
    }
    return runs;
}

const TStartRuns& StartRuns()
{
    static const TStartRuns runs = MeasureStarts();
    return runs;
}

double Min(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

// The median of the ratios of the starts of one round.
double PairedRatio(const std::vector<double>& program, const std::vector<double>& bare)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < program.size() && i < bare.size(); ++i)
        if (bare[i] > 0)
            ratios.push_back(program[i] / bare[i]);
    return Median(ratios);
}

void BM_StartToFirstWindow(benchmark::State& state, const std::string& name)
{
    const TStartRuns& runs = StartRuns();
    if (!runs.error.isEmpty()) {
        state.SkipWithError(runs.error.toStdString().c_str());
        return;
    }
    const TStarts& starts = runs.starts.at(name);
    const TStarts& bare = runs.starts.at("bare");
    for (auto _ : state)
        state.SetIterationTime(Median(starts.map) / 1000);
    state.counters["starts"] = static_cast<double>(starts.map.size());
    state.counters["map_min_ms"] = Min(starts.map);
    state.counters["map_median_ms"] = Median(starts.map);
    state.counters["map_max_ms"] = Max(starts.map);
    state.counters["cpu_median_ms"] = Median(starts.cpu);
    state.counters["close_median_ms"] = Median(starts.close);
    state.counters["ratio"] = Median(starts.map) / Median(bare.map);
    state.counters["paired_ratio"] = PairedRatio(starts.map, bare.map);
    state.counters["cpu_ratio"] = Median(starts.cpu) / Median(bare.cpu);
    if (runs.drawing) {
        state.counters["paint_median_ms"] = Median(starts.paint);
        state.counters["paint_max_ms"] = Max(starts.paint);
        state.counters["paint_ratio"] = Median(starts.paint) / Median(bare.paint);
    }
}

const bool StartsRegistered = [] {
    for (const TProgram& program : Programs())
        benchmark::RegisterBenchmark(
            ("BM_StartToFirstWindow/" + program.name).c_str(), BM_StartToFirstWindow, program.name)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    return true;
}();

// Runs the event loop until the watched widget has been painted, for at most five seconds;
// false when it was not.
bool WaitUntilPainted(const TFirstPaint& painted)
{
    QElapsedTimer timer;
    timer.start();
    while (!painted.done() && timer.elapsed() < 5000)
        QCoreApplication::processEvents();
    return painted.done();
}

// Shows the window and runs the event loop until it has been painted; false when it was not.
bool ShowUntilPainted(QWidget& window)
{
    TFirstPaint shown(&window, nullptr);
    window.show();
    return WaitUntilPainted(shown);
}

// Shows a page by the change, then runs the event loop until the page has been painted;
// returns the milliseconds this took, -1 when it was not painted. (A page fills its background, so it is painted itself
// whenever it is shown, unlike the containers that it covers.)
double TimeUntilPainted(QWidget* page, const std::function<void()>& change)
{
    QElapsedTimer timer;
    timer.start();
    TFirstPaint painted(page, nullptr);
    change();
    if (!WaitUntilPainted(painted))
        return -1;
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The page on the active tab of the group.
QWidget* ShownPage(TfmTabbedPage* group) { return group->SheetPage(group->ActiveTab()); }

void BM_GroupSwitch(benchmark::State& state)
{
    { // a populated settings store, as at every start but the first
        TfmMain window(PageGroups());
    }
    std::vector<double> groups, firstGroups, earlyFirstGroups, tabs;
    for (auto _ : state) {
        { // a window just painted: every group is visited before the window has made its pages
            TfmMain early(PageGroups());
            if (!ShowUntilPainted(early)) {
                state.SkipWithError("the main window was not painted");
                return;
            }
            for (int group = 1; group < early.GroupCount(); ++group) {
                QElapsedTimer timer;
                timer.start();
                early.ListBox->setCurrentRow(group); // makes the group's pages
                TFirstPaint painted(ShownPage(early.Group(group)), nullptr);
                earlyFirstGroups.push_back(
                    WaitUntilPainted(painted) ? static_cast<double>(timer.nsecsElapsed()) / 1e6 : -1);
            }
            early.close();
        }
        TfmMain window(PageGroups());
        if (!ShowUntilPainted(window)) {
            state.SkipWithError("the main window was not painted");
            return;
        }
        // The user's first click comes once the window has made its pages while it waited.
        QElapsedTimer waited;
        waited.start();
        while (!window.PagesReady() && waited.elapsed() < 5000)
            QCoreApplication::processEvents();
        if (!window.PagesReady()) {
            state.SkipWithError("the main window did not make its pages");
            return;
        }
        // Every group from the second on, then the first again; then the same once more.
        for (int round = 0; round < 2; ++round) {
            for (int step = 1; step <= window.GroupCount(); ++step) {
                const int group = step % window.GroupCount();
                const double ms
                    = TimeUntilPainted(ShownPage(window.Group(group)), [&] { window.ListBox->setCurrentRow(group); });
                groups.push_back(ms);
                if (round == 0 && group != 0)
                    firstGroups.push_back(ms);
            }
        }
        // Every tab of every group, from the first to the last.
        for (int group = 0; group < window.GroupCount(); ++group) {
            window.ListBox->setCurrentRow(group);
            TfmTabbedPage* tabbed = window.Group(group);
            for (int tab = 1; tab < tabbed->TabCount(); ++tab)
                tabs.push_back(
                    TimeUntilPainted(tabbed->SheetPage(tab), [&] { tabbed->PageControl()->setCurrentIndex(tab); }));
            QCoreApplication::processEvents();
        }
        window.close();
    }
    if (std::count(groups.begin(), groups.end(), -1.0) || std::count(tabs.begin(), tabs.end(), -1.0)
        || std::count(earlyFirstGroups.begin(), earlyFirstGroups.end(), -1.0)) {
        state.SkipWithError("a page was not painted after its switch");
        return;
    }
    state.counters["switch_median_ms"] = Median(groups);
    state.counters["switch_max_ms"] = Max(groups);
    state.counters["first_visit_max_ms"] = Max(firstGroups);
    state.counters["early_first_visit_max_ms"] = Max(earlyFirstGroups);
    state.counters["tab_median_ms"] = Median(tabs);
    state.counters["tab_max_ms"] = Max(tabs);
}
BENCHMARK(BM_GroupSwitch)->Iterations(5)->Unit(benchmark::kMillisecond);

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
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == ChildOption)
            return ChildMain(argc, argv);
    }
    // As the program sets itself up (its style, its thread pool, the emulated registers).
    return RunWidgetBenchmarks(argc, argv, [] { PrepareZelvik({}); });
}
