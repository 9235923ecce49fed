// The register pages on the emulated register: single registers, the operation and cash
// register listings with their pairs, counts, interruption and errors, the synchronisation
// with the fiscal storage and the non-clearable sums.
#include "DevicePageFixture.h"
#include "common/text/ValueTexts.h"
#include "emulator/EmuErrors.h"
#include "emulator/families/emuRegisters.h"
#include "pages/device/fmuCashTotalizer.h"
#include "pages/device/fmuNonClearableSumm.h"
#include "pages/device/fmuTotalizers.h"
#include "pages/device/fmuWorkTotalizer.h"

#include <limits>

namespace {

class TRegisterPagesTest : public TDevicePagesTest {
protected:
    // Each test starts on the Base preset, and a test may call Begin again to switch presets.
    TRegisterPagesTest() { Begin(TEmuPreset::Base); }
    void Begin(TEmuPreset preset)
    {
        Start(preset, {&single, &work, &cash, &summs});
        // The point position is set before the journal is cleared, so that call never shows in the
        // compared calls.
        Driver()->setPointPosition(true);
        clearJournal();
    }
    // The raw value is kopecks × 100. For example, Money(123456) is raw 12345600 and prints as
    // "1234,56" under the Russian locale.
    static Currency Money(qint64 kopecks) { return Currency::fromRaw(kopecks * 100); }
    static QString Header(const QString& caption) { return caption; }
    static QString Rule() { return " " + QString(54, '-'); }
    static QString Line(int number, const QString& name, int width, const QString& value)
    {
        // The number is right-aligned to three characters after a leading space, and the name is
        // padded to the width. For example, Line(17, name, 50, "42") gives "  17." + name padded
        // to 50 + " : 42".
        return QStringLiteral(" %1.%2 : %3").arg(number, 3).arg(name.leftJustified(width), value);
    }

    TfmTotalizers single;
    TfmWorkTotalizer work;
    TfmCashTotalizer cash;
    TfmNonClearableSumm summs;
};

} // namespace

TEST_F(TRegisterPagesTest, SingleRegistersShowNameAndAmountAndAFailedReadClearsBoth)
{
    EmuRegisters::SetCash(device(), 241, Money(123456));
    EmuRegisters::SetOperation(device(), 148, 7);
    EmuRegisters::SetCashEx(device(), 4231, Money(1250));
    struct {
        int number;
        const char* button;
        QString name;
        const char* content;
    } cases[] = {
        {241, "btnGetCashReg", EmuRegisters::CashName(241), "1234,56"},
        {148, "btnGetOperationReg", EmuRegisters::OperationName(148), "7,00"},
        {4231, "btnGetCashRegEx", EmuRegisters::CashExName(4231), "12,50"},
    };
    for (const auto& c : cases) {
        setSpin(single, "seRegisterNumber", c.number);
        click(single, c.button);
        EXPECT_EQ(text(single, "edtRegName"), c.name) << c.button;
        EXPECT_EQ(text(single, "edtRegContent"), c.content) << c.button;
    }
    // Register 300 fails with 105, and both the name and the content fields are cleared.
    setSpin(single, "seRegisterNumber", 300);
    click(single, "btnGetCashReg");
    EXPECT_EQ(text(single, "edtRegName"), "");
    EXPECT_EQ(text(single, "edtRegContent"), "");
    EXPECT_TRUE(calls().endsWith("GetCashReg→105"));
}

TEST_F(TRegisterPagesTest, OperationRegistersListPairsWithTheirTotalAndEndQuietlyAtTheLastRegister)
{
    EmuRegisters::SetOperation(device(), 185, 5 + 0x30000); // only the low 16 bits count
    // Register 186 pairs with 185. The total is 186 × 65536 plus the low 16 bits of 185: 1 × 65536
    // + 5 = 65541.
    EmuRegisters::SetOperation(device(), 186, 1);
    EmuRegisters::SetOperation(device(), 17, 42);
    click(work, "btnReadAll");
    QStringList lines = memo(work);
    // Three header lines come before 256 register lines.
    ASSERT_EQ(lines.size(), 3 + 256);
    EXPECT_EQ(lines.mid(0, 3), QStringList({"", " ОПЕРАЦИОННЫЕ РЕГИСТРЫ:", Rule()}));
    EXPECT_EQ(lines[3 + 17], Line(17, EmuRegisters::OperationName(17), 50, "42"));
    // The lower register of the pair prints its full value; only the total uses the masked low
    // bits.
    EXPECT_EQ(lines[3 + 185], Line(185, EmuRegisters::OperationName(185), 50, QString::number(5 + 0x30000)));
    EXPECT_EQ(lines[3 + 186], Line(186, EmuRegisters::OperationName(186), 50, "1 (Total: 65541)"));
    EXPECT_EQ(callCount("GetOperationReg"), 256);
    EXPECT_FALSE(control<QPushButton>(work, "btnStop")->isEnabled());

    // With 100 registers, the read of register 100 fails with 51. The list ends at 99 without an
    // error line.
    EmuRegisters::SetOperationCount(device(), 100);
    clearJournal();
    click(work, "btnReadAll");
    lines = memo(work);
    ASSERT_EQ(lines.size(), 3 + 100);
    EXPECT_EQ(lines.last(),
        Line(99, EmuRegisters::OperationName(99), 50, QString::number(EmuRegisters::Operation(device(), 99))));
    EXPECT_TRUE(calls().endsWith("GetOperationReg→51"));
}

TEST_F(TRegisterPagesTest, CashListsShowAmountsAndCountsAndEndOnAnErrorOrTheStopButton)
{
    EmuRegisters::SetCash(device(), 0, Money(1005));
    EmuRegisters::SetCashEx(device(), 4228, Money(1250)); // a count register: 12.5 -> 12
    EmuRegisters::SetCashEx(device(), 4229, Money(1350)); // 13.5 -> 14
    EmuRegisters::SetCashEx(device(), 4231, Money(1200));
    click(cash, "btnReadAll");
    QStringList lines = memo(cash);
    ASSERT_EQ(lines.size(), 3 + 256);
    EXPECT_EQ(lines[1], " ДЕНЕЖНЫЕ РЕГИСТРЫ:");
    // Money(1005) shows as "10,05" at the first cash register line.
    EXPECT_EQ(lines[3], Line(0, EmuRegisters::CashName(0), 56, "10,05"));

    click(cash, "btnReadExCashReg");
    lines = memo(cash);
    // The extended registers run from 4096 through 4522, which is 4522 − 4096 + 1 = 427 lines.
    ASSERT_EQ(lines.size(), 3 + 427);
    EXPECT_EQ(lines[1], " ДЕНЕЖНЫЕ РЕГИСТРЫ (К):");
    EXPECT_EQ(lines[3], Line(4096, EmuRegisters::CashExName(4096), 56, "0,00"));
    // Count registers are rounded half to even: 12.5 becomes 12 and 13.5 becomes 14, while 4231
    // keeps two decimals.
    EXPECT_EQ(lines[3 + 4228 - 4096], Line(4228, EmuRegisters::CashExName(4228), 56, "12"));
    EXPECT_EQ(lines[3 + 4229 - 4096], Line(4229, EmuRegisters::CashExName(4229), 56, "14"));
    EXPECT_EQ(lines[3 + 4231 - 4096], Line(4231, EmuRegisters::CashExName(4231), 56, "12,00"));
    EXPECT_EQ(lines.last(), Line(4522, EmuRegisters::CashExName(4522), 56, "0,00"));

    // Ten reads pass and the 11th fails with 101, so there are ten value lines plus the error
    // line.
    EmuWorld().scripts().pass(TFendrixMember::GetCashReg, 10);
    EmuWorld().scripts().next(TFendrixMember::GetCashReg, 101);
    click(cash, "btnReadAll");
    lines = memo(cash);
    ASSERT_EQ(lines.size(), 3 + 10 + 1);
    EXPECT_EQ(lines.last(), "<Прервано в результате ошибки: 101 " + EmuErrorDescription(101) + ">");

    clearJournal();
    // The stop is pressed after three GetCashRegEx calls, giving three value lines plus the stop
    // text.
    StopAfter(cash, "btnStop", "GetCashRegEx", 3);
    click(cash, "btnReadExCashReg");
    lines = memo(cash);
    EXPECT_EQ(callCount("GetCashRegEx"), 3);
    ASSERT_EQ(lines.size(), 3 + 3 + 1);
    EXPECT_EQ(lines.last(), "<Прервано пользователем>");
    EXPECT_FALSE(control<QPushButton>(cash, "btnStop")->isEnabled());
}

TEST_F(TRegisterPagesTest, SynchronisingCopiesTheFiscalStorageTotalsIntoTheRegisters)
{
    // Sums 1 and 2 of type 3 add up to 75000 kopecks in the synchronised register after one
    // FNCountersSync call.
    EmuRegisters::SetNonClearable(device(), 3, 1, Money(50000));
    EmuRegisters::SetNonClearable(device(), 3, 2, Money(25000));
    click(cash, "btnReadFNCounters");
    EXPECT_EQ(calls(), "FNCountersSync→0");
    EXPECT_EQ(EmuRegisters::Cash(device(), EmuRegisters::NonClearableCashRegister(3)), Money(75000));
    EXPECT_FALSE(control<QPushButton>(cash, "btnStop")->isEnabled());
}

TEST_F(TRegisterPagesTest, NonClearableSumsByTypeWithTotalsButNoneForCorrections)
{
    // Type 1 sums 150050 and 1000 kopecks total "1510,50"; type 2 shows "3,00"; and type 5 does
    // not appear in the four-line plain output.
    EmuRegisters::SetNonClearable(device(), 1, 1, Money(150050));
    EmuRegisters::SetNonClearable(device(), 1, 2, Money(1000));
    EmuRegisters::SetNonClearable(device(), 2, 1, Money(300));
    EmuRegisters::SetNonClearable(device(), 5, 4, Money(99));

    click(summs, "btnFNGetNonClearableSumm");
    EXPECT_EQ(memo(summs),
        QStringList({"Приход: 1510,50", "Возврат прихода: 3,00", "Расход: 0,00", "Возврат расхода: 0,00"}));

    // The correction listing shows four values, and the fourth carries type 5, sum 4 as "0,99".
    control<QComboBox>(summs, "cbCheckType")->setCurrentIndex(4);
    control<QPlainTextEdit>(summs, "Memo")->clear();
    click(summs, "btnFNGetNonClearableSummEx");
    EXPECT_EQ(memo(summs),
        QStringList({"Необн. суммы коррекции:", "Коррекция прихода         : 0,00", "Коррекция возврата прихода: 0,00",
            "Коррекция расхода         : 0,00", "Коррекция возврата расхода: 0,99"}));

    clearJournal();
    click(summs, "btnReadAllNonClearableSumm");
    const QStringList lines = memo(summs);
    // Each of the four types adds 20 lines: a caption, 16 sums, a rule, the total and a rule.
    ASSERT_EQ(lines.size(), 4 * 20);
    EXPECT_EQ(lines[0], "Необн. суммы прихода:");
    EXPECT_EQ(lines[1], "Summ1 : 1500,50");
    EXPECT_EQ(lines[2], "Summ2 : 10,00");
    EXPECT_EQ(lines[16], "Summ16: 0,00");
    EXPECT_EQ(lines[17], QString(25, '-'));
    EXPECT_EQ(lines[18], "Total : 1510,50");
    EXPECT_EQ(lines[19], QString(25, '-'));
    EXPECT_EQ(lines[20], "Необн. суммы возврата прихода:");
    EXPECT_EQ(lines[60], "Необн. суммы возврата расхода:");
    // Reading all sums makes one call per type, four calls in total.
    EXPECT_EQ(calls(),
        "FNGetNonClearableSummEx→0; FNGetNonClearableSummEx→0; FNGetNonClearableSummEx→0; "
        "FNGetNonClearableSummEx→0");
    EXPECT_EQ(EmuWorld().journal().text().count("CheckType=5"), 0) << "corrections are not part of all types";
}

TEST_F(TRegisterPagesTest, NonClearableTotalNearTheLimitIsTheSumNotAWrappedValue)
{
    // Two sums of the largest amount and a third: together far past the 64-bit range.
    const Currency largest = Currency::fromRaw(std::numeric_limits<qint64>::max());
    // Three largest amounts would wrap a 64-bit integer, so the page must add them without
    // wrapping.
    for (int summ = 1; summ <= 3; ++summ)
        EmuRegisters::SetNonClearable(device(), 1, summ, largest);
    click(summs, "btnFNGetNonClearableSummEx");
    const QStringList lines = memo(summs);
    // A single type gives 19 lines: a caption, 16 sums, a rule and the total.
    ASSERT_EQ(lines.size(), 19);
    EXPECT_EQ(lines[1], "Summ1 : " + FixedToStr(largest.toDouble()));
    ASSERT_TRUE(lines[18].startsWith("Total : ")) << lines[18].toStdString();
    bool ok = false;
    // The total follows the 8-character "Total : " prefix and is parsed after its comma is
    // replaced by a dot.
    const double total = lines[18].mid(8).replace(',', '.').toDouble(&ok);
    ASSERT_TRUE(ok) << lines[18].toStdString();
    EXPECT_DOUBLE_EQ(total, 3 * largest.toDouble());
}

TEST_F(TRegisterPagesTest, NonClearableSumsEndSilentlyOnARegisterWithoutFiscalStorage)
{
    // Begin restarts the world on the Legacy preset. Its first call fails with 55, and the listing
    // ends with no lines and no dialog.
    Begin(TEmuPreset::Legacy);
    click(summs, "btnReadAllNonClearableSumm");
    EXPECT_TRUE(memo(summs).isEmpty());
    EXPECT_EQ(calls(), "FNGetNonClearableSummEx→55");
    EXPECT_TRUE(dialogs->shown.isEmpty());
}
