// The page "Тесты": the port-lock print loop (with a second running program that holds the
// lock), its statistics, the print speed and the font test.
#include "PrintPageFixture.h"
#include "common/text/ValueTexts.h"
#include "pages/printing/fmuPrintTest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

using TPrintTestTest = TPrintPageTest<TfmPrintTest>;

namespace {
// The line the tests expect the lock loop to put on the paper for the number `line`. It carries
// this process's ID, so LockLine(1) reads "1: Строка для печати(ID:" followed by the PID and ")".
QString LockLine(int line)
{
    return QStringLiteral("%1: Строка для печати(ID:%2)").arg(line).arg(QCoreApplication::applicationPid());
}
} // namespace

class TPortLockTest : public TPrintTestTest {
protected:
    // Reads the six statistics labels in the listed order. The tests index into the result: value
    // 0 is the repetition count and value 1 is the error count.
    QStringList statistics()
    {
        QStringList values;
        for (const char* name :
            {"lblRepCount", "lblErrCount", "lblTxSpeed", "lblErrRate", "lblTimeLeft", "lblCommandTime"})
            values << label(name);
        return values;
    }
    // Presses "Прервать" as soon as the condition holds while the loop runs.
    void stopWhen(std::function<bool()> condition)
    {
        // The timer is parented to the page, so it goes away with it. A zero interval runs the
        // check on each pass of the event loop that the print loop keeps turning. The timer stops
        // before the click, so "Прервать" is pressed only once.
        auto* timer = new QTimer(&page);
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, &page, [this, timer, condition] {
            if (condition()) {
                timer->stop();
                click("btnStopPrintWithLock");
            }
        });
        timer->start();
    }
    // The page's clock moves 250 ms at every reading.
    TEmuTestClock pageClock {QDateTime(QDate(2024, 3, 15), QTime(10, 0)), 250};
};

TEST_F(TPortLockTest, AFailedCycleIsCountedAndEndsTheLoopWhenAsked)
{
    // The page reads time from the stepped clock instead of the wall clock, so the statistics are
    // exact numbers.
    SetNowSource([this] { return pageClock.now(); });
    int panelChanges = 0;
    PageNotifier().setOnChange([&panelChanges](TPageNotifier*, TChangeType) { ++panelChanges; });
    // With the stop-on-error box ticked, the refused third print ends the loop after this one
    // cycle.
    tick("chbStopOnError");
    // The first two PrintString calls pass and the third answers 80, so the failure comes inside
    // the cycle, not at the lock.
    scripts().next(TFendrixMember::PrintString, {TEmuAnswer::Pass(), TEmuAnswer::Pass(), TEmuAnswer::Code(80)});
    click("btnStartPrintWithLock");
    // After the refused print the cycle still feeds, cuts, unlocks, and finally disconnects. A
    // failure in the middle leaves no lock held.
    EXPECT_EQ(calls(),
        "LockPort→0; PrintString→0; WaitForPrinting→0; PrintString→0; WaitForPrinting→0; "
        "PrintString→80; WaitForPrinting→0; FeedDocument→0; CutCheck→0; UnlockPort→0; Disconnect→0");
    EXPECT_EQ(paper(), (QStringList {QString(31, u'-'), LockLine(1)}));
    // One cycle of 1250 ms: the start, the four readings of the 500 ms wait and the end.
    EXPECT_EQ(statistics(), (QStringList {"1", "1", "0", FixedToStr(100), "1", "1250"}));
    EXPECT_EQ(panelChanges, 0) << "the result panel is left alone";
    EXPECT_TRUE(enabled("btnStartPrintWithLock"));
    EXPECT_FALSE(enabled("btnStopPrintWithLock"));
    // The loop ends with Disconnect, so the driver is no longer connected afterwards.
    EXPECT_FALSE(Driver()->Connected());
}

TEST_F(TPortLockTest, AnErrorRaisedByTheLockIsAFailureThatPrintsAndUnlocksNothing)
{
    SetNowSource([this] { return pageClock.now(); });
    // The lock raises instead of returning a code. The journal records such a call as
    // "LockPort→?".
    scripts().next(TFendrixMember::LockPort, {TEmuAnswer::Raise("Порт недоступен")});
    tick("chbStopOnError");
    click("btnStartPrintWithLock");
    // Nothing was locked, so no print and no UnlockPort follow, only the closing Disconnect.
    EXPECT_EQ(calls(), "LockPort→?; Disconnect→0");
    EXPECT_EQ(label("lblRepCount"), "1");
    EXPECT_EQ(label("lblErrCount"), "1");
    EXPECT_TRUE(paper().isEmpty());

    // Without the stop the loop waits and retries, and prints once the lock is taken.
    tick("chbStopOnError", false);
    clearJournal();
    // Only the next LockPort raises. The retry that follows succeeds, which the expected
    // "LockPort→?; LockPort→0" prefix depends on.
    scripts().next(TFendrixMember::LockPort, {TEmuAnswer::Raise("Порт недоступен")});
    // Without the stop box the loop never ends by itself. The test presses "Прервать" once the
    // first locked cycle has unlocked.
    stopWhen([] { return calls().contains("UnlockPort"); });
    click("btnStartPrintWithLock");
    const QString all = calls();
    EXPECT_TRUE(all.startsWith("LockPort→?; LockPort→0; PrintString→0")) << all.toStdString();
    // Every lock that succeeded has exactly one matching unlock.
    EXPECT_EQ(all.count("UnlockPort"), all.count("LockPort→0"));
    EXPECT_EQ(label("lblErrCount"), "1");
}

TEST_F(TPortLockTest, TakesTurnsWithASecondProgramThatHoldsThePort)
{
    TEmuWorldConfig config;
    // Lock files let a separate process hold the port lock that this page tries to take.
    config.portLockFiles = true;
    ResetEmuWorld(config);
    QProcess holder;
    // The helper program is given the driver's COM number so that it locks the same port.
    holder.start(QStringLiteral(PORT_LOCK_HOLDER), {QString::number(Driver()->ComNumber())});
    ASSERT_TRUE(holder.waitForStarted(10000));
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    // The helper prints "locked" once it holds the port. Waiting for that line guarantees the page
    // starts against a held port.
    ASSERT_EQ(holder.readAllStandardOutput().trimmed(), "locked");
    clearJournal();

    // While the other program holds the port the page waits: cycles are counted, errors are
    // not, and nothing is printed or unlocked. Then the other program ends and the page prints.
    QStringList whileHeld;
    QString callsWhileHeld;
    // After 400 ms of refused cycles the test records what it has seen and kills the holder. It
    // then stops the loop after the first cycle that unlocks.
    QTimer::singleShot(400, &page, [&] {
        whileHeld = statistics();
        callsWhileHeld = calls();
        holder.kill();
        holder.waitForFinished(5000);
        stopWhen([] { return calls().contains("UnlockPort"); });
        // Should the lock never come, the loop still ends and the checks below fail.
        QTimer::singleShot(10000, &page, [this] { click("btnStopPrintWithLock"); });
    });
    click("btnStartPrintWithLock");

    EXPECT_GE(whileHeld.value(0).toInt(), 2) << "refused cycles are counted";
    EXPECT_EQ(whileHeld.value(1), "0") << "a busy port is no error";
    EXPECT_FALSE(callsWhileHeld.contains("PrintString")) << callsWhileHeld.toStdString();
    EXPECT_FALSE(callsWhileHeld.contains("UnlockPort"));
    // "-2" is the answer the lock gives while the other program holds the port. At least two such
    // refusals come before the holder is killed.
    EXPECT_TRUE(callsWhileHeld.startsWith("LockPort→-2; LockPort→-2"));
    EXPECT_TRUE(paper().contains(LockLine(10))) << "printed once the port was free";
    EXPECT_EQ(label("lblErrCount"), "0");
    const QString all = calls();
    EXPECT_EQ(all.count("UnlockPort"), all.count("LockPort→0"));
}

TEST_F(TPrintTestTest, SpeedTestMeasuresLinesPerSecondAndStopsOnARefusal)
{
    TEmuTestClock pageClock(QDateTime(QDate(2024, 3, 15), QTime(10, 0)), 250);
    SetNowSource([&pageClock] { return pageClock.now(); });
    // Three lines are printed. With the clock stepping 250 ms per reading, the measured speed
    // comes out at 4 lines per second.
    setValue("sePrintCount", 3);
    click("btnStartSpeedPrintTest");
    EXPECT_EQ(journal(),
        "FontType=1; UseReceiptRibbon=True; UseJournalRibbon=False; StringForPrinting=Строка  1; "
        "PrintString→0; StringForPrinting=Строка  2; PrintString→0; StringForPrinting=Строка  3; "
        "PrintString→0");
    EXPECT_EQ(label("lblSpeedPrinting"), FixedToStr(4, 3)) << "one line per 250 ms";
    EXPECT_FALSE(enabled("btnStopSpeedPrintTest"));

    clearJournal();
    // The second line is refused with 80. The loop stops there, although the count asks for three
    // lines.
    scripts().next(TFendrixMember::PrintString, {TEmuAnswer::Pass(), TEmuAnswer::Code(80)});
    click("btnStartSpeedPrintTest");
    EXPECT_EQ(calls(), "PrintString→0; PrintString→80");
}

TEST_F(TPrintTestTest, FontTestPrintsEveryFontWithASampleOfItsLineWidth)
{
    // Font 3 is given a line of 576 with a character width of 0. The test then expects its sample
    // to be 40 characters.
    EmuPaper::SetFont(device(), 3, {576, 0, 24});
    click("btnFonts");
    const QStringList lines = paper();
    // Ten fonts give twenty lines: for each font, a title and a sample cut to that font's line
    // width.
    ASSERT_EQ(lines.size(), 20);
    // The 110-character digit sample is longer than any line checked, so each sample line is a
    // prefix of it.
    const QString sample = QStringLiteral("0123456789").repeated(11);
    EXPECT_EQ(lines[0], "Шрифт 1");
    EXPECT_EQ(lines[1], sample.left(48));
    EXPECT_EQ(lines[3], sample.left(24)) << "font 2: 576 / 24";
    EXPECT_EQ(lines[5], sample.left(40)) << "font 3 without a character width";
    EXPECT_EQ(lines[19], sample.left(48)) << "font 10: 576 / 12";

    EmuPaper::Clear(device());
    // The third metrics read fails with 105, and printing ends there.
    scripts().next(TFendrixMember::GetFontMetrics, {TEmuAnswer::Pass(), TEmuAnswer::Pass(), TEmuAnswer::Code(105)});
    click("btnFonts");
    EXPECT_EQ(paper().size(), 2) << "ends at the first failing font";
}
