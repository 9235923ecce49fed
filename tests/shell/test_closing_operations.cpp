// Closing Zelvik's main window while a long operation runs: the operation stops, the settings
// are written and the window's destruction completes, with no worker left running and the
// driver object (with its port) let go.
#include "MainWindowTest.h"
#include "NothingMoreHappens.h"
#include "ScriptedDialogs.h"
#include "app/zelvik/PageTable.h"
#include "common/settings/ParamStore.h"
#include "driver/Driver.h"
#include "emulator/EmuTesting.h"
#include "emulator/families/emuDump.h"
#include "pages/device/fmuCashTotalizer.h"
#include "pages/device/fmuDBSession.h"
#include "pages/fiscal/fmuFNArchive.h"
#include "pages/printing/fmuPrintTest.h"
#include "pages/receipts/fmuTestMultiReceipt.h"
#include "pages/service/fmuConnectionTest.h"
#include "pages/service/fmuReadDump.h"
#include "pages/service/fmuSDCard.h"
#include "pages/service/fmuTest.h"
#include "shell/Page.h"
#include "shell/fmuMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>
#include <memory>

using enum TFendrixMember;

namespace {

constexpr int WaitMs = 20000;

// The number of the journal's last entry: it grows while the operation talks to the register.
quint64 Progress() { return EmuWorld().journal().mark(); }

template <typename T> T* Child(QWidget* page, const char* name)
{
    T* child = page->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// One kind of long operation: the page it runs on, how it is started and the call it repeats.
struct TOperation {
    const char* name;
    TPage* (*page)(TPages& pages);
    std::function<void(TPage*)> start; // returns when the loop has ended or the worker runs
    TFendrixMember step; // a call it repeats, slowed down so that the close comes mid-run
    int entries = 30; // the journal entries it makes, at least, before the window closes
};

template <typename T> TPage* PageOf(TPages& pages) { return pages.PageByClass<T>(); }

class ClosingTheMainWindow : public TMainWindowTest {
protected:
    QTemporaryDir dir;
};

} // namespace

TEST_F(ClosingTheMainWindow, EndsEveryLongOperationSavesTheSettingsAndLetsTheDriverGo)
{
    const QString loader = dir.filePath("loader.bin");
    {
        QFile file(loader);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(0x70000, 'x'));
    }
    const auto click = [](TPage* page, const char* name) { Child<QPushButton>(page, name)->click(); };
    const TOperation operations[] = {
        {"test receipts, unlimited shifts", PageOf<TfmTestMultiReceipt>,
            [&](TPage* page) {
                Child<QCheckBox>(page, "chbCloseDay")->setChecked(true);
                Child<QCheckBox>(page, "chbUnlimitedDayCount")->setChecked(true);
                click(page, "btnStart");
            },
            FNOperation},
        {"status link test", PageOf<TfmConnectionTest>, [&](TPage* page) { click(page, "btnStart"); },
            GetDeviceMetrics},
        {"receipt link test", PageOf<TfmTest>,
            [&](TPage* page) {
                Child<QLineEdit>(page, "edtCount")->setText("0");
                click(page, "btnStart");
            },
            GetCashReg},
        {"print test loop", PageOf<TfmPrintTest>, [&](TPage* page) { click(page, "btnStartPrintWithLock"); },
            PrintString},
        {"register list", PageOf<TfmCashTotalizer>, [&](TPage* page) { click(page, "btnReadExCashReg"); },
            GetCashRegEx},
        {"control tape walk", PageOf<TfmDBSession>, [&](TPage* page) { click(page, "btnDBPrintKL"); },
            DBPrintNextDocument, 6},
        {"fiscal storage archive read", PageOf<TfmFNArchive>,
            [&](TPage* page) {
                Child<QSpinBox>(page, "seLastDocumentNumber")->setValue(100000);
                dialogs->paths.enqueue(dir.filePath("archive"));
                click(page, "btnReadFNArchive");
            },
            FNReadArchiveItem, 6},
        {"dump download", PageOf<TfmReadDump>,
            [&](TPage* page) {
                auto* codes = Child<QComboBox>(page, "cbDeviceCode");
                codes->setCurrentIndex(codes->findData(7));
                click(page, "btnStart");
            },
            GetData},
        {"SD-card upload", PageOf<TfmSDCard>,
            [&](TPage* page) {
                dialogs->paths.enqueue(loader);
                click(page, "btnWriteLoader");
            },
            LoadBlockOnSDCard},
    };
    for (const TOperation& op : operations) {
        SCOPED_TRACE(op.name);
        FreeDriver();
        emu.emplace(ResetEmuWorld(TEmuPreset::Base)); // with a session of receipts for the tape
        dialogs = &InstallScriptedDialogs();
        QFile::remove(ParamsStoreLocation());
        EmuDump::SetSize(EmuWorld().device(0), 7, 100000 * EmuDump::BlockSize);
        // Long enough a run for the close to come while it goes on.
        EmuWorld().scripts().always(OpenCheck, 0);
        EmuWorld().scripts().always(CancelCheck, 0);
        EmuWorld().scripts().delay(op.step, 1);

        std::weak_ptr<TDriver> driver;
        bool closed = false;
        auto window = std::make_unique<TfmMain>(PageGroups());
        window->show();
        TPage* page = op.page(window->Pages());
        ASSERT_NE(page, nullptr);
        driver = Driver();
        // Closes the window once the operation has gone some way and reached the repeated call
        // (how many entries come before it varies: waiting for the printer polls the status).
        const quint64 begin = Progress();
        QTimer closer;
        closer.setInterval(0);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (Progress() >= begin + quint64(op.entries) && EmuCallCount(op.step) > 0) {
                closer.stop();
                window->close();
                closed = true;
            }
        });
        closer.start();
        op.start(page);
        ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, WaitMs))
            << "the operation reached its repeated call and the window was closed";
        EXPECT_TRUE(StaysAsItIs([&] { return Progress(); })) << "nothing runs after the close";

        window.reset();
        EXPECT_TRUE(QFile::exists(ParamsStoreLocation())) << "the settings were written";
        EXPECT_TRUE(driver.expired()) << "the driver object, and its port, are let go";
        EmuWorld().scripts().delay(op.step, 0);
    }
}
