// The reports page: each report button's paper, the Z report zeroing the session, opening a
// session with the key update lines, and the settlement-state report.
#include "ReceiptsFixture.h"
#include "common/text/ValueTexts.h"
#include "emulator/families/emuReceipts.h"
#include "pages/receipts/fmuReports.h"

using namespace EmuReceipts;

namespace {

// Every test starts with the reports page shown and one closed receipt in the current session, so
// each report has a nonzero line to print.
class TReportsPageTest : public TReceiptsTest {
protected:
    TReportsPageTest()
    {
        page.show();
        // A session with one sale of 150 from department 2 at tax group 1.
        const TDriverRef driver = Driver();
        driver->setPrice(Currency::fromDouble(150));
        driver->setQuantity(1);
        driver->setDepartment(2);
        driver->setTax1(1);
        // The item name is set only for the sale and reset to an empty string before CloseCheck,
        // so it is not left in the driver's properties for later calls.
        driver->setStringForPrinting("Булка");
        EXPECT_EQ(driver->Sale(), 0);
        driver->setSumm1(Currency::fromDouble(150));
        driver->setStringForPrinting(QString());
        EXPECT_EQ(driver->CloseCheck(), 0);
        // Clears the setup's calls, so each test's journal starts with the page's own actions.
        clearJournal();
    }
    // Reads the result memo as lines. An empty memo gives an empty list, not the single empty
    // string that QString::split would return.
    QStringList memoLines() const
    {
        // control needs a non-const page, hence the const_cast in this const helper.
        const QString text = control<QPlainTextEdit>(const_cast<TfmReports&>(page), "memResult")->toPlainText();
        return text.isEmpty() ? QStringList() : text.split('\n');
    }
    TfmReports page;
};

} // namespace

// Each report button runs from a clean journal. The test checks that the last driver call returned
// 0 and that the paper holds the expected lines from the title on.
TEST_F(TReportsPageTest, EachReportPrintsItsText)
{
    // Each case pairs a button's object name with the exact paper lines expected, counted from the
    // report title.
    const struct {
        const char* button;
        QStringList lines; // from the title on
    } cases[] = {
        {"btnPrintDepartmentReport", {"ОТЧЕТ ПО ОТДЕЛАМ", "СМЕНА: 3", "ОТДЕЛ 2 ПРИХОД: 150.00"}},
        {"btnPrintTaxReport", {"ОТЧЕТ ПО НАЛОГАМ", "СМЕНА: 3", "НДС 20% ПРИХОД: 150.00"}},
        {"btnPrintReportWithoutCleaning", {"СУТОЧНЫЙ ОТЧЕТ БЕЗ ГАШЕНИЯ", "СМЕНА: 3", "ПРИХОД: 150.00, ЧЕКОВ 1"}},
        {"btnPrintCashierReport", {"ОТЧЕТ ПО КАССИРАМ", "СМЕНА: 3", "КАССИР 30: ЧЕКОВ 1, СУММА 150.00"}},
        {"btnPrintHourlyReport", {"ПОЧАСОВОЙ ОТЧЕТ", "СМЕНА: 3", "10:00-11:00: ЧЕКОВ 1, СУММА 150.00"}},
        {"btnPrintWareReport", {"ОТЧЕТ ПО ТОВАРАМ", "СМЕНА: 3", "Булка: КОЛ-ВО 1.000, СУММА 150.00"}},
    };
    for (const auto& c : cases) {
        clearJournal();
        click(page, c.button);
        // Only the final call's result is checked, so earlier calls made by the button may answer
        // anything.
        EXPECT_TRUE(calls().endsWith("→0")) << c.button;
        // paperFrom takes as many lines as the case lists, starting at the title line.
        EXPECT_EQ(paperFrom(c.lines[0], int(c.lines.size())), c.lines) << c.button;
    }
    // Register 64 holds the session's receipt count, which is 1 after the fixture's sale. The
    // X-report counter reads 1 because the loop printed one report without cleaning.
    click(page, "btnPrintOperationReg");
    EXPECT_TRUE(paper().contains("64. Кол-во чеков прихода за смену: 1"));
    EXPECT_EQ(operation(OpXReportsSession), 1);

    // Reports are refused while a receipt is open.
    Driver()->setCheckType(0);
    // An open receipt makes both reports answer 104 instead of printing.
    ASSERT_EQ(Driver()->OpenCheck(), 0);
    clearJournal();
    click(page, "btnPrintReportWithoutCleaning");
    // The whole journal is just the refused call, so nothing is sent before it.
    EXPECT_EQ(calls(), "PrintReportWithoutCleaning→104");
    click(page, "btnPrintReportWithCleaning");
    // Only the ending is checked here. The refused Z report must leave the session open.
    EXPECT_TRUE(calls().endsWith("PrintReportWithCleaning→104"));
    EXPECT_TRUE(EmuFN::SessionOpen(device()));
}

TEST_F(TReportsPageTest, ZReportZeroesTheSessionAndTheNextReceiptOpensANewOne)
{
    // Both values are captured before the Z report: the non-clearable total must survive it, and
    // the Z report number must grow by one.
    const Currency nonClearable = cash(CashNonClearable);
    const int zNumber = operation(OpZReportNumber);
    click(page, "btnPrintReportWithCleaning");
    EXPECT_EQ(journal(), "PrintReportWithCleaning→0");
    EXPECT_TRUE(paper().contains("ПРИХОД: 150.00, ЧЕКОВ 1"));
    EXPECT_EQ(EmuFN::Archive(device()).last().type, EmuFN::FindCloseSession);
    EXPECT_FALSE(EmuFN::SessionOpen(device()));
    // These session cash registers, including one department entry, must all read zero after the Z
    // report.
    for (const int n : {CashDepartmentSession + 4, CashTaxSession, CashTotalSession, CashPaymentSession})
        EXPECT_EQ(cash(n), Currency()) << n;
    EXPECT_EQ(operation(OpReceiptsSession), 0);
    EXPECT_EQ(cash(CashNonClearable), nonClearable);
    EXPECT_EQ(operation(OpZReportNumber), zNumber + 1);

    // The new session is numbered 4, one past the session the reports showed. The page's last call
    // reads a model parameter.
    click(page, "btnOpenSession");
    EXPECT_TRUE(calls().endsWith("OpenSession→0; ReadModelParamValue→0")) << calls().toStdString();
    EXPECT_EQ(EmuFN::SessionNumber(device()), 4);
    EXPECT_EQ(memoLines(), QStringList()); // not the key-update model

    // A Z report into the buffer prints nothing until it is asked for.
    click(page, "btnPrintZReportInBuffer");
    // Into the buffer, the session still closes in the archive; only the paper is withheld.
    EXPECT_FALSE(EmuFN::SessionOpen(device()));
    EXPECT_EQ(EmuFN::Archive(device()).last().type, EmuFN::FindCloseSession);
    EXPECT_FALSE(paper().contains("СУТОЧНЫЙ ОТЧЕТ С ГАШЕНИЕМ"));
    click(page, "btnPrintZReportFromBuffer");
    EXPECT_EQ(paperFrom("СУТОЧНЫЙ ОТЧЕТ С ГАШЕНИЕМ", 2), (QStringList {"СУТОЧНЫЙ ОТЧЕТ С ГАШЕНИЕМ", "СМЕНА: 4"}));
    clearJournal();
    // Asking again after the buffered report was printed gives 106.
    click(page, "btnPrintZReportFromBuffer");
    EXPECT_EQ(calls(), "PrintZReportFromBuffer→106");
}

// Rebuilds the emulated world with the first device's model id set to 254, after the fixture's
// sale, and then opens a session. The memo shows the two key-state lines.
TEST_F(TReportsPageTest, OpeningASessionOnTheKeyUpdateModelShowsTheKeyState)
{
    TEmuWorldConfig config;
    config.devices[0].modelId = 254;
    ResetEmuWorld(std::move(config));
    click(page, "btnOpenSession");
    ASSERT_TRUE(EmuFN::SessionOpen(device()));
    EXPECT_EQ(memoLines(), (QStringList {"Состояние обновления ключей:", "Обновление не требуется"}));
}

// The report adds a document to the archive, and the four memo lines are checked against that
// newest document.
TEST_F(TReportsPageTest, SettlementStateReportShowsFourLines)
{
    click(page, "btnBuildCalculationStateReport");
    const TEmuFNDocument made = EmuFN::Archive(device()).last();
    ASSERT_EQ(made.type, EmuFN::FindCalculationReport);
    const QStringList lines = memoLines();
    ASSERT_EQ(lines.size(), 4);
    // The first two lines go through Line, so their layout follows Line. Only the two long-caption
    // lines are spelled out by hand.
    EXPECT_EQ(lines[0], Line("Номер ФД", QString::number(made.number)));
    EXPECT_EQ(lines[1], Line("Фискальный признак", QString::number(made.fiscalSign)));
    // A caption longer than the width is not padded.
    EXPECT_EQ(lines[2], " Кол-во неподтвержденных документов: " + QString::number(made.unconfirmedCount));
    // The date with the time to the second, as the program shows dates and times elsewhere.
    ASSERT_TRUE(made.firstUnconfirmed.isValid());
    // A time of exactly midnight is rejected, so the last line is compared against a value that
    // has a time part.
    ASSERT_NE(made.firstUnconfirmed.time(), QTime(0, 0));
    EXPECT_EQ(lines[3], " Дата первого неподтвержденного документа: " + DateOrTimeStr(made.firstUnconfirmed));
}
