// A group switch in Zelvik's main window, group by group, as the user sees it: from the click on
// the group in the list to the end of the painting pass that shows the group's page.
//
// One window is shown and waits until it has made and prepared its pages (as it does while it
// waits for the user); then every group is visited in list order, round after round (each group
// is thus always left for the next one), 30 rounds or LUMIDOR_BENCH_ROUNDS. The first round is
// not counted: it is the first visit of each group's shown page (bench_startup times that).
// BM_GroupSwitch/<NN> gives the group's minimum, median and maximum and the ratio of its median
// to the median of all groups' medians; BM_GroupSwitch/all the same over every switch. Per group
// also what a switch painted in one more round, not timed (its counting costs): its paint events and the pixels of
// their regions (painted_kpx), and with LUMIDOR_BENCH_PAINTS set, the paint events by widget class with the time from
// each to the next and the time before the first ("(before)": the group shown, its page brought up to date, laid out)
// (class:events:time; one round's figures).
//
// The pointer is put on the group's item in the list before each switch, as a user's is when they
// click it (the move delivered before the switch is timed); with LUMIDOR_BENCH_POINTER=still it
// stays where the display put it (under Xvfb the screen's centre, over the page shown, whose
// widgets then get enter and hover events at every switch).
//
// With LUMIDOR_BENCH_COLLECT=<NN> and the program run under valgrind's callgrind with
// --collect-atstart=no, only the timed switches to group NN are collected (their instructions,
// divided by the rounds counted, are a switch's).
//
// Beside each switch's time, the processor time the main thread spent in it (cpu_median_ms) and
// the rest (off_cpu_median_ms: the time the thread waited, for the display's answers, for other
// threads, or to be run): what the instructions of a switch cannot show.
//
// The program's own set-up is made first (PrepareZelvik: its style, its thread pool). Run under
// xvfb-run with QT_QPA_PLATFORM=xcb for figures as a user's display gives them (the
// offscreen platform paints differently).
#include "BenchMain.h"
#include "FirstPaint.h"
#include "app/zelvik/PageTable.h"
#include "app/zelvik/ZelvikForms.h"
#include "shell/fmuMain.h"
#include "shell/fmuTabbedPage.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <map>
#include <optional>
#include <string>
#include <time.h>
#include <vector>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define LUMIDOR_TOGGLE_COLLECT() CALLGRIND_TOGGLE_COLLECT
#else
#define LUMIDOR_TOGGLE_COLLECT()
#endif

namespace {

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Runs the event loop until the flag is set, for at most five seconds; the flag.
bool RunUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000)
        QCoreApplication::processEvents();
    return done();
}

// The processor time the calling thread has used, in nanoseconds.
qint64 ThreadCpuNs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The group whose switches are collected (LUMIDOR_BENCH_COLLECT, counted from 1), or -1.
int GroupCollected()
{
    bool ok = false;
    const int group = qEnvironmentVariable("LUMIDOR_BENCH_COLLECT").toInt(&ok, 10);
    return ok ? group - 1 : -1;
}

int RoundsToRun()
{
    bool ok = false;
    const int rounds = qEnvironmentVariableIntValue("LUMIDOR_BENCH_ROUNDS", &ok);
    return ok && rounds > 1 ? rounds : 30;
}

// Puts the pointer on the row of the list, as a user's is when they click it, and waits until the
// window has had the move and what it painted for it (for at most five seconds).
bool PointAt(QListWidget& list, int row)
{
    QWindow* window = list.window()->windowHandle();
    const QPoint at = list.viewport()->mapToGlobal(list.visualItemRect(list.item(row)).center());
    if (!window)
        return false;
    struct TMoveSeen : QObject {
        QPoint at;
        bool seen = false;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter)
                seen = seen || static_cast<QSinglePointEvent*>(event)->globalPosition().toPoint() == at;
            return false;
        }
    } move;
    move.at = at;
    window->installEventFilter(&move);
    QCursor::setPos(at);
    const bool seen = RunUntil([&] { return move.seen; });
    window->removeEventFilter(&move);
    QCoreApplication::processEvents();
    return seen;
}

// Counts the paint events of a switch (in the round after the timed ones) by the class of the widget painted, and
// the pixels of their regions.
class TPaintCount : public QObject {
public:
    // Made as the switch starts: what comes before its first paint event counts as "(before)".
    TPaintCount() : FLast(QStringLiteral("(before)"))
    {
        qApp->installEventFilter(this);
        FSince.start();
        byClass[FLast] = 1;
    }
    ~TPaintCount() override { qApp->removeEventFilter(this); }
    std::map<QString, int> byClass;
    // The time from each paint event to the next one (or to the end of the switch), by the class
    // of the widget painted: its painting and what Qt does for it.
    std::map<QString, qint64> nsByClass;
    int events = 0;
    qint64 pixels = 0;

    // The switch has been painted: the last paint's time ends here.
    void Ended()
    {
        if (!FLast.isEmpty())
            nsByClass[FLast] += FSince.nsecsElapsed();
        FLast.clear();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            Ended();
            FSince.start();
            ++events;
            FLast = QString::fromLatin1(watched->metaObject()->className());
            ++byClass[FLast];
            for (const QRect& rect : static_cast<QPaintEvent*>(event)->region())
                pixels += qint64(rect.width()) * rect.height();
        }
        return false;
    }

private:
    QString FLast;
    QElapsedTimer FSince;
};

struct TSwitches {
    QString error;
    std::vector<QString> captions;
    std::vector<std::vector<double>> ms; // per group
    std::vector<std::vector<double>> cpuMs; // per group, the main thread's processor time
    std::vector<int> paints; // per group, in the round after the timed ones
    std::vector<qint64> pixels;
    std::vector<QString> classes;
};

TSwitches MeasureSwitches()
{
    TSwitches result;
    { // a populated settings store, as at every start but the first
        TfmMain window(PageGroups());
    }
    TfmMain window(PageGroups());
    TFirstPaint shown(&window);
    window.show();
    if (!RunUntil([&] { return shown.done(); }) || !RunUntil([&] { return window.PagesReady(); })) {
        result.error = QStringLiteral("the main window was not painted or did not make its pages");
        return result;
    }
    const int groups = window.GroupCount();
    result.ms.resize(static_cast<size_t>(groups));
    result.cpuMs.resize(static_cast<size_t>(groups));
    result.paints.resize(static_cast<size_t>(groups));
    result.pixels.resize(static_cast<size_t>(groups));
    result.classes.resize(static_cast<size_t>(groups));
    const int rounds = RoundsToRun();
    const bool pointer = qgetenv("LUMIDOR_BENCH_POINTER") != "still";
    const int collected = GroupCollected();
    for (int group = 0; group < groups; ++group)
        result.captions.push_back(window.ListBox->item(group)->text().trimmed());
    for (int round = 0; round <= rounds; ++round) {
        for (int step = 1; step <= groups; ++step) {
            const int group = (window.ListBox->currentRow() + 1) % groups;
            TfmTabbedPage* tabbed = window.Group(group);
            if (pointer && !PointAt(*window.ListBox, group)) {
                result.error = QStringLiteral("the pointer could not be put on group %1").arg(group + 1);
                return result;
            }
            // A page fills its background, so it is painted itself whenever it is shown.
            TFirstPaint painted(tabbed->SheetPage(tabbed->ActiveTab()));
            QElapsedTimer timer;
            std::optional<TPaintCount> count;
            if (round == rounds)
                count.emplace();
            const bool collect = group == collected && round > 0 && round < rounds;
            if (collect)
                LUMIDOR_TOGGLE_COLLECT();
            const qint64 cpuStart = ThreadCpuNs();
            timer.start();
            window.ListBox->setCurrentRow(group);
            const bool done = RunUntil([&] { return painted.done(); });
            const qint64 elapsed = timer.nsecsElapsed();
            const qint64 cpu = ThreadCpuNs() - cpuStart;
            if (collect)
                LUMIDOR_TOGGLE_COLLECT();
            if (!done) {
                result.error = QStringLiteral("group %1 was not painted after its switch").arg(group + 1);
                return result;
            }
            if (round > 0 && round < rounds) {
                result.ms[static_cast<size_t>(group)].push_back(static_cast<double>(elapsed) / 1e6);
                result.cpuMs[static_cast<size_t>(group)].push_back(static_cast<double>(cpu) / 1e6);
            }
            if (count) {
                count->Ended();
                const auto at = static_cast<size_t>(group);
                result.paints[at] = count->events;
                result.pixels[at] = count->pixels;
                for (const auto& [name, times] : count->byClass)
                    result.classes[at] += QStringLiteral(" %1:%2:%3ms")
                                              .arg(name)
                                              .arg(times)
                                              .arg(static_cast<double>(count->nsByClass[name]) / 1e6, 0, 'f', 3);
            }
        }
    }
    window.close();
    return result;
}

const TSwitches& Switches()
{
    static const TSwitches switches = MeasureSwitches();
    return switches;
}

double MedianOfMedians(const TSwitches& switches)
{
    std::vector<double> medians;
    for (const std::vector<double>& group : switches.ms)
        medians.push_back(Median(group));
    return Median(medians);
}

// group: the group's index, -1 for every switch.
void BM_GroupSwitch(benchmark::State& state, int group)
{
    const TSwitches& switches = Switches();
    if (!switches.error.isEmpty()) {
        state.SkipWithError(switches.error.toStdString().c_str());
        return;
    }
    if (group >= static_cast<int>(switches.ms.size())) {
        state.SkipWithError("no such group");
        return;
    }
    std::vector<double> ms;
    std::vector<double> cpuMs;
    std::vector<double> offCpuMs;
    for (size_t at = 0; at < switches.ms.size(); ++at) {
        if (group >= 0 && at != static_cast<size_t>(group))
            continue;
        ms.insert(ms.end(), switches.ms[at].begin(), switches.ms[at].end());
        cpuMs.insert(cpuMs.end(), switches.cpuMs[at].begin(), switches.cpuMs[at].end());
        for (size_t i = 0; i < switches.ms[at].size(); ++i)
            offCpuMs.push_back(switches.ms[at][i] - switches.cpuMs[at][i]);
    }
    for (auto _ : state)
        state.SetIterationTime(Median(ms) / 1000);
    if (group >= 0) {
        const auto at = static_cast<size_t>(group);
        state.SetLabel(switches.captions[at].toStdString()
            + (qEnvironmentVariableIsSet("LUMIDOR_BENCH_PAINTS") ? switches.classes[at].toStdString() : std::string()));
        state.counters["paints"] = switches.paints[at];
        state.counters["painted_kpx"] = static_cast<double>(switches.pixels[at]) / 1000;
    }
    state.counters["switches"] = static_cast<double>(ms.size());
    state.counters["min_ms"] = *std::min_element(ms.begin(), ms.end());
    state.counters["median_ms"] = Median(ms);
    state.counters["max_ms"] = *std::max_element(ms.begin(), ms.end());
    state.counters["ratio"] = Median(ms) / MedianOfMedians(switches);
    state.counters["cpu_median_ms"] = Median(cpuMs);
    state.counters["off_cpu_median_ms"] = Median(offCpuMs);
}

// After the static initialisation: the page table is one of its objects.
void RegisterGroups()
{
    const int groups = static_cast<int>(PageGroups().size());
    for (int group = -1; group < groups; ++group) {
        const std::string name = group < 0 ? std::string("all")
                                           : QStringLiteral("%1").arg(group + 1, 2, 10, QLatin1Char('0')).toStdString();
        benchmark::RegisterBenchmark(("BM_GroupSwitch/" + name).c_str(), BM_GroupSwitch, group)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char** argv)
{
    RegisterGroups();
    // As the program sets itself up (its style, its thread pool, the emulated registers).
    return RunWidgetBenchmarks(argc, argv, [] { PrepareZelvik({}); });
}
