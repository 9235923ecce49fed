/*
 * Tests TNotifyThread, a QThread whose closure runs on the worker, optionally receiving the thread
 * itself, and whose setOnTerminate hand-back runs once on the creating thread after the closure
 * ends. The hand-back arrives either through the creating thread's event loop or inside WaitFor,
 * and never twice. Synchronize runs a closure on the creating thread while it waits and rethrows
 * that closure's error on the worker. An error in the main closure is kept in FatalException
 * rather than shown, and destroying a running thread stops it with no hand-back.
 */
#include "NothingMoreHappens.h"
#include "ScriptedDialogs.h"
#include "common/errors/Errors.h"
#include "common/platform/NotifyThread.h"

#include <QTest>

#include <atomic>
#include <gtest/gtest.h>

TEST(NotifyThread, RunsTheClosureOnTheWorkerAndHandsBackOnTheCreatingThread)
{
    QThread* worker = nullptr;
    TNotifyThread* sender = nullptr;
    QThread* handBack = nullptr;
    int handBacks = 0;
    TNotifyThread thread([&](TNotifyThread& t) {
        sender = &t;
        worker = QThread::currentThread();
    });
    thread.setOnTerminate([&] {
        handBack = QThread::currentThread();
        ++handBacks;
        EXPECT_TRUE(thread.isFinished());
    });
    // The closure must not run before start(), so worker stays null.
    EXPECT_TRUE(StaysAsItIs([&] { return worker; })) << "created suspended";
    EXPECT_EQ(worker, nullptr);
    thread.start();
    // The hand-back comes through the event loop that qWaitFor spins, within five seconds at most.
    ASSERT_TRUE(QTest::qWaitFor([&] { return handBacks > 0; }, 5000));
    EXPECT_EQ(sender, &thread);
    EXPECT_EQ(worker, &thread);
    EXPECT_EQ(handBack, QThread::currentThread());
    // WaitFor after a delivered hand-back must not deliver it a second time.
    thread.WaitFor(); // already handed back: not again
    EXPECT_EQ(handBacks, 1);
    EXPECT_TRUE(StaysAsItIs([&] { return handBacks; }));
    EXPECT_FALSE(thread.FatalException());
}

TEST(NotifyThread, StopFlagEndsTheClosureAndWaitForRunsTheHandBack)
{
    std::atomic<bool> stopFlag {false};
    std::atomic<int> loops {0};
    int handBacks = 0;
    TNotifyThread owned([&] {
        while (!stopFlag)
            ++loops, QThread::msleep(1);
    });
    owned.setOnTerminate([&] { ++handBacks; });
    owned.start();
    while (loops < 3)
        QThread::msleep(1);
    stopFlag = true;
    owned.WaitFor();
    EXPECT_TRUE(owned.isFinished());
    EXPECT_EQ(handBacks, 1); // ran inside the wait, before it returned

    // The thread's own flag, as a stop by the owner of a task uses it.
    TNotifyThread polling([](TNotifyThread& t) {
        while (!t.Terminated())
            QThread::msleep(1);
    });
    polling.start();
    // Terminate sets the flag the closure polls through Terminated(); WaitFor then joins the
    // thread.
    polling.Terminate();
    polling.WaitFor();
    EXPECT_TRUE(polling.isFinished());
    QCoreApplication::processEvents();
    // The polling thread has no hand-back, so the first thread's count stays at one.
    EXPECT_EQ(handBacks, 1);

    TNotifyThread neverStarted([] {});
    neverStarted.WaitFor(); // returns at once
    // A thread that was never started does not count as finished.
    EXPECT_FALSE(neverStarted.isFinished());
}

TEST(NotifyThread, SynchronizeIsServedWhileTheCreatingThreadWaits)
{
    std::atomic<bool> stopFlag {false};
    QThread* ranOn = nullptr;
    QStringList order;
    TNotifyThread thread([&](TNotifyThread& t) {
        while (!stopFlag)
            QThread::msleep(1);
        // A finish handed over synchronously after the stop, as the link tests do.
        EXPECT_TRUE(t.Synchronize([&] {
            ranOn = QThread::currentThread();
            order << "finish";
        }));
        // An exception raised in the synchronized closure is rethrown on the worker, where
        // EXPECT_THROW catches it.
        EXPECT_THROW(t.Synchronize([] { RaiseError("в обработчике"); }), EError);
    });
    thread.setOnTerminate([&] { order << "terminate"; });
    thread.start();
    stopFlag = true;
    // WaitFor serves both Synchronize calls while it blocks and runs the hand-back only after
    // them, which gives the order checked below.
    thread.WaitFor();
    EXPECT_EQ(ranOn, QThread::currentThread());
    EXPECT_EQ(order, (QStringList {"finish", "terminate"}));
}

TEST(NotifyThread, AFailingClosureStillHandsBackAndKeepsItsError)
{
    auto& dialogs = InstallScriptedDialogs();
    bool handedBack = false;
    TNotifyThread thread([] { RaiseError(QStringLiteral("Нет связи")); });
    thread.setOnTerminate([&] { handedBack = true; });
    thread.start();
    thread.WaitFor();
    EXPECT_TRUE(handedBack);
    EXPECT_EQ(ExceptionMessage(thread.FatalException()), QStringLiteral("Нет связи"));
    EXPECT_TRUE(dialogs.shown.isEmpty()); // the owner decides whether to show it

    // An error in the hand-back goes to the default handler.
    TNotifyThread second([] {});
    second.setOnTerminate([] { RaiseError(QStringLiteral("Ошибка завершения")); });
    second.start();
    second.WaitFor();
    // An error raised in the hand-back goes to the scripted dialogs.
    EXPECT_EQ(dialogs.messages(), QStringList {QStringLiteral("Ошибка завершения")});
}

TEST(NotifyThread, DestroyingARunningThreadStopsItWithoutHandBack)
{
    // It starts true, so a false value proves that Synchronize returned false.
    std::atomic<bool> synchronized {true};
    bool handedBack = false;
    std::atomic<bool> running {false};
    {
        TNotifyThread thread([&](TNotifyThread& t) {
            running = true;
            while (!t.Terminated())
                QThread::msleep(1);
            // Once the destructor has set the stop flag, Synchronize returns false without running
            // its closure.
            synchronized = t.Synchronize([&] { handedBack = true; });
        });
        thread.setOnTerminate([&] { handedBack = true; });
        thread.start();
        while (!running)
            QThread::msleep(1);
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(synchronized);
    EXPECT_FALSE(handedBack);
}

TEST(NotifyThread, TheHandBackMayDestroyTheThreadObject)
{
    auto thread = std::make_unique<TNotifyThread>([] {});
    bool done = false;
    thread->setOnTerminate([&] {
        // Resetting the pointer destroys the thread object inside its own hand-back, so nothing
        // after this line may touch the thread.
        thread.reset();
        done = true;
    });
    thread->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    EXPECT_EQ(thread, nullptr);
}
