// The legacy receipt page: receipts as a user makes them, checked on the register's paper,
// registers and fiscal documents, and what the page sends and shows.
#include "ReceiptsFixture.h"
#include "emulator/families/emuReceipts.h"
#include "pages/receipts/fmuExpayments2.h"
#include "pages/receipts/fmuReceipt.h"

using namespace EmuReceipts;

namespace {

// The extended payments dialog sits beside the page. A test can fill and confirm its sums before
// the page closes a receipt.
class TLegacyReceiptTest : public TReceiptsTest {
protected:
    TLegacyReceiptTest()
    {
        page.show();
        // The journal is cleared after the page is shown, so each test's journal holds only its
        // own calls.
        clearJournal();
    }
    // Fills one item's fields and presses the operation button. Comma and dot prices are both
    // passed as typed.
    void item(const char* button, const QString& name, const QString& price, const QString& quantity, int department)
    {
        setText(page, "edtName", name);
        setText(page, "edtPrice", price);
        setText(page, "edtQuantity", quantity);
        setSpin(page, "seDepartment", department);
        click(page, button);
    }
    // Only fills the cash and card sum fields. The closing button is pressed separately.
    void pay(const QString& cash, const QString& card = "0")
    {
        setText(page, "edtSumm1", cash);
        setText(page, "edtSumm2", card);
    }
    TfmExPayments2 exPayments;
    TfmReceipt page;
};

} // namespace

TEST_F(TLegacyReceiptTest, SaleWithDiscountPaidTwoWaysGivesChangeAndMovesTheRegisters)
{
    // The drawer is read first, because the test later checks only how much the receipt changed
    // it.
    const Currency drawer = cash(CashInDrawer);
    item("btnSale", "Булка", "100", "2", 1);
    item("btnSale", "Молоко", "55,5", "1", 2);
    // The discount reads its amount from the first sum field, so 20.50 is placed there before the
    // discount button.
    pay("20.50");
    click(page, "btnDiscount");
    click(page, "btnCheckSubTotal");
    // The subtotal is 2 × 100 + 55.50 − 20.50 = 235.
    EXPECT_EQ(text(page, "edtCheckSubTotal"), Driver()->AmountToStr(rub(235)));
    pay("200", "100");
    setText(page, "edtStringForPrint", "Спасибо");
    click(page, "btnCloseCheck");
    // Each Sale and the discount are preceded by a Connect, and the subtotal and close are not.
    EXPECT_EQ(calls(), "Connect→0; Sale→0; Connect→0; Sale→0; Connect→0; Discount→0; CheckSubTotal→0; CloseCheck→0");
    // 200 cash + 100 card = 300 paid against 235, so the change is 65.
    EXPECT_EQ(text(page, "edtChange"), Driver()->AmountToStr(rub(65)));

    const TEmuFNDocument made = EmuFN::Archive(device()).last();
    EXPECT_EQ(made.type, EmuFN::FindReceipt);
    EXPECT_EQ(made.operationType, 1);
    EXPECT_EQ(made.sum, rub(235));
    EXPECT_EQ(paperFrom("КАССОВЫЙ ЧЕК", 15),
        (QStringList {"КАССОВЫЙ ЧЕК", "ПРИХОД", "Булка", "100.00 x 2.000 = 200.00", "Молоко", "55.50 x 1.000 = 55.50",
            "СКИДКА: 20.50", "Спасибо", "ИТОГ: 235.00", "НАЛИЧНЫМИ: 200.00", "БЕЗНАЛИЧНЫМИ: 100.00", "СДАЧА: 65.00",
            "ФД: " + QString::number(made.number), "ФП: " + QString::number(made.fiscalSign)}));
    // Department 2's register is four past department 1's, so departments are four registers
    // apart.
    EXPECT_EQ(cash(CashDepartmentSession), rub(200));
    EXPECT_EQ(cash(CashDepartmentSession + 4), rub(55.5));
    EXPECT_EQ(cash(CashDiscountSession), rub(20.5));
    // The cash payment register holds 200 − 65 = 135. Card payments are four registers further on.
    EXPECT_EQ(cash(CashPaymentSession), rub(135));
    EXPECT_EQ(cash(CashPaymentSession + 4), rub(100));
    EXPECT_EQ(cash(CashTotalSession), rub(235));
    // The drawer grows by cash taken minus change: 200 − 65 = 135.
    EXPECT_EQ(cash(CashInDrawer), Currency::fromRaw(drawer.raw() + rub(135).raw()));
    EXPECT_EQ(operation(OpReceiptsSession), 1);
    EXPECT_FALSE(IsOpen(device()));
}

TEST_F(TLegacyReceiptTest, ASubtotalKeepsItsKopecksInAProgramThatReadNoStatus)
{
    // A fresh driver has read no status, yet the subtotal keeps its kopecks. It shows with the
    // locale's decimal point.
    FreeDriver(); // the program has just started: its driver has asked the register nothing
    item("btnSale", "Молоко", "55,5", "1", 2);
    click(page, "btnCheckSubTotal");
    EXPECT_EQ(text(page, "edtCheckSubTotal"), QStringLiteral("55") + QLocale().decimalPoint() + QStringLiteral("50"));
    EXPECT_EQ(calls(), "Connect→0; Sale→0; CheckSubTotal→0");
}

TEST_F(TLegacyReceiptTest, ReturnReceiptPaysCashOutAndRefusesTooLittle)
{
    const Currency drawer = cash(CashInDrawer);
    // The return is 40 × 1.5 = 60 in department 3.
    item("btnReturnSale", "Булка", "40", "1.5", 3);
    // An item of another type in the open return is refused.
    item("btnSale", "Булка", "1", "1", 1);
    EXPECT_TRUE(journal().endsWith("Sale→104")) << journal().toStdString();
    // 59.99 is short of 60, so the close is refused, no change is shown and the driver reports the
    // shortfall.
    pay("59.99");
    click(page, "btnCloseCheck");
    EXPECT_EQ(text(page, "edtChange"), "");
    EXPECT_EQ(Driver()->ResultCodeDescription(), "Сумма оплат меньше итога чека");
    pay("60");
    click(page, "btnCloseCheck");
    EXPECT_EQ(text(page, "edtChange"), Driver()->AmountToStr(Currency()));
    EXPECT_EQ(EmuFN::Archive(device()).last().operationType, 2);
    // Department 3 starts at 2 × 4 past department 1. The return amount sits at offset 2 within
    // it.
    EXPECT_EQ(cash(CashDepartmentSession + 2 * 4 + 2), rub(60));
    // A return pays cash out, so the drawer falls by 60.
    EXPECT_EQ(cash(CashInDrawer), Currency::fromRaw(drawer.raw() - rub(60).raw()));
    EXPECT_TRUE(paper().contains("ВОЗВРАТ ПРИХОДА"));
}

TEST_F(TLegacyReceiptTest, StornoTakesBackPartOfTheReceiptButNeverMoreThanItHolds)
{
    item("btnSale", "Булка", "100", "2", 1);
    // Taking back 1 of 2 leaves 1. Taking back 2 more exceeds what the receipt holds and is
    // refused with 109, so the total stays 100.
    item("btnStorno", "Булка", "100", "1", 1);
    item("btnStorno", "Булка", "100", "2", 1);
    EXPECT_TRUE(journal().endsWith("Storno→109")) << journal().toStdString();
    EXPECT_EQ(Total(device()), rub(100));
    pay("100");
    click(page, "btnCloseCheckKPK");
    EXPECT_EQ(EmuFN::Archive(device()).last().sum, rub(100));
    EXPECT_EQ(paperFrom("СТОРНО", 3), (QStringList {"СТОРНО", "Булка", "100.00 x 1.000 = -100.00"}));
    // The KPK close fills the KPK field and prints the same value on the receipt.
    EXPECT_FALSE(text(page, "edtKPKStr").isEmpty());
    EXPECT_TRUE(paper().contains("КПК: " + text(page, "edtKPKStr")));
    // Without an open receipt storno, discount and cancel are refused.
    for (const char* button : {"btnStorno", "btnDiscount", "btnCancelCheck"}) {
        clearJournal();
        click(page, button);
        EXPECT_TRUE(calls().contains("→104")) << button << calls().toStdString();
    }
}

TEST_F(TLegacyReceiptTest, OpeningExciseAndCancelSendTheListCodes)
{
    // Combo index 2 is sent as CheckType=2.
    choose(page, "cbCheckType", 2); // Возврат продажи
    click(page, "btnOpenCheck");
    EXPECT_EQ(journal(), "CheckType=2; OpenCheck→0");
    // The combo index is not the sent code: index 6 goes out as OperationType=18.
    choose(page, "cbOperationType", 6); // Сторно возврата продажи
    setText(page, "edtBarcode", "4600000000000");
    clearJournal();
    click(page, "btnExciseOperation");
    EXPECT_TRUE(journal().contains("OperationType=18; ExciseCode=1; Department=1; Price=100;"))
        << journal().toStdString();
    // There is nothing excisable to take back in this receipt, so the storno is refused with 109.
    EXPECT_TRUE(journal().endsWith("ExcisableOperation→109")) << journal().toStdString(); // nothing to take back
    choose(page, "cbOperationType", 2);
    click(page, "btnExciseOperation");
    EXPECT_TRUE(paper().contains("АКЦИЗ 1: 4600000000000"));
    clearJournal();
    click(page, "btnCancelCheck");
    // After the cancel the page also sends OperationBlockFirstString=0.
    EXPECT_EQ(journal(), "CancelCheck→0; OperationBlockFirstString=0");
    EXPECT_TRUE(paper().contains("ЧЕК АННУЛИРОВАН"));
    EXPECT_EQ(operation(OpCancelledSession + 2), 1);
}

TEST_F(TLegacyReceiptTest, ClosingFieldErrorsNameTheirField)
{
    item("btnSale", "Булка", "100", "1", 1);
    // "1,2,3" is no number. The page reports the field by its name before sending anything, and
    // the receipt stays open.
    setText(page, "edtSumm2", "1,2,3");
    click(page, "btnCloseCheckKPK");
    EXPECT_EQ(dialogs->messages(), QStringList {"Некорректное значение в поле\r\n\"Summ2\""});
    EXPECT_FALSE(calls().contains("Close"));
    EXPECT_TRUE(IsOpen(device()));
}

TEST_F(TLegacyReceiptTest, ExtendedCloseSendsTheDialogSumsOfTheLastOK)
{
    item("btnSale", "Булка", "100", "1", 1);
    // Only sums confirmed with UpdateObject are sent. Sum 16 goes out as 12.5, and the unconfirmed
    // sum 5 goes out as 0.
    exPayments.SummEdit(16)->setText("12,5");
    exPayments.UpdateObject();
    exPayments.SummEdit(5)->setText("7"); // edited but not confirmed
    // 87.5 cash and 12.5 in the other form cover the 100 exactly.
    pay("87.5");
    clearJournal();
    click(page, "btnCloseCheckEx");
    EXPECT_TRUE(journal().contains("Summ4=0; Summ5=0; Summ6=0;")) << journal().toStdString();
    EXPECT_TRUE(journal().contains("Summ16=12.5; Tax1=0;")) << journal().toStdString();
    EXPECT_TRUE(journal().endsWith("CloseCheckEx→0")) << journal().toStdString();
    EXPECT_TRUE(paper().contains("ИНАЯ ФОРМА ОПЛАТЫ: 12.50"));

    // The absolute discount and charge close.
    item("btnSale", "Булка", "100", "1", 1);
    setText(page, "edtDiscountValue", "10");
    setText(page, "edtChargeValue", "2.5");
    pay("92.5");
    // 100 − 10 discount + 2.5 charge = 92.5, paid exactly, so the change is zero.
    click(page, "btnCloseCheckBel");
    EXPECT_EQ(text(page, "edtChange"), Driver()->AmountToStr(Currency()));
    EXPECT_EQ(EmuFN::Archive(device()).last().sum, rub(92.5));
}

TEST_F(TLegacyReceiptTest, StornoButtonsAreRelabelledByModelParameter31)
{
    TEmuWorldConfig config;
    // Model parameter 31 set to 3 relabels the storno and cancel buttons. The labels are read when
    // the page updates after a connect.
    config.devices[0].modelParams[31] = 3;
    ResetEmuWorld(std::move(config));
    Driver()->Connect();
    page.UpdatePage();
    EXPECT_EQ(control<QPushButton>(page, "btnStorno")->text(), "Коррекция");
    EXPECT_EQ(control<QPushButton>(page, "btnCancelCheck")->text(), "Отменить чек");
    // With the default world reset, the same update gives back the standard labels.
    ResetEmuWorld();
    Driver()->Connect();
    page.UpdatePage();
    EXPECT_EQ(control<QPushButton>(page, "btnStorno")->text(), "Сторно");
    EXPECT_EQ(control<QPushButton>(page, "btnStornoDiscount")->text(), "Сторно скидки");
}
