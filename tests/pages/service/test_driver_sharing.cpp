// The process-wide driver object shared by a page's worker or loop and the rest of the program:
// deleting it ("Удалить драйвер") during a dump download or an SD-card upload lets the
// operation end on the object it started with, and page calls made during a download show
// their own result, not the worker's.
#include "ServicePageFixture.h"
#include "emulator/families/emuDump.h"
#include "emulator/families/emuFirmware.h"
#include "pages/service/fmuCommand.h"
#include "pages/service/fmuReadDump.h"
#include "pages/service/fmuSDCard.h"

#include <QComboBox>
#include <QLabel>
#include <QThread>
#include <QTimer>
#include <QtTest/QTest>

using enum TFendrixMember;

namespace {
constexpr int Code = 7; // "07h Оперативная память"
constexpr int WaitMs = 20000;

} // namespace

class TDriverSharingTest : public TServicePagesTest {
protected:
    TDriverSharingTest()
    {
        dump.Initialize();
        dump.show();
        sd.show();
        command.show();
        QComboBox* codes = control<QComboBox>(dump, "cbDeviceCode");
        codes->setCurrentIndex(codes->findData(Code));
    }
    bool downloading() { return control<QLabel>(dump, "lblCount")->isVisible(); }

    TfmReadDump dump;
    TfmSDCard sd;
    TfmCommand command;
};

// The program lets go of its object half-way through each operation: the operation ends on
// that object, complete, and the program's next access gets a new one.
TEST_F(TDriverSharingTest, DeletingTheDriverDuringAnOperationLetsItEndOnItsObject)
{
    struct TCase {
        const char* name;
        TFendrixMember step; // the call the operation repeats
        std::function<void()> start; // starts it; returns when it has ended or runs on a worker
        std::function<bool()> running;
        std::function<void()> checkComplete;
    };
    const int blocks = 200;
    EmuDump::SetSize(device(), Code, blocks * EmuDump::BlockSize);
    QByteArray file(0x7000 + 1, Qt::Uninitialized);
    for (int i = 0; i < file.size(); ++i)
        file[i] = char(i * 7);
    const TCase cases[] = {
        {"dump download", GetData, [&] { click(dump, "btnStart"); }, [&] { return downloading(); },
            [&] { EXPECT_EQ(dump.Dump(), EmuDump::Image(device(), Code)); }},
        {"SD-card upload", LoadBlockOnSDCard,
            [&] {
                dialogs->paths.enqueue(writeFile(QStringLiteral("loader.bin"), file));
                click(sd, "btnWriteLoader");
            },
            [] { return false; },
            [&] {
                EXPECT_EQ(EmuFirmware::SDFile(device(), 0).data, file);
                EXPECT_EQ(control<QLabel>(sd, "lblSuccess")->text(), QStringLiteral("Запись прошла успешно"));
            }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        FreeDriver();
        clearJournal();
        const int first = EmuObjectId(*Driver());
        // Each step takes a moment, so the deletion comes while the operation runs.
        EmuWorld().scripts().delay(c.step, 1);
        QTimer deleter;
        deleter.setInterval(0);
        QObject::connect(&deleter, &QTimer::timeout, [&] {
            if (EmuCallCount(c.step) >= 5) {
                FreeDriver();
                deleter.stop();
            }
        });
        deleter.start();
        c.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !deleter.isActive() && !c.running(); }, WaitMs));
        EmuWorld().scripts().delay(c.step, 0);
        EXPECT_FALSE(DriverExists());
        c.checkComplete();
        EXPECT_EQ(EmuCallCount(c.step), EmuCallCount(c.step, first)) << "every step on the object it started with";
        EXPECT_NE(EmuObjectId(*Driver()), first) << "the next access gets a new object";
    }
}

// A page call during a download shows its own result: the page's handler holds the driver's
// lock from its first input to the result panel's read, the worker locks each block.
TEST_F(TDriverSharingTest, PageCallsDuringADumpDownloadShowTheirOwnResult)
{
    constexpr int Calls = 50;
    constexpr int Refused = 115;
    EmuDump::SetSize(device(), Code, 100000 * EmuDump::BlockSize);
    EmuWorld().scripts().always(ExchangeBytes, Refused);
    click(dump, "btnStart");
    ASSERT_TRUE(downloading());
    ASSERT_TRUE(QTest::qWaitFor([] { return EmuCallCount(GetData) > 10; }, WaitMs));
    // What the result panel reads at the end of each call; the panel takes a moment first, as
    // the main window's does, in which a worker not kept out would make its own call.
    QList<int> shown;
    PageNotifier().setOnChange([&shown](TPageNotifier*, TChangeType change) {
        if (change != ctStop)
            return;
        QThread::msleep(2);
        shown << Driver()->ResultCode();
    });
    for (int i = 0; i < Calls; ++i) {
        click(command, "btnSend");
        QCoreApplication::processEvents();
    }
    PageNotifier().setOnChange(nullptr);
    EXPECT_TRUE(downloading()) << "the calls were made while the worker ran";
    click(dump, "btnStop");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !downloading(); }, WaitMs));
    EXPECT_EQ(shown, QList<int>(Calls, Refused));
}
