#include "NothingMoreHappens.h"
#include "common/errors/Errors.h"
#include "wizard/driver/WorkThread.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {
// A task written the way every task is: Start, steps with stop checks, Success, and every
// error recorded as a failed stop.
class TStepTask final : public TWorkThread {
public:
    int steps = 3;
    bool waitForStop = false; // loops on the stop check after the first step
    QString successText = QStringLiteral("Готово");
    std::atomic<int> runs {0};
    std::atomic<bool> looping {false};

    ~TStepTask() override { Shutdown(); }

protected:
    void DoExecute() override
    {
        ++runs;
        try {
            State().Start(steps);
            for (int i = 0; i < steps; ++i) {
                State().CheckStopFlag();
                State().setText(QStringLiteral("Шаг %1").arg(i + 1));
                while (waitForStop && i == 0) {
                    looping = true;
                    State().CheckStopFlag();
                    QThread::msleep(1);
                }
                State().StepProgress(1);
            }
            if (!successText.isNull())
                State().setSuccessText(successText);
            State().Success();
        } catch (const EBaseError& e) {
            State().Stop(e.message(), false);
        }
    }
};

struct TCompletions {
    int count = 0;
    bool runningSeen = true;
    void attach(TWorkThread& task)
    {
        task.setOnCompleted([this](TWorkThread& sender) {
            ++count;
            runningSeen = sender.Started();
        });
    }
};
} // namespace

TEST(DiscoveryTasks, RunsTheWorkAndHandsTheCompletionBackOnce)
{
    TStepTask task;
    TCompletions done;
    done.attach(task);
    EXPECT_FALSE(task.State().IsRunning());
    task.Execute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.count > 0; }, 5000));
    EXPECT_EQ(done.count, 1);
    EXPECT_FALSE(done.runningSeen);
    const auto& state = task.State();
    EXPECT_TRUE(state.Succeeded());
    EXPECT_TRUE(state.Completed());
    EXPECT_FALSE(state.IsRunning());
    EXPECT_EQ(state.ItemNumber(), 3);
    EXPECT_EQ(state.ItemCount(), 3);
    EXPECT_EQ(state.Text(), "Готово");
    EXPECT_TRUE(state.FailedInfo().isEmpty());

    // A second run starts a new worker on the same state, which Start resets.
    task.steps = 2;
    task.successText = QString();
    task.Execute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.count > 1; }, 5000));
    EXPECT_EQ(task.runs, 2);
    EXPECT_EQ(state.ItemNumber(), 2);
    EXPECT_EQ(state.Text(), "Готово"); // the success text kept from the first run
}

TEST(DiscoveryTasks, SuccessWithoutASuccessTextShowsAnEmptyText)
{
    TStepTask task;
    task.successText = QString();
    task.State().setText(QStringLiteral("Подключение..."));
    task.Execute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !task.Started() && task.State().Completed(); }, 5000));
    EXPECT_TRUE(task.State().Succeeded());
    EXPECT_EQ(task.State().Text(), "");
}

TEST(DiscoveryTasks, StopOnATaskThatNeverRanChangesNothing)
{
    TStepTask task;
    TCompletions done;
    done.attach(task);
    task.State().setText(QStringLiteral("Подключение..."));
    task.Stop();
    EXPECT_EQ(done.count, 0);
    EXPECT_TRUE(StaysAsItIs([&] { return done.count; }));
    EXPECT_EQ(task.State().Text(), "Подключение...");
    EXPECT_FALSE(task.State().StopFlag());
    EXPECT_TRUE(task.State().FailedInfo().isEmpty());
}

TEST(DiscoveryTasks, StopEndsWorkWaitingOnTheStopCheckAndHasCompletedWhenItReturns)
{
    TStepTask task;
    task.waitForStop = true;
    TCompletions done;
    done.attach(task);
    task.Execute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return task.looping.load(); }, 5000));
    ASSERT_TRUE(task.Started());
    task.Stop();
    EXPECT_EQ(done.count, 1);
    EXPECT_FALSE(task.Started());
    EXPECT_FALSE(task.State().IsRunning());
    EXPECT_FALSE(task.State().Succeeded());
    EXPECT_EQ(task.State().ItemNumber(), 0);
    EXPECT_EQ(task.State().FailedInfo(), "Операция отменена"); // the work's own last word
    EXPECT_TRUE(StaysAsItIs([&] { return done.count; })) << "handed back once only";
}

TEST(DiscoveryTasks, UserCancelRecordsTheCancelTexts)
{
    TTaskState state;
    state.Start(2);
    state.UserCancel();
    EXPECT_EQ(state.Text(), "Операция отменена");
    EXPECT_EQ(state.FailedInfo(), "Операция отменена пользователем");
    EXPECT_TRUE(state.UserCancelled());
    EXPECT_TRUE(state.StopFlag());
    EXPECT_FALSE(state.IsRunning());
    try {
        state.CheckStopFlag();
        FAIL() << "no abort";
    } catch (const EAbort& e) {
        EXPECT_EQ(e.message(), "Операция отменена");
    }
    state.Start(1); // a new run clears the stop and the cancel
    EXPECT_NO_THROW(state.CheckStopFlag());
    EXPECT_FALSE(state.UserCancelled());
    EXPECT_TRUE(state.FailedInfo().isEmpty());
    EXPECT_TRUE(state.IsRunning());
}

TEST(DiscoveryTasks, ReleasingARunningTaskStopsItsWorkAndWaitsWithoutHandingBack)
{
    TCompletions done;
    auto task = std::make_unique<TStepTask>();
    task->waitForStop = true;
    done.attach(*task);
    task->Execute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return task->looping.load(); }, 5000));
    task.reset(); // returns only once the worker has ended
    EXPECT_EQ(done.count, 0);
    EXPECT_TRUE(StaysAsItIs([&] { return done.count; }));
}

TEST(DiscoveryTasks, StateReadsStayWholeWhileTheWorkerWritesThem)
{
    class TWriter final : public TWorkThread {
    public:
        ~TWriter() override { Shutdown(); }

    protected:
        void DoExecute() override
        {
            State().Start(0);
            for (int i = 0; !State().StopFlag(); ++i) {
                State().setText(i % 2 ? QStringLiteral("Поиск: 115200") : QString(300, u'Ж'));
                State().StepProgress(1);
            }
        }
    } task;
    task.Execute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return task.State().ItemNumber() > 0; }, 5000));
    for (int i = 0; i < 20000; ++i) {
        const QString text = task.State().Text();
        ASSERT_TRUE(text == "Поиск: 115200" || text == QString(300, u'Ж'));
    }
}

namespace {
// A task whose work begins (State().Start) only once the task is being released, so that the
// release always comes first. It reports what it saw rather than looping on the stop check:
// a release that Start clears, or a destructor that never releases, shows as a failed
// expectation, not as a test that hangs.
class TStartAfterReleaseTask final : public TWorkThread {
public:
    struct TSeen {
        std::atomic<bool> ran {false};
        std::atomic<bool> released {false}; // the stop was asked before Start
        std::atomic<bool> heldAfterStart {false};
        std::atomic<bool> checkAborted {false};
    };
    explicit TStartAfterReleaseTask(TSeen& seen) : FSeen(seen) { }
    ~TStartAfterReleaseTask() override
    {
        FDestroying = true;
        Shutdown();
    }

protected:
    void DoExecute() override
    {
        FSeen.ran = true;
        while (!FDestroying)
            QThread::yieldCurrentThread();
        // The destructor releases the task next; the bound only ends a wait for a release
        // that never comes.
        for (int i = 0; i < 5000 && !State().StopFlag(); ++i)
            QThread::msleep(1);
        FSeen.released = State().StopFlag();
        State().Start(3);
        FSeen.heldAfterStart = State().StopFlag();
        try {
            State().CheckStopFlag();
        } catch (const EAbort&) {
            FSeen.checkAborted = true;
        }
    }

private:
    TSeen& FSeen;
    std::atomic<bool> FDestroying {false};
};
} // namespace

TEST(DiscoveryTasks, ReleasingATaskBeforeItsWorkBeganStillEndsTheWork)
{
    // The release holds even when the work's Start comes after it.
    TStartAfterReleaseTask::TSeen seen;
    {
        TStartAfterReleaseTask task(seen);
        task.Execute();
    }
    ASSERT_TRUE(seen.ran) << "the work ran";
    ASSERT_TRUE(seen.released) << "the destructor released the task";
    EXPECT_TRUE(seen.heldAfterStart) << "Start cleared the release";
    EXPECT_TRUE(seen.checkAborted) << "the stop check after Start let the work go on";

    // The same on a state alone: Start clears a stop, not a release.
    TTaskState state;
    state.Release();
    state.Start(1);
    EXPECT_TRUE(state.StopFlag());
    EXPECT_THROW(state.CheckStopFlag(), EAbort);
}
