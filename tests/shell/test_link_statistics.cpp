#include "common/text/ValueTexts.h"
#include "shell/LinkStatistics.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {
QStringList Texts(const TLinkStatistics& panel)
{
    return {panel.lblRepCount->text(), panel.lblErrCount->text(), panel.lblTxSpeed->text(), panel.lblErrRate->text(),
        panel.lblTimeLeft->text(), panel.lblCommandTime->text()};
}
} // namespace

// Each row is shown on the panel left by the row before it, so that a figure that cannot be
// worked out (no time passed, no repeat yet) is seen to keep its text rather than divide by zero.
TEST(LinkStatistics, ShowsTheFiguresOfARunAndKeepsThoseThatWouldDivideByZero)
{
    const struct {
        qint64 cycles, errors, elapsedMs;
        QStringList texts;
    } cases[] = {
        {0, 0, 0, {"0", "0", "0", "0", "0", "0"}},
        {0, 0, 40, {"0", "0", "0", "0", "0", "0"}},
        {3, 1, 1500, {"3", "1", "2", FixedToStr(100.0 / 3), "1", "500"}},
        {4, 1, 0, {"4", "1", "2", FixedToStr(25), "0", "0"}},
        {7, 7, 2100, {"7", "7", "3", FixedToStr(100), "2", "300"}},
        {3000000000LL, 0, 1000, {"3000000000", "0", "3000000000", FixedToStr(0), "1", "0"}},
    };
    TLinkStatistics panel(nullptr);
    for (const auto& c : cases) {
        panel.Show(c.cycles, c.errors, c.elapsedMs);
        EXPECT_EQ(Texts(panel), c.texts) << c.cycles << " " << c.errors << " " << c.elapsedMs;
    }
}
