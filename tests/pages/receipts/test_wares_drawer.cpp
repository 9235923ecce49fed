/*
 * Drives the wares page and the cash-drawer page against the emulated register. It checks that a
 * ware is read and written by code without losing kopecks, that the ware's money registers follow
 * a receipt sold by ware code, and that unknown codes or a bad price change nothing. The fixture
 * shows one TfmWares page and gives fill and taxes, which write and read the same fields in the
 * same order. Money turns a dotted amount into the text the page shows in the current locale.
 */
#include "PeripheralPagesFixture.h"
#include "emulator/EmuErrors.h"
#include "emulator/families/emuGoods.h"
#include "pages/receipts/fmuCashDrawer.h"
#include "pages/receipts/fmuReceipt.h"
#include "pages/receipts/fmuWares.h"

#include <QCheckBox>
#include <QLocale>
#include <QSpinBox>

namespace {

class TWaresPageTest : public TPeripheralPagesTest {
protected:
    TWaresPageTest() { page.show(); }

    // Writes the code, price, department and printing text, then sets the four tax combos
    // cbTax1..cbTax4 from taxes[0..3].
    void fill(const QString& code, const QString& price, const QString& department, const QString& name,
        std::array<int, 4> taxes)
    {
        setText(page, "edtWareCode", code);
        setText(page, "edtPrice", price);
        setText(page, "edtDepartment", department);
        setText(page, "edtStringForPrinting", name);
        // Combo names count from 1, so i = 0 addresses "cbTax1".
        for (int i = 0; i < 4; ++i)
            control<QComboBox>(page, QStringLiteral("cbTax%1").arg(i + 1).toLatin1().constData())
                ->setCurrentIndex(taxes[size_t(i)]);
    }
    // Reads the four tax indexes in the order fill sets them, so the result compares directly with
    // a fill argument.
    std::array<int, 4> taxes()
    {
        std::array<int, 4> result {};
        for (int i = 0; i < 4; ++i)
            result[size_t(i)]
                = control<QComboBox>(page, QStringLiteral("cbTax%1").arg(i + 1).toLatin1().constData())->currentIndex();
        return result;
    }

    TfmWares page;
};

// Replaces every '.' with the locale's decimal point, so "12.34" becomes "12,34" under a comma
// locale and still matches the page's text.
QString Money(const char* amount)
{
    return QString::fromLatin1(amount).replace(QLatin1Char('.'), QLocale().decimalPoint());
}

} // namespace

TEST_F(TWaresPageTest, AWareReadAndWrittenBackKeepsItsKopecks)
{
    TEmuWare ware;
    ware.name = QStringLiteral("Сырок");
    // The raw amount 123400 is shown as 12.34, so this test checks that the page restores exactly
    // 123400 after a read and a write.
    ware.price = Currency::fromRaw(123400);
    ware.department = 2;
    EmuGoods::SetWare(device(), 8, ware);
    setText(page, "edtWareCode", QStringLiteral("8"));
    click(page, "btnReadWare");
    EXPECT_EQ(text(page, "edtPrice"), Money("12.34"));
    click(page, "btnUpdateWare");
    ASSERT_EQ(Driver()->ResultCode(), 0);
    EXPECT_EQ(EmuGoods::Ware(device(), 8)->price, Currency::fromRaw(123400));
    // The journal holds exactly these two calls, with no status request before or between them.
    EXPECT_EQ(calls(), "ReadWare→0; UpdateWare→0") << "no status was asked for";
}

TEST_F(TWaresPageTest, UpdatedWareReadsBackAndItsRegistersAreListed)
{
    fill(QStringLiteral("17"), Money("1234.5"), QStringLiteral("3"), QStringLiteral("Хлеб ржаной"), {2, 0, 0, 4});
    click(page, "btnUpdateWare");
    ASSERT_EQ(Driver()->ResultCode(), 0);

    // Clears the fields first, so every value checked after the read must come from the register.
    fill(QStringLiteral("17"), QStringLiteral("0"), QStringLiteral("0"), QString(), {0, 0, 0, 0});
    click(page, "btnReadWare");
    // The price "1234.5" that was entered reads back with two decimals.
    EXPECT_EQ(text(page, "edtPrice"), Money("1234.50"));
    EXPECT_EQ(text(page, "edtDepartment"), QStringLiteral("3"));
    EXPECT_EQ(text(page, "edtStringForPrinting"), QStringLiteral("Хлеб ржаной"));
    EXPECT_EQ(taxes(), (std::array {2, 0, 0, 4}));

    // Two sales and a buy return of the ware in the open receipt (as a receipt by ware code makes them).
    ASSERT_EQ(EmuGoods::Sell(device(), 17, EmuGoods::Sale, Currency::fromRaw(12345000)), 0);
    // The sales register adds the raw amounts 12345000 + 100 = 12345100, which shows as 1234.51.
    // The buy return of 10000 shows as 1.00.
    ASSERT_EQ(EmuGoods::Sell(device(), 17, EmuGoods::Sale, Currency::fromRaw(100)), 0);
    ASSERT_EQ(EmuGoods::Sell(device(), 17, EmuGoods::BuyReturn, Currency::fromRaw(10000)), 0);
    // The receipt is still open, so only the receipt registers move and all four shift registers
    // stay at 0.00.
    click(page, "btnGetWareBaseCashRegs");
    EXPECT_EQ(memo(page, "memOut"),
        (QStringList {
            QStringLiteral("Запрос денежных регистров по коду товара: 17"),
            QString(),
            QStringLiteral("Регистр продаж по данному товару в чеке: ") + Money("1234.51"),
            QStringLiteral("Регистр покупок по данному товару в чеке: ") + Money("0.00"),
            QStringLiteral("Регистр возврата продаж по данному товару в чеке: ") + Money("0.00"),
            QStringLiteral("Регистр возврата покупок по данному товару в чеке: ") + Money("1.00"),
            QStringLiteral("Регистр продаж по данному товару за смену: ") + Money("0.00"),
            QStringLiteral("Регистр покупок по данному товару за смену: ") + Money("0.00"),
            QStringLiteral("Регистр возврата продаж по данному товару за смену: ") + Money("0.00"),
            QStringLiteral("Регистр возврата покупок по данному товару за смену: ") + Money("0.00"),
        }));

    click(page, "btnDeleteWare");
    EXPECT_FALSE(EmuGoods::Ware(device(), 17).has_value());
}

TEST_F(TWaresPageTest, ASaleByWareCodeMovesTheWaresRegistersThroughTheReceipt)
{
    fill(QStringLiteral("17"), Money("10"), QStringLiteral("1"), QStringLiteral("Хлеб"), {0, 0, 0, 0});
    click(page, "btnUpdateWare");
    ASSERT_EQ(Driver()->ResultCode(), 0);

    TfmReceipt receipt;
    receipt.show();
    // Price 12.5 × quantity 2 puts 25.00 in the ware's receipt sales register.
    setText(receipt, "edtPrice", Money("12.5"));
    setText(receipt, "edtQuantity", QStringLiteral("2"));
    // Code 99 was never stored, so the first sale fails and adds nothing.
    setText(receipt, "edtWareCode", QStringLiteral("99"));
    control<QCheckBox>(receipt, "cbUseWareCode")->setChecked(true);
    click(receipt, "btnSaleEx");
    EXPECT_EQ(Driver()->ResultCode(), EmuCode::NoSuchItem) << "an unknown ware adds nothing";
    setText(receipt, "edtWareCode", QStringLiteral("17"));
    click(receipt, "btnSaleEx");
    ASSERT_EQ(Driver()->ResultCode(), 0);

    click(page, "btnGetWareBaseCashRegs");
    EXPECT_EQ(
        memo(page, "memOut").value(2), QStringLiteral("Регистр продаж по данному товару в чеке: ") + Money("25.00"));
    setText(receipt, "edtSumm1", Money("25"));
    click(receipt, "btnCloseCheck");
    ASSERT_EQ(Driver()->ResultCode(), 0);
    click(page, "btnGetWareBaseCashRegs");
    EXPECT_EQ(
        memo(page, "memOut").value(2), QStringLiteral("Регистр продаж по данному товару в чеке: ") + Money("0.00"));
    EXPECT_EQ(
        memo(page, "memOut").value(6), QStringLiteral("Регистр продаж по данному товару за смену: ") + Money("25.00"));
}

TEST_F(TWaresPageTest, UnknownCodesLeaveFieldsAndMemoAndBadPriceSendsNothing)
{
    click(page, "btnGetWareBaseCashRegs");
    fill(QStringLiteral("99"), Money("5.5"), QStringLiteral("2"), QStringLiteral("Прежний"), {1, 1, 0, 0});
    // Reading unknown code 99 fails, and the fields keep what fill wrote.
    click(page, "btnReadWare");
    EXPECT_EQ(Driver()->ResultCode(), EmuCode::NoSuchItem);
    EXPECT_EQ(text(page, "edtPrice"), Money("5.5"));
    EXPECT_EQ(text(page, "edtStringForPrinting"), QStringLiteral("Прежний"));
    EXPECT_EQ(taxes(), (std::array {1, 1, 0, 0}));
    // A register query for the unknown code leaves the memo empty.
    click(page, "btnGetWareBaseCashRegs");
    EXPECT_TRUE(memo(page, "memOut").isEmpty());

    // Clears the journal so the check below sees only calls made by the bad-price click.
    clearJournal();
    // "12,3,4" is not a number in any locale. The page reports it, sends no UpdateWare, and leaves
    // the button enabled.
    setText(page, "edtPrice", QStringLiteral("12,3,4"));
    click(page, "btnUpdateWare");
    EXPECT_EQ(dialogs->messages(), QStringList {QStringLiteral("\"12,3,4\" не является вещественным числом")});
    EXPECT_FALSE(calls().contains(QLatin1String("UpdateWare")));
    EXPECT_TRUE(control<QPushButton>(page, "btnUpdateWare")->isEnabled());
}

TEST_F(TPeripheralPagesTest, DrawerPageOpensTheChosenDrawer)
{
    TfmCashDrawer page;
    page.show();
    control<QSpinBox>(page, "seDrawer")->setValue(1);
    click(page, "btnOpenDrawer");
    // The spin box value reaches the driver as DrawerNumber before OpenDrawer, and the later
    // status read reports the drawer open.
    EXPECT_EQ(EmuWorld().journal().text(), QStringLiteral("DrawerNumber=1; OpenDrawer→0"));
    ASSERT_EQ(Driver()->GetECRStatus(), 0);
    EXPECT_TRUE(Driver()->IsDrawerOpen());
}
