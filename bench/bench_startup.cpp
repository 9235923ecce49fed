// Start-up cost of Zelvik.
//
// BM_StartToFirstWindow starts this program again as a child process, in turn as Zelvik (its
// real start: the application set-up, the main window restored from a populated settings
// store, the dialogs) and as a bare Qt window (a list and a tab control), and measures for
// each the time from the process start to its first window painted, and the time Zelvik takes
// from closing its window (once it has made its other pages, as it does while it waits for
// the user) to having freed its forms. Reports the medians and the ratio of Zelvik's start to
// the bare window's.
//
// BM_GroupSwitch measures, in this process, every switch between the groups of the main window
// (the first visit of each group and later ones) and of the tabs of each group, from the click
// to the group painted, once the window has made its pages: median and maximum. It also
// visits every group of a window just painted, before it has made its pages (the group's
// pages are then made by the switch): early_first_visit_max_ms.
//
// BM_MainWindowStartAndClose builds, restores, shows and closes the main window in this process.
#include "BenchMain.h"
#include "app/zelvik/PageTable.h"
#include "app/zelvik/ZelvikForms.h"
#include "shell/Page.h"
#include "shell/TabControl.h"
#include "shell/fmuMain.h"
#include "shell/fmuTabbedPage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QListWidget>
#include <QProcess>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <optional>
#include <sys/resource.h>

namespace {

const char* const ChildOption = "--startup-child=";

double PeakMemoryMB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// The system-wide monotonic clock in nanoseconds: the same in the parent and its children.
qint64 MonotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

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

// Calls back once, when the widget has been painted for the first time and the painting pass
// that did it (the widget's children included) has ended.
class TFirstPaint : public QObject {
public:
    TFirstPaint(QWidget* widget, std::function<void()> painted) : FPainted(std::move(painted))
    {
        widget->installEventFilter(this);
    }
    bool done() const { return FDone; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !FSeen) {
            FSeen = true;
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                FDone = true;
                if (FPainted)
                    FPainted();
            });
        }
        return false;
    }

private:
    std::function<void()> FPainted;
    bool FSeen = false;
    bool FDone = false;
};

// ---- The child processes --------------------------------------------------------------------

// A window as bare as Qt makes one: a list and a tab control, at the size Zelvik's window
// opens at on a first start (within the screen's available area, as Zelvik's), so that both
// have as many pixels to paint.
std::unique_ptr<QWidget> BareWindow()
{
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(QStringLiteral("Окно"));
    auto* list = new QListWidget;
    for (int i = 1; i <= 12; ++i)
        list->addItem(QStringLiteral("  %1. Группа").arg(i, 2, 10, QLatin1Char('0')));
    auto* tabs = new QTabWidget;
    tabs->addTab(new QWidget, QStringLiteral("Первая"));
    tabs->addTab(new QWidget, QStringLiteral("Вторая"));
    auto* layout = new QHBoxLayout(window.get());
    layout->addWidget(list);
    layout->addWidget(tabs, 1);
    QSize size(1250, 1000);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    window->resize(size);
    return window;
}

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

int ChildMain(int argc, char** argv, const QByteArray& which)
{
    QApplication app(argc, argv);
    if (which == "bare") {
        std::unique_ptr<QWidget> window = BareWindow();
        return RunChild(
            app, window.get(), [] { return true; }, [&window] { window.reset(); });
    }
    PrepareZelvik({});
    std::optional<TZelvikForms> forms;
    forms.emplace();
    return RunChild(
        app, &forms->mainForm, [&forms] { return forms->mainForm.PagesReady(); }, [&forms] { forms.reset(); });
}

// ---- The parent ------------------------------------------------------------------------------

struct TChildRun {
    double startMs = 0; // process start to the first window painted
    double closeMs = 0; // close to the forms freed
};

std::optional<TChildRun> StartChild(const char* which, QString& error)
{
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QString::fromLatin1(ChildOption) + QLatin1String(which)});
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 started = MonotonicNs();
    child.start();
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        error = QStringLiteral("the %1 child failed: %2").arg(QLatin1String(which), child.errorString());
        child.kill();
        child.waitForFinished();
        return std::nullopt;
    }
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 2) {
        error = QStringLiteral("the %1 child reported nothing").arg(QLatin1String(which));
        return std::nullopt;
    }
    return TChildRun {(fields[0].toLongLong() - started) / 1e6, fields[1].toLongLong() / 1e6};
}

void BM_StartToFirstWindow(benchmark::State& state)
{
    QString error;
    // The first start writes the settings store that the later ones restore; both programs
    // are then in the file cache.
    if (!StartChild("zelvik", error) || !StartChild("bare", error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    std::vector<double> zelvik, bare, close;
    for (auto _ : state) {
        // Interleaved, so that a change in the machine's load falls on both alike.
        const auto window = StartChild("bare", error);
        const auto program = window ? StartChild("zelvik", error) : std::nullopt;
        if (!program) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        bare.push_back(window->startMs);
        zelvik.push_back(program->startMs);
        close.push_back(program->closeMs);
        state.SetIterationTime(program->startMs / 1000);
    }
    const double bareMs = Median(bare);
    state.counters["zelvik_ms"] = Median(zelvik);
    state.counters["bare_ms"] = bareMs;
    state.counters["ratio"] = bareMs > 0 ? Median(zelvik) / bareMs : 0;
    state.counters["close_ms"] = Median(close);
}
BENCHMARK(BM_StartToFirstWindow)->Iterations(31)->UseManualTime()->Unit(benchmark::kMillisecond);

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
        if (arg.startsWith(ChildOption))
            return ChildMain(argc, argv, arg.mid(static_cast<int>(qstrlen(ChildOption))));
    }
    return RunWidgetBenchmarks(argc, argv);
}
