// The memory dump page and its viewer on the emulated register.
#include "NothingMoreHappens.h"
#include "ServicePageFixture.h"
#include "common/numbers/Hex.h"
#include "emulator/EmuErrors.h"
#include "emulator/families/emuDump.h"
#include "pages/service/fmuDump.h"
#include "pages/service/fmuReadDump.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>
#include <QtTest/QTest>

namespace {
constexpr int Code = 7; // "07h Оперативная память"
constexpr int Blocks = 40;
} // namespace

class TReadDumpPage : public TServicePagesTest {
protected:
    TReadDumpPage()
    {
        // The image is sized before the page is initialised and shown, so each test starts from
        // exactly Blocks whole blocks of EmuDump::BlockSize bytes under this code.
        EmuDump::SetSize(device(), Code, Blocks * EmuDump::BlockSize);
        page.Initialize();
        page.show();
        QComboBox* codes = control<QComboBox>(page, "cbDeviceCode");
        // The code is looked up by item data; if the page listed no such item, findData would
        // return -1 and setCurrentIndex(-1) would leave nothing selected.
        codes->setCurrentIndex(codes->findData(Code));
    }
    // lblCount is visible while a download runs; download() takes its hiding as the end of the
    // download.
    QLabel* count() { return control<QLabel>(page, "lblCount"); }
    // Starts a download and waits for its end.
    void download()
    {
        click(page, "btnStart");
        // QTRY_VERIFY keeps processing events while it polls up to Qt's default timeout, so the
        // worker's results reach the page; the test fails if the label never hides.
        QTRY_VERIFY(!count()->isVisible());
    }

    TfmReadDump page;
};

TEST_F(TReadDumpPage, BlockByBlockShowsSixteenBytesALine)
{
    click(page, "btnDampRequest");
    // The dump request reports the image's size in blocks, here 40.
    EXPECT_EQ(text(page, "edtBlockCount"), QString::number(Blocks));
    click(page, "btnGetData");
    EXPECT_EQ(text(page, "edtBlockNumber"), QStringLiteral("1"));
    const QByteArray image = EmuDump::Image(device(), Code);
    const QStringList lines = control<QPlainTextEdit>(page, "Memo")->toPlainText().split(u'\n');
    ASSERT_EQ(lines.size(), 4);
    // lines[1] holds bytes 16 to 31 of the image, the second sixteen-byte line of the first block.
    EXPECT_EQ(lines[1], StrToHex(image.mid(16, 16), true));
    click(page, "btnInterruptDataStream");
    EXPECT_FALSE(EmuDump::StreamOpen(device()));
    // Once the stream is interrupted, a further block request leaves the block number empty.
    click(page, "btnGetData");
    EXPECT_EQ(text(page, "edtBlockNumber"), QString());
}

TEST_F(TReadDumpPage, DownloadStopDownloadAgainSaveAndCompare)
{
    download();
    const QByteArray image = EmuDump::Image(device(), Code);
    EXPECT_EQ(page.Dump(), image);
    // A finished download ends with a last GetData and then closes the stream, both answering 0.
    EXPECT_TRUE(calls().endsWith(QStringLiteral("GetData→0; InterruptDataStream→0")));
    EXPECT_TRUE(control<QPushButton>(page, "btnStart")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(page, "btnStop")->isEnabled());

    // Holding the driver object keeps the worker at its first block until "Прервать" is pressed.
    {
        const TFendrixLock hold(*Driver());
        click(page, "btnStart");
        EXPECT_TRUE(control<QPushButton>(page, "btnStop")->isEnabled());
        EXPECT_FALSE(control<QPushButton>(page, "btnViewData")->isEnabled());
        // The new download counts from zero, not from the last one's blocks, also once the
        // page's timer has shown the count again.
        EXPECT_TRUE(StaysAsItIs(
            [&] {
                return count()->text()
                    + QStringLiteral(" / %1").arg(control<QProgressBar>(page, "ProgressBar")->value());
            },
            600));
        EXPECT_EQ(count()->text(), QStringLiteral("Получено блоков: 0"));
        EXPECT_EQ(control<QProgressBar>(page, "ProgressBar")->value(), 0);
        // Clears the journal so that the later endsWith check sees only the calls made by the
        // stop.
        clearJournal();
        click(page, "btnStop");
        EXPECT_TRUE(control<QPushButton>(page, "btnViewData")->isEnabled());
    }
    QTRY_VERIFY(!count()->isVisible());
    const qsizetype stoppedAt = page.Dump().size();
    // The worker was held at its first block, so at most that one block arrived, and it must be a
    // prefix of the image.
    EXPECT_LE(stoppedAt, EmuDump::BlockSize);
    EXPECT_EQ(page.Dump(), image.left(stoppedAt));
    EXPECT_TRUE(calls().endsWith(QStringLiteral("InterruptDataStream→0")));
    EXPECT_FALSE(EmuDump::StreamOpen(device()));

    download();
    ASSERT_EQ(page.Dump(), image);
    const QString saved = dir.filePath(QStringLiteral("dump.bin"));
    // Each queued path answers one file dialog, here the save dialog opened by btnSaveDump.
    dialogs->paths.enqueue(saved);
    click(page, "btnSaveDump");
    EXPECT_EQ(readFile(saved), image);

    // The viewer compares the dump with the saved file byte for byte.
    TfmDump viewer;
    viewer.SetDump(page.Dump(), TDeviceRec {Code, QStringLiteral("Оперативная память")});
    dialogs->paths.enqueue(saved);
    click(viewer, "btnCompare");
    // The second file is the image plus one zero byte, so the messages come in this order: a match
    // for the saved file, then a mismatch.
    dialogs->paths.enqueue(writeFile(QStringLiteral("longer.bin"), image + '\0'));
    click(viewer, "btnCompare");
    EXPECT_EQ(dialogs->messages(),
        (QStringList {
            QStringLiteral("Прошивка совпадает с эталонной."), QStringLiteral("Прошивка не совпадает с эталонной.")}));
}

TEST_F(TReadDumpPage, ReadErrorEndsTheDownloadWithAWarningAndKeepsTheBlocks)
{
    // Two GetData calls pass, then the next answers 111: two blocks arrive, the download stops
    // without InterruptDataStream, and a single warning is shown.
    EmuWorld().scripts().pass(TFendrixMember::GetData, 2);
    EmuWorld().scripts().next(TFendrixMember::GetData, 111);
    download();
    EXPECT_EQ(page.Dump(), EmuDump::Image(device(), Code).left(2 * EmuDump::BlockSize));
    EXPECT_FALSE(calls().contains(QStringLiteral("InterruptDataStream")));
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_EQ(dialogs->shown[0].icon, TMsgIcon::Warning);
    EXPECT_EQ(
        dialogs->shown[0].text, QStringLiteral("Ошибка 111: ") + EmuErrorDescription(111) + QStringLiteral("\n\r"));
}

TEST_F(TReadDumpPage, ViewerShowsTheLastDownloadModally)
{
    download();
    QByteArray shown;
    TDeviceRec shownDevice;
    // Clicking btnViewData returns only once the modal viewer closes, so this check is queued
    // first; it runs inside the viewer's loop, copies what is shown and closes the viewer.
    QTimer::singleShot(0, &page, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* viewer = qobject_cast<TfmDump*>(w); viewer && viewer->isVisible()) {
                shown = viewer->Dump();
                shownDevice = viewer->Device();
                viewer->close();
            }
    });
    click(page, "btnViewData");
    EXPECT_EQ(shown, EmuDump::Image(device(), Code));
    EXPECT_EQ(shownDevice.Code, Code);
    EXPECT_EQ(shownDevice.Description, QStringLiteral("Оперативная память"));
}
