// The programs' first window: shown and painted before the start goes on, and a window closed
// before the event loop runs still ends the run.
#include "common/platform/GuiStart.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class TCountedWindow : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

} // namespace

TEST(FirstWindow, ReturnsOnceTheWindowHasBeenPainted)
{
    TCountedWindow window;
    window.resize(300, 200);
    ShowFirstWindow(window);
    EXPECT_TRUE(window.isVisible());
    EXPECT_GE(window.paints, 1);
}

TEST(FirstWindow, AWindowClosedBeforeTheEventLoopRunsEndsTheRun)
{
    TCountedWindow window;
    window.resize(300, 200);
    // Closed while the start waits for its first painting (a timer is handled meanwhile).
    QTimer::singleShot(0, &window, [&window] { window.close(); });
    ShowFirstWindow(window);
    EXPECT_FALSE(window.isVisible());
    // The event loop ends at once (were the run not ended, this would wait for ever: the
    // test's time limit fails it).
    EXPECT_EQ(QApplication::exec(), 0);
}
