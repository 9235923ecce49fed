// Deleting the program's driver object ("Удалить драйвер") while a register list or a session
// walk runs: the operation goes on to its end on the object it started with, and the next
// access gets a new object.
#include "DevicePageFixture.h"
#include "pages/device/fmuCashTotalizer.h"
#include "pages/device/fmuDBSession.h"
#include "pages/device/fmuWorkTotalizer.h"

using enum TFendrixMember;

namespace {

class TDriverDeletionTest : public TDevicePagesTest {
protected:
    TDriverDeletionTest() { Start(TEmuPreset::Base, {&work, &cash, &tape}); }

    TfmWorkTotalizer work;
    TfmCashTotalizer cash;
    TfmDBSession tape;
};

} // namespace

TEST_F(TDriverDeletionTest, TheOperationEndsOnItsObjectAndTheNextAccessGetsANewOne)
{
    struct TCase {
        const char* name;
        QWidget* page;
        const char* button;
        TFendrixMember step;
    };
    const TCase cases[] = {
        {"Операционные регистры", &work, "btnReadAll", GetOperationReg},
        {"Денежные регистры", &cash, "btnReadAll", GetCashReg},
        {"Денежные регистры (К)", &cash, "btnReadExCashReg", GetCashRegEx},
        {"Контрольная лента", &tape, "btnDBPrintKL", DBPrintNextDocument},
        {"Суммы чеков за смену", &tape, "btn1", DBGetNextDocument},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The run without a deletion, for comparison.
        FreeDriver();
        clearJournal();
        click(*c.page, c.button);
        const int steps = EmuCallCount(c.step);
        const QStringList lines = memo(*c.page);
        ASSERT_GT(steps, 2);

        FreeDriver();
        clearJournal();
        const int first = EmuObjectId(*Driver());
        auto* deleter = new QTimer(c.page);
        deleter->setInterval(0);
        QObject::connect(deleter, &QTimer::timeout, deleter, [=] {
            if (EmuCallCount(c.step) >= 2) {
                FreeDriver();
                deleter->deleteLater();
            }
        });
        deleter->start();
        click(*c.page, c.button);
        EXPECT_FALSE(DriverExists()) << "deleted while the operation ran";
        EXPECT_EQ(EmuCallCount(c.step), steps) << "the operation went on to its end";
        EXPECT_EQ(EmuCallCount(c.step, first), steps) << "on the object it started with";
        EXPECT_EQ(memo(*c.page), lines);
        EXPECT_NE(EmuObjectId(*Driver()), first) << "the next access gets a new object";
    }
}
