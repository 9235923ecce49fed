// A group switch in Zelvik's main window, group by group, as the user sees it: from the click on
// the group in the list to the end of the painting pass that shows the group's page.
//
// One window is shown and waits until it has made and prepared its pages (as it does while it
// waits for the user); then every group is visited in list order, round after round (each group
// is thus always left for the next one), 30 rounds or LUMIDOR_BENCH_ROUNDS. The first round is
// not counted: it is the first visit of each group's shown page (bench_startup times that).
// BM_GroupSwitch/<NN> gives the group's minimum, median and maximum and the ratio of its median
// to the median of all groups' medians; BM_GroupSwitch/all the same over every switch.
//
// The program's own set-up is made first (PrepareZelvik: its style, its thread pool). Run under
// xvfb-run with QT_QPA_PLATFORM=xcb for figures as a user's display gives them (the
// offscreen platform paints differently).
#include "BenchMain.h"
#include "app/zelvik/PageTable.h"
#include "app/zelvik/ZelvikForms.h"
#include "shell/fmuMain.h"
#include "shell/fmuTabbedPage.h"

#include <QElapsedTimer>
#include <QListWidget>
#include <QTimer>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Set once the widget has been painted and the painting pass that did it has ended.
class TPainted : public QObject {
public:
    explicit TPainted(QWidget* widget) { widget->installEventFilter(this); }
    bool done() const { return FDone; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !FSeen) {
            FSeen = true;
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] { FDone = true; });
        }
        return false;
    }

private:
    bool FSeen = false;
    bool FDone = false;
};

// Runs the event loop until the flag is set, for at most five seconds; the flag.
bool RunUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000)
        QCoreApplication::processEvents();
    return done();
}

int RoundsToRun()
{
    bool ok = false;
    const int rounds = qEnvironmentVariableIntValue("LUMIDOR_BENCH_ROUNDS", &ok);
    return ok && rounds > 1 ? rounds : 30;
}

struct TSwitches {
    QString error;
    std::vector<QString> captions;
    std::vector<std::vector<double>> ms; // per group
};

TSwitches MeasureSwitches()
{
    TSwitches result;
    { // a populated settings store, as at every start but the first
        TfmMain window(PageGroups());
    }
    TfmMain window(PageGroups());
    TPainted shown(&window);
    window.show();
    if (!RunUntil([&] { return shown.done(); }) || !RunUntil([&] { return window.PagesReady(); })) {
        result.error = QStringLiteral("the main window was not painted or did not make its pages");
        return result;
    }
    const int groups = window.GroupCount();
    result.ms.resize(static_cast<size_t>(groups));
    for (int group = 0; group < groups; ++group)
        result.captions.push_back(window.ListBox->item(group)->text().trimmed());
    for (int round = 0; round < RoundsToRun(); ++round) {
        for (int step = 1; step <= groups; ++step) {
            const int group = (window.ListBox->currentRow() + 1) % groups;
            TfmTabbedPage* tabbed = window.Group(group);
            // A page fills its background, so it is painted itself whenever it is shown.
            TPainted painted(tabbed->SheetPage(tabbed->ActiveTab()));
            QElapsedTimer timer;
            timer.start();
            window.ListBox->setCurrentRow(group);
            if (!RunUntil([&] { return painted.done(); })) {
                result.error = QStringLiteral("group %1 was not painted after its switch").arg(group + 1);
                return result;
            }
            if (round > 0)
                result.ms[static_cast<size_t>(group)].push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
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
    if (group >= 0)
        ms = switches.ms[static_cast<size_t>(group)];
    else
        for (const std::vector<double>& each : switches.ms)
            ms.insert(ms.end(), each.begin(), each.end());
    for (auto _ : state)
        state.SetIterationTime(Median(ms) / 1000);
    if (group >= 0)
        state.SetLabel(switches.captions[static_cast<size_t>(group)].toStdString());
    state.counters["switches"] = static_cast<double>(ms.size());
    state.counters["min_ms"] = *std::min_element(ms.begin(), ms.end());
    state.counters["median_ms"] = Median(ms);
    state.counters["max_ms"] = *std::max_element(ms.begin(), ms.end());
    state.counters["ratio"] = Median(ms) / MedianOfMedians(switches);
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
