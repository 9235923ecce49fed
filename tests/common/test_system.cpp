/*
 * Tests file and platform helpers: reading whole files, mapping service unit state text to service
 * states, placing windows on screens, the baud-rate table, the computer-name browse dialog and
 * version and module-path queries. Each test calls one helper with chosen inputs and compares the
 * result. The dialog tests queue a timer callback before the blocking call, and that callback
 * drives the modal dialog once it is shown.
 */
#include "common/errors/Errors.h"
#include "common/platform/Services.h"
#include "common/platform/SystemUtils.h"
#include "common/platform/Version.h"
#include "common/widgets/BrowseComputer.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHostInfo>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

TEST(ReadFileData, WholeFileEmptyFileAndMissingFile)
{
    QTemporaryDir dir;
    // The explicit length of 12 keeps the leading zero byte and the bytes after it, which the
    // constructor would drop if it stopped at the first NUL.
    const QByteArray bytes("\x00\xFF\r\nданные", 12);
    const QString full = dir.filePath("full.bin"), empty = dir.filePath("empty.bin");
    // The empty file is created too, so an empty read is checked separately from a missing file.
    for (const auto& [path, data] : {std::pair {full, bytes}, std::pair {empty, QByteArray()}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    EXPECT_EQ(ReadFileData(full), bytes);
    EXPECT_EQ(ReadFileData(empty), QByteArray());
    // A missing file must raise EError, with a message that names the file, instead of returning
    // empty data.
    try {
        ReadFileData(dir.filePath("missing.bin"));
        FAIL() << "a missing file was read";
    } catch (const EError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Не удалось открыть файл \"")));
        EXPECT_TRUE(e.message().contains("missing.bin"));
    }
}

TEST(Services, UnitStateMapsToServiceStateNumbers)
{
    // Each case pairs raw key=value output with the expected installed flag and status; the second
    // case puts the keys in reverse order, so parsing must not depend on line order.
    const struct {
        const char* output;
        bool installed;
        int status;
    } cases[] = {
        {"LoadState=loaded\nActiveState=active\n", true, SERVICE_RUNNING},
        {"ActiveState=reloading\nLoadState=loaded\n", true, SERVICE_RUNNING},
        {"LoadState=loaded\nActiveState=inactive\n", true, SERVICE_STOPPED},
        {"LoadState=loaded\nActiveState=failed\n", true, SERVICE_STOPPED},
        {"LoadState=loaded\nActiveState=activating\n", true, SERVICE_START_PENDING},
        {"LoadState=loaded\nActiveState=deactivating\n", true, SERVICE_STOP_PENDING},
        {"LoadState=masked\nActiveState=inactive\n", true, SERVICE_STOPPED},
        {"LoadState=not-found\nActiveState=inactive\n", false, SERVICE_STOPPED},
        {"", false, SERVICE_STOPPED},
    };
    for (const auto& c : cases) {
        const TServiceState s = ParseServiceState(c.output);
        EXPECT_EQ(s.Installed, c.installed) << c.output;
        EXPECT_EQ(s.Status, c.status) << c.output;
    }
}

TEST(Services, AnUnknownServiceIsStoppedAndNotInstalled)
{
    // An unknown unit, a name that starts like a command-line option and an empty name must all
    // read as stopped and not installed.
    for (const QString& name : {QStringLiteral("lumidor-no-such-unit-7f3a"), QStringLiteral("--help"), QString()}) {
        EXPECT_EQ(ServiceGetStatus(name), SERVICE_STOPPED) << name.toStdString();
        EXPECT_FALSE(ServiceRunning(name));
        EXPECT_FALSE(ServiceInstalled(name));
    }
}

TEST(WindowPlacement, FitRectToScreenShiftsIntoTheScreen)
{
    // In the second case the rectangle ends at 900, 650, past 800, 600, so it moves back by 100
    // and 50 to 600, 500. A negative origin is clamped to 0, 0.
    const QRect screen(0, 0, 800, 600);
    const struct {
        QRect in, out;
    } cases[] = {
        {{100, 100, 200, 100}, {100, 100, 200, 100}}, {{700, 550, 200, 100}, {600, 500, 200, 100}},
        {{-50, -10, 200, 100}, {0, 0, 200, 100}},
        {{300, 300, 1000, 900}, {0, 0, 1000, 900}}, // larger than the screen: at 0, 0
    };
    for (const auto& c : cases) {
        QRect r = c.in;
        FitRectToScreen(r, screen);
        EXPECT_EQ(r, c.out);
    }
    // The screen spans x 1024 to 2048; a 200-wide rectangle at 1900 would end at 2100, so it moves
    // to 2048 - 200 = 1848. This shows the fit uses the screen's own origin, not 0.
    QRect other(1900, 0, 200, 100);
    FitRectToScreen(other, QRect(1024, 0, 1024, 768));
    EXPECT_EQ(other.topLeft(), QPoint(1848, 0));
}

// The first window (1250x1000 asked for) on the two smallest screens, with a frame the window
// system reported and with a title bar only (the frame assumed before it is known): the
// whole frame lies in the area, centred, and the client area lies below the title bar.
TEST(WindowPlacement, FramedWindowPlaceKeepsTheWholeFrameCentredInTheArea)
{
    // In the first case the framed size is 1250x1020 in a 1280x1024 area, so it starts at 15, 2
    // and the client top is 2 + 20 = 22. With a 4, 24, 4, 4 frame the framed height would be 1028,
    // so the client shrinks to 1024 - 28 = 996.
    const struct {
        QRect area;
        QMargins frame;
        QSize client, minimum;
        QRect placed;
    } cases[] = {
        {{0, 0, 1280, 1024}, {0, 20, 0, 0}, {1250, 1000}, {640, 480}, {15, 22, 1250, 1000}},
        {{0, 0, 1280, 1024}, {4, 24, 4, 4}, {1250, 1000}, {640, 480}, {15, 24, 1250, 996}},
        {{0, 0, 1024, 768}, {0, 20, 0, 0}, {1250, 1000}, {640, 480}, {0, 20, 1024, 748}},
        {{0, 0, 1024, 768}, {4, 24, 4, 4}, {1250, 1000}, {640, 480}, {4, 24, 1016, 740}},
        // A panel along the top: the area starts below it.
        {{0, 30, 1024, 738}, {1, 20, 1, 1}, {800, 600}, {640, 480}, {112, 108, 800, 600}},
        // A window that cannot shrink enough keeps its title bar on the area.
        {{0, 0, 1024, 768}, {0, 20, 0, 0}, {1250, 1000}, {1100, 800}, {0, 20, 1100, 800}},
    };
    for (const auto& c : cases) {
        const QRect placed = FramedWindowPlace(c.client, c.minimum, c.frame, c.area);
        EXPECT_EQ(placed, c.placed) << c.area.width() << "x" << c.area.height() << " frame top " << c.frame.top();
        const QRect framed = placed.marginsAdded(c.frame);
        EXPECT_GE(framed.top(), c.area.top());
        EXPECT_GE(framed.left(), c.area.left());
        // Containment and centring are checked only when the minimum size fits. A window that
        // cannot shrink enough is only checked for its top-left corner.
        if (c.minimum.width() <= c.area.width() && c.minimum.height() <= c.area.height()) {
            EXPECT_TRUE(c.area.contains(framed));
            // The space on the two sides may differ by one pixel, because an odd leftover cannot
            // be split evenly.
            EXPECT_LE(qAbs((framed.left() - c.area.left()) - (c.area.right() - framed.right())), 1);
            EXPECT_LE(qAbs((framed.top() - c.area.top()) - (c.area.bottom() - framed.bottom())), 1);
        }
    }
}

TEST(WindowPlacement, CenterWindowCentresAndPlacesTooLargeWindowsAtTheOrigin)
{
    // Expects the primary screen's geometry, with integer division for the centre offset.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget small;
    small.resize(200, 100);
    CenterWindow(&small);
    EXPECT_EQ(small.pos(), screen.topLeft() + QPoint((screen.width() - 200) / 2, (screen.height() - 100) / 2));
    EXPECT_EQ(small.size(), QSize(200, 100));

    QWidget large;
    large.resize(screen.width() + 300, screen.height() + 200);
    CenterWindow(&large);
    // A window larger than the screen goes to the screen's top-left corner rather than a negative
    // offset.
    EXPECT_EQ(large.pos(), screen.topLeft());
}

TEST(BaudRates, IndexTable)
{
    const struct {
        int index, rate;
    } cases[] = {
        {0, 2400},
        {1, 4800},
        {2, 9600},
        {6, 115200},
        {9, 921600},
        {10, 4800},
        {-1, 4800},
    };
    // Indexes 0 to 9 map to the table. Out-of-range indexes such as 10 and -1 fall back to 4800,
    // the same rate as index 1.
    for (const auto& c : cases)
        EXPECT_EQ(IntToBaudRate(c.index), c.rate) << c.index;
}

namespace {
// Runs action on the browse dialog once it is shown modally.
void OnBrowseDialog(std::function<void(TBrowseFolderDlg&)> action)
{
    // A zero-delay timer fires only once the event loop runs, which happens inside the dialog's
    // modal loop. The callback therefore has to be queued before the blocking call. A failed
    // ASSERT here only leaves the lambda.
    QTimer::singleShot(0, [action] {
        auto* dialog = qobject_cast<TBrowseFolderDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        action(*dialog);
    });
}
} // namespace

TEST(BrowseComputer, OkTakesTheTypedNameCancelKeepsTheOldOne)
{
    QString name = QStringLiteral("old-host");
    // A blank or whitespace-only entry disables OK. The surrounding spaces of the typed name are
    // trimmed, as the later check for kassa-2 shows.
    OnBrowseDialog([](TBrowseFolderDlg& dialog) {
        auto* combo = dialog.findChild<QComboBox*>("cbComputer");
        EXPECT_EQ(combo->currentText(), "old-host"); // preselected
        EXPECT_NE(dialog.findChild<QPushButton*>("btnHelp"), nullptr);
        auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        combo->setEditText("  ");
        EXPECT_FALSE(ok->isEnabled());
        combo->setEditText(" kassa-2 ");
        ok->click();
    });
    // The last argument -1 shows a help button, and 0 hides it, as the two callbacks check.
    EXPECT_TRUE(BrowseComputer(nullptr, name, QStringLiteral("Выберите компьютер"), -1));
    EXPECT_EQ(name, "kassa-2");

    OnBrowseDialog([](TBrowseFolderDlg& dialog) {
        EXPECT_EQ(dialog.findChild<QPushButton*>("btnHelp"), nullptr);
        dialog.findChild<QComboBox*>("cbComputer")->setEditText("other");
        dialog.reject();
    });
    // Cancelling returns false and leaves name unchanged even though the edit text was changed.
    EXPECT_FALSE(BrowseComputer(nullptr, name, QStringLiteral("Выберите компьютер"), 0));
    EXPECT_EQ(name, "kassa-2");
}

TEST(BrowseComputer, OffersThisComputerAndHostsFileNames)
{
    const QStringList names = KnownComputerNames();
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.first(), QHostInfo::localHostName());
    // Comparing the size with that of a set built from the names proves the list has no
    // duplicates.
    EXPECT_EQ(names.size(), QSet<QString>(names.begin(), names.end()).size());
}

TEST(Version, CompiledInVersionAndModulePaths)
{
    EXPECT_EQ(GetFileVersionInfoStr({1, 2, 3, 4}), "1.2.3.4");
    EXPECT_EQ(GetFileVersionInfoStr(TFileVersionInfo {}), "0.0.0.0");
    const TFileVersionInfo v = GetFileVersionInfo();
    EXPECT_EQ(GetFileVersionInfoStr(), GetFileVersionInfoStr(v));
    EXPECT_EQ(GetModuleVersion(), GetFileVersionInfoStr());
    EXPECT_EQ(GetModuleVersion(), "1.0.0.0"); // the project's version

    // GetModFileName and GetModuleFileName must agree on an absolute path to this test binary, and
    // GetModulePath must be its folder with a trailing slash.
    const QString file = GetModFileName();
    EXPECT_EQ(file, GetModuleFileName());
    EXPECT_TRUE(QFileInfo(file).isAbsolute());
    EXPECT_EQ(QFileInfo(file).fileName(), "test_common");
    EXPECT_EQ(GetModulePath(), QFileInfo(file).absolutePath() + "/");
}
