// The receipt operations page: what each button sends, in order, and what it shows.
#include "ReceiptPageFixture.h"
#include "common/text/ValueTexts.h"
#include "emulator/families/emuPaper.h"
#include "emulator/families/emuRegisters.h"
#include "pages/fiscal/fmuFNData.h"

#include <QTest>

namespace {

// Expected journal of an item sent from the page's untouched fields. %1 is the CheckType, which is
// the receipt type list's index plus one, so arg(1) gives the item for the first type.
const char* const ItemDefaults
    = "TaxValueEnabled=False; Summ1Enabled=False; CheckType=%1; TaxValue=0; Tax1=1; Summ1=0; PaymentTypeSign=1; "
      "PaymentItemSign=1; ProductAssignedStatus=0; Department=0; Price=100; Quantity=1; StringForPrinting=Товар; "
      "MeasureUnit=0; DivisionalQuantity=False; Numerator=1; Denominator=1; FNOperation→0";

} // namespace

// Each of the four receipt types is tried with every opening button and then the item button. A
// cancel follows each press, so the next press finds no receipt open.
TEST_F(TReceiptPagesTest, OpeningAndItemsMapTheReceiptTypeDifferently)
{
    // Opening takes the legacy type; an item takes the list position + 1.
    const struct {
        int index;
        int openType;
    } cases[] = {{0, 0}, {1, 2}, {2, 1}, {3, 3}};
    for (const auto& c : cases) {
        choose(*op, "cbCheckType", c.index);
        for (const char* button :
            {"btnOpenCheck", "btnOpenCheckNDS20", "btnFNOpenCorrectionReceipt", "btnFNOpenCorrectionReceiptNDS20"}) {
            // Cleared for each button, so startsWith and endsWith look only at this press's
            // writes.
            clearJournal();
            click(*op, button);
            EXPECT_TRUE(journal().startsWith(QStringLiteral("CheckType=%1; ").arg(c.openType)))
                << journal().toStdString();
            EXPECT_TRUE(journal().endsWith("→0")) << journal().toStdString();
            // Without the cancel, the next opening button would meet the receipt left open by this
            // one.
            cancelReceipt();
        }
        // The item opens a receipt of its own type; the register shows it as the legacy type.
        click(*op, "btnFNOperation");
        // For index 2 the item sends CheckType=3, yet the register reports mode status 1, the
        // opening type for that index.
        EXPECT_EQ(journal(), QString::fromUtf8(ItemDefaults).arg(c.index + 1));
        ASSERT_EQ(Driver()->GetECRStatus(), 0);
        EXPECT_EQ(Driver()->ECRMode(), 8);
        EXPECT_EQ(Driver()->ECRModeStatus(), c.openType);
        cancelReceipt();
    }
    EXPECT_EQ(dialogs->messages(), QStringList());
}

// Each list sends a code derived from its position, but not always the index itself. The status
// list is enabled only for some payment item signs.
TEST_F(TReceiptPagesTest, ItemSendsTheChosenAttributesAndStatusOnlyForMarkedGoods)
{
    setText(*op, "edtName", "Молоко");
    // The comma in "12,5" arrives as Price=12.5, and the quantity "2.5" is sent as typed.
    setText(*op, "edtPrice", "12,5");
    setText(*op, "edtQuantity", "2.5");
    tick(*op, "chkSumm1EnabledPosition");
    setText(*op, "edtSumm1Position", "31.25");
    tick(*op, "chbTaxValue");
    setText(*op, "edtTaxValue", "5.21");
    // Traced against the expected journal: payment type index 3 gives 4 and tax index 9 gives 10
    // (index plus one). Department 16 stays 16, unit index 23 gives 255, item sign index 27 gives
    // 30 and status index 7 gives 255.
    choose(*op, "cbPaymentTypeSign", 3);
    choose(*op, "cbTax1", 9);
    choose(*op, "cbDepartment", 16);
    choose(*op, "cbMeasureUnit", 23); // 255. Иное
    choose(*op, "cbPaymentItemSign", 27); // 30. АТНМ
    auto* status = control<QComboBox>(*op, "cbProductAssignedStatus");
    // With item sign 30 chosen, the status list is enabled.
    EXPECT_TRUE(status->isEnabled());
    choose(*op, "cbProductAssignedStatus", 7); // 255
    click(*op, "btnFNOperation");
    EXPECT_EQ(journal(),
        "TaxValueEnabled=True; Summ1Enabled=True; CheckType=1; TaxValue=5.21; Tax1=10; Summ1=31.25; "
        "PaymentTypeSign=4; PaymentItemSign=30; ProductAssignedStatus=255; Department=16; Price=12.5; "
        "Quantity=2.5; StringForPrinting=Молоко; MeasureUnit=255; DivisionalQuantity=False; Numerator=1; "
        "Denominator=1; FNOperation→0");

    // A sign of 1 to 27 disables the list, and 0 is sent whatever it shows.
    choose(*op, "cbPaymentItemSign", 26); // 27. Выдача ДС
    EXPECT_FALSE(status->isEnabled());
    EXPECT_EQ(status->currentIndex(), 7);
    clearJournal();
    click(*op, "btnFNOperation");
    // Index 26 is sent as 27, following the list's index-plus-one numbering for these signs.
    EXPECT_TRUE(journal().contains("PaymentItemSign=27; ProductAssignedStatus=0;")) << journal().toStdString();
}

// Ticking the fraction box swaps which edits are enabled, but Quantity stays in the journal.
TEST_F(TReceiptPagesTest, DivisionalQuantityStillSendsTheQuantity)
{
    auto* box = control<QCheckBox>(*op, "chkDivisionalQuantity");
    box->click();
    EXPECT_FALSE(control<QLineEdit>(*op, "edtQuantity")->isEnabled());
    EXPECT_TRUE(control<QLineEdit>(*op, "edtNumerator")->isEnabled());
    EXPECT_TRUE(control<QLineEdit>(*op, "edtDenominator")->isEnabled());
    // The value goes into the disabled quantity edit, and the journal below still shows Quantity=3
    // next to the fraction 1/4.
    setText(*op, "edtQuantity", "3");
    // Typed points are dropped: the fraction's parts are whole numbers.
    for (const char* name : {"edtNumerator", "edtDenominator"}) {
        auto* edit = control<QLineEdit>(*op, name);
        edit->clear();
        // keyClicks goes through the edit's key input, so the point is dropped as it is typed and
        // "1.5" becomes "15".
        QTest::keyClicks(edit, "1.5");
        EXPECT_EQ(edit->text(), "15") << name;
    }
    setText(*op, "edtNumerator", "1");
    setText(*op, "edtDenominator", "4");
    click(*op, "btnFNOperation");
    EXPECT_TRUE(journal().contains("Quantity=3; StringForPrinting=Товар; MeasureUnit=0; DivisionalQuantity=True; "
                                   "Numerator=1; Denominator=4; FNOperation→0"))
        << journal().toStdString();

    // A second click unticks the box and brings back the first enabled state.
    box->click();
    EXPECT_TRUE(control<QLineEdit>(*op, "edtQuantity")->isEnabled());
    EXPECT_FALSE(control<QLineEdit>(*op, "edtNumerator")->isEnabled());
}

// Each bad value stops the item partway. The properties are written in a fixed order, so the last
// write shows where reading stopped.
TEST_F(TReceiptPagesTest, WrongItemInputStopsBeforeTheOperation)
{
    // lastWrite traces that order: CheckType comes before TaxValue, Department before Price, and
    // Price before Quantity.
    const struct {
        const char* edit;
        QString value;
        QString message;
        const char* lastWrite; // the last property written before the failure
    } cases[] = {
        {"edtTaxValue", "abc", "Некорректное значение в поле\r\n\"TaxValue\"", "CheckType=1"},
        {"edtPrice", "1,2,3", "Некорректное значение в поле\r\n\"Price\"", "Department=0"},
        {"edtQuantity", "два", "\"два\" не является вещественным числом", "Price=100"},
    };
    for (const auto& c : cases) {
        const QString saved = text(*op, c.edit);
        setText(*op, c.edit, c.value);
        clearJournal();
        dialogs->clear();
        click(*op, "btnFNOperation");
        // TaxValue and Price fail with the message naming the field, while Quantity fails with a
        // message quoting the typed text as not a real number.
        EXPECT_EQ(dialogs->messages(), QStringList {c.message}) << c.edit;
        EXPECT_TRUE(journal().endsWith(QString::fromUtf8(c.lastWrite))) << journal().toStdString();
        EXPECT_FALSE(journal().contains("FNOperation")) << c.edit;
        // The button stays enabled after the failure, so the page can be used again.
        EXPECT_TRUE(control<QPushButton>(*op, "btnFNOperation")->isEnabled());
        // Putting the value back keeps each case's failure to its own field.
        setText(*op, c.edit, saved);
    }
}

// Close writes the sixteen sums, the ten tax values, the flag, the rounding, the tax system code
// and the text before the call. The change and document lines appear only when the call returns 0.
TEST_F(TReceiptPagesTest, CloseSendsAllSumsAndShowsTheResultOnlyOnSuccess)
{
    setText(*op, "edtSumm1", "1000");
    setText(*op, "edtSumm2", "0.5");
    setText(*op, "edtSumm14", "14");
    setText(*op, "edtSumm15", "15");
    setText(*op, "edtSumm16", "16");
    // Field n gets n.01, giving TaxValue1=1.01 through TaxValue10=10.01 in the journal.
    for (int n = 1; n <= 10; ++n)
        setText(*op, QStringLiteral("edtTaxValue%1").arg(n).toLatin1().constData(), QString::number(n) + ".01");
    tick(*op, "chkAddTaxes");
    setText(*op, "edtRoundingSumm", "37");
    choose(*op, "cbTaxSystem", 4); // ПСН
    setText(*op, "edtStringForPrint", "Спасибо");
    // The register is registered with the patent system too, and a receipt of 100 is open.
    EmuFN::SetRegisteredTaxSystems(device(), EmuFN::LastRegistration(device())->registration.taxType | 32);
    openReceiptWithItem();
    // Dialog sums reach the driver at the next close, not before.
    exPayments.SummEdit(3)->setText("3");
    exPayments.SummEdit(13)->setText("13,13");
    // Sums 3 and 13 come only from the payments dialog, and they show up as Summ3=3 and
    // Summ13=13.13 among the page's own sums.
    exPayments.UpdateObject();

    click(*op, "btnFNCloseCheckEx");
    EXPECT_EQ(journal(),
        "Summ1=1000; Summ2=0.5; Summ3=3; Summ4=0; Summ5=0; Summ6=0; Summ7=0; Summ8=0; Summ9=0; Summ10=0; "
        "Summ11=0; Summ12=0; Summ13=13.13; Summ14=14; Summ15=15; Summ16=16; TaxValue1=1.01; TaxValue2=2.01; "
        "TaxValue3=3.01; TaxValue4=4.01; TaxValue5=5.01; TaxValue6=6.01; TaxValue7=7.01; TaxValue8=8.01; "
        "TaxValue9=9.01; TaxValue10=10.01; AddTaxesEnabled=True; RoundingSumm=37; TaxType=32; "
        "StringForPrinting=Спасибо; FNCloseCheckEx→0");
    // Total 100 less 37 kopecks of rounding; 61.63 paid otherwise, the rest of the cash comes back.
    const TEmuFNDocument made = EmuFN::Archive(device()).last();
    EXPECT_EQ(made.type, EmuFN::FindReceipt);
    // Raw currency counts ten-thousandths. 100.00 less 0.37 is 99.63, raw 996300. The non-cash
    // sums 0.5+3+13.13+14+15+16 make 61.63, raw 616300.
    EXPECT_EQ(made.sum, Currency::fromRaw(996300));
    EXPECT_EQ(made.electronic, Currency::fromRaw(616300));
    EXPECT_EQ(made.taxSystem, 32);
    // Change traced: 99.63 minus 61.63 leaves 38.00 due in cash, and 1000 less 38 is 962.00, raw
    // 9620000. The other two lines carry the archived document's number and fiscal sign.
    EXPECT_EQ(memResult(*op),
        (QStringList {"Сдача: " + Driver()->AmountToStr(Currency::fromRaw(9620000)),
            "№ ФД : " + QString::number(made.number), "ФП   : " + QString::number(made.fiscalSign)}));
    EXPECT_FALSE(EmuReceipts::IsOpen(device()));

    // A second close finds no receipt open.
    click(*op, "btnFNCloseCheckEx");
    // The register answers 104, and the memo is emptied rather than left with the previous close's
    // lines.
    EXPECT_TRUE(journal().endsWith("FNCloseCheckEx→104")) << journal().toStdString();
    EXPECT_EQ(memResult(*op), QStringList());
    // A scripted error 2 also empties the memo and shows no dialog, so driver errors do not become
    // messages here.
    script(TFendrixMember::FNCloseCheckEx, 2);
    click(*op, "btnFNCloseCheckEx");
    EXPECT_EQ(memResult(*op), QStringList());
    EXPECT_EQ(dialogs->messages(), QStringList());

    // The rounding must be a whole number, so "1.5" is refused before the close call is made.
    setText(*op, "edtRoundingSumm", "1.5");
    clearJournal();
    click(*op, "btnFNCloseCheckEx");
    EXPECT_EQ(dialogs->messages(), QStringList {"\"1.5\" не является целым числом"});
    EXPECT_FALSE(journal().contains("FNCloseCheckEx"));
}

// Each button's journal is checked alone. Several run with no receipt open and get 104.
TEST_F(TReceiptPagesTest, SmallButtonsSendTheirCalls)
{
    setText(*op, "edtSumm1", "250");
    setText(*op, "edtSumm1Position", "7"); // not used by cash in and out
    const struct {
        const char* button;
        const char* journal;
    } cases[] = {
        {"btnCashIncome", "Summ1=250; CashIncome→0"},
        {"btnCashOutcome", "Summ1=250; CashOutcome→0"},
        {"btnContinuePrint", "ContinuePrint→0"},
        {"btnRepeatDocument", "RepeatDocument→0"}, // the cash-out slip
        {"btnCancelCheck", "SysAdminCancelCheck→104; OperationBlockFirstString=0"}, // no receipt open
        {"btnFNGetClearableSumm", "FNGetNonClearableSumm→0"},
        {"btnSubtotal", "CheckSubTotal→104"},
    };
    for (const auto& c : cases) {
        clearJournal();
        click(*op, c.button);
        EXPECT_EQ(journal(), QString::fromUtf8(c.journal)) << c.button;
    }
    // RepeatDocument reprinted the cash-out slip, so the paper holds its payout text with the
    // 250.00 sum.
    EXPECT_TRUE(EmuPaper::Text(device()).contains("ВЫПЛАТА\nСУММА: 250.00")) << EmuPaper::Text(device()).toStdString();
    openReceiptWithItem();
    click(*op, "btnSubtotal");
    // The receipt opened with an item totals 100.00, raw 1000000.
    EXPECT_EQ(memResult(*op), QStringList {"Подытог чека: " + Driver()->AmountToStr(Currency::fromRaw(1000000))});

    // The storage's totals by receipt type, each held in its first sum.
    const Currency totals[]
        = {Currency::fromRaw(12345000), Currency::fromRaw(5), Currency::fromRaw(-20000), Currency()};
    for (int type = 1; type <= 4; ++type)
        EmuRegisters::SetNonClearable(device(), type, 1, totals[type - 1]);
    click(*op, "btnFNGetClearableSumm");
    EXPECT_EQ(memResult(*op), (QStringList {"Сумма 1: 1234.5", "Сумма 2: 0.0005", "Сумма 3: -2", "Сумма 4: 0"}));

    // A refused subtotal empties the memo instead of keeping the 100.00 line.
    script(TFendrixMember::CheckSubTotal, 2);
    click(*op, "btnSubtotal");
    EXPECT_EQ(memResult(*op), QStringList());

    setText(*op, "edtSumm1", "x");
    dialogs->clear();
    clearJournal();
    click(*op, "btnCashIncome");
    EXPECT_EQ(dialogs->messages(), QStringList {"Некорректное значение в поле\r\n\"Summ1\""});
    // calls() is empty, so no driver call was made after the failed read.
    EXPECT_EQ(calls(), QString());
}

// The item goes first, then the agent sign as an integer tag. Each group is then begun as a
// structured tag, filled part by part and sent.
TEST_F(TReceiptPagesTest, ItemWithAgentSendsTheAgentPageTagsInOrder)
{
    // Boxes 1 and 6 give TagValueInt=66, which is 2 plus 64, so box N sets bit N.
    tick(*agent, "chkAgent1");
    tick(*agent, "chkAgent6");
    for (const char* box : {"chkUse1044", "chkUse1073", "chkUse1074", "chkUse1026", "chkUse1005", "chkUse1016",
             "chkUse1225", "chkUse1226"})
        tick(*agent, box, false);
    // Entries are split at commas and spaces. The two phones become two 1075 parts, and "+7 999"
    // becomes "+7" and "999".
    setText(*agent, "edt1075", "+79990001122, 84950001122");
    setText(*agent, "edt1171", "+7 999");
    // The INN appears nowhere in the expected journal.
    setText(*agent, "edtSupplierINN", "7700000000");
    // The item-level tags are sent whatever the agent page's level choice.
    control<QRadioButton>(*agent, "rbTagsDocument")->click();

    click(*op, "btnFNOperationAgent");
    const QString item = QString::fromUtf8(ItemDefaults).arg(1);
    EXPECT_EQ(journal(),
        item
            + "; TagNumber=1222; TagType=0; TagValueInt=66; FNSendTagOperation→0; "
              "TagNumber=1223; FNBeginSTLVTag→0; "
              "TagNumber=1075; TagType=7; TagValueStr=+79990001122; FNAddTag→0; "
              "TagNumber=1075; TagType=7; TagValueStr=84950001122; FNAddTag→0; FNSendSTLVTagOperation→0; "
              "TagNumber=1224; FNBeginSTLVTag→0; "
              "TagNumber=1171; TagType=7; TagValueStr=+7; FNAddTag→0; "
              "TagNumber=1171; TagType=7; TagValueStr=999; FNAddTag→0; FNSendSTLVTagOperation→0");
    EXPECT_EQ(dialogs->messages(), QStringList());

    // A refused item sends no tags; a refused tag ends the rest silently.
    script(TFendrixMember::FNOperation, 2);
    clearJournal();
    click(*op, "btnFNOperationAgent");
    EXPECT_TRUE(journal().endsWith("FNOperation→2")) << journal().toStdString();
    // Refusing the begin of 1223 leaves 1224 unsent as well.
    script(TFendrixMember::FNBeginSTLVTag, 2);
    clearJournal();
    click(*op, "btnFNOperationAgent");
    EXPECT_TRUE(journal().endsWith("TagNumber=1223; FNBeginSTLVTag→2")) << journal().toStdString();
    EXPECT_EQ(dialogs->messages(), QStringList());
}

// Without the agent page the item still goes out, and the missing page is reported only after
// FNOperation.
TEST_F(TReceiptPagesTest, ItemWithAgentWithoutAgentPageFailsAfterTheItem)
{
    // Once the page is out of pages, the test deletes it at the end.
    pages.RemoveItem(agent);
    click(*op, "btnFNOperationAgent");
    EXPECT_TRUE(journal().endsWith("FNOperation→0")) << journal().toStdString();
    EXPECT_EQ(dialogs->messages(), QStringList {"Cannot find Agent page"});
    EXPECT_TRUE(control<QPushButton>(*op, "btnFNOperationAgent")->isEnabled());
    delete agent;
}

// The receipt is built through the pages, then found again by its number on two other pages.
TEST_F(TReceiptPagesTest, ReceiptWithTagsAndAgentDataIsFoundAgainAndDecoded)
{
    // An item with the agent's sign and phones, a document-level agent sign, a cash close.
    tick(*agent, "chkAgent1");
    for (const char* box : {"chkUse1044", "chkUse1073", "chkUse1074", "chkUse1026", "chkUse1005", "chkUse1016",
             "chkUse1171", "chkUse1225", "chkUse1226"})
        tick(*agent, box, false);
    setText(*agent, "edt1075", "+79990001122, 84950001122");
    setText(*op, "edtName", "Молоко");
    // 64.90 × 2 = 129.80, the total, cash sum and item cost expected below. A cash payment of 200
    // gives change 70.20.
    setText(*op, "edtPrice", "64.90");
    setText(*op, "edtQuantity", "2");
    click(*op, "btnFNOperationAgent");
    control<QRadioButton>(*agent, "rbTagsDocument")->click();
    // With the document level chosen, the agent sign 2 is sent for the whole receipt and shows as
    // [1057].
    click(*agent, "btnFNSendAgentSign");
    setText(*op, "edtSumm1", "200");
    for (int n = 3; n <= 13; ++n) // no sums kept from an earlier run of the dialog
        exPayments.SummEdit(n)->setText("0");
    exPayments.UpdateObject();
    click(*op, "btnFNCloseCheckEx");
    const QStringList result = memResult(*op);
    ASSERT_EQ(result.size(), 3) << journal().toStdString();
    EXPECT_EQ(result[0], "Сдача: " + Driver()->AmountToStr(Currency::fromDouble(70.2)));
    // The document number is the text after ": " in the second line, "№ ФД : N".
    const QString number = result[1].mid(result[1].indexOf(':') + 2);

    // The fiscal storage documents page finds it by number and shows it with its tags.
    TfmFNData data;
    data.show();
    setText(data, "edtDocumentNumber", number);
    tick(data, "chbShowTag");
    // With tags shown, each line names its tag number, and the two-space indent marks the tags
    // nested in the item.
    click(data, "btnReadTLVDoc");
    const QStringList lines = control<QPlainTextEdit>(data, "Memo")->toPlainText().split('\n');
    for (const QString& line : {QStringLiteral("[1040] ФД: ") + number, QStringLiteral("[1054] ПРИЗН. РАСЧ.: 1"),
             QStringLiteral("[1020] ИТОГ: 129.80"), QStringLiteral("[1031] НАЛИЧНЫМИ: 129.80"),
             QStringLiteral("[1059] ПРЕДМЕТ РАСЧЕТА: Молоко"), QStringLiteral("  [1043] СТОИМОСТЬ: 129.80"),
             QStringLiteral("  [1222] ТЕГ: 2"), QStringLiteral("  [1223] ТЕГ: 1075=+79990001122; 1075=84950001122"),
             QStringLiteral("[1057] ТЕГ: 2")})
        EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\n" << lines.join('\n').toStdString();

    // The status page's search decodes its type and sum.
    setText(fn, "edtDocumentNumber", number);
    click(fn, "btnFNFindDocument");
    const QString found = control<QPlainTextEdit>(fn, "Memo")->toPlainText();
    EXPECT_TRUE(found.contains("Кассовый чек")) << found.toStdString();
    // FixedToStr formats 129.8 as the status page prints it.
    EXPECT_TRUE(found.contains(FixedToStr(129.8))) << found.toStdString();
}
