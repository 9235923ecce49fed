// The correction receipt page: the calls of each button in order, the result lines, and the
// failures that stop the sequence.
#include "FiscalPageFixture.h"
#include "emulator/families/emuFN.h"
#include "pages/fiscal/fmuFNOperation2.h"

#include <QDateEdit>

namespace {

// Expected journal of the second form with every sum at 0. The placeholders are the correction
// type, the calculation sign code and the tax system code.
const char* const Build2Defaults
    = "Summ1=0; Summ2=0; Summ3=0; Summ4=0; Summ5=0; Summ6=0; Summ7=0; Summ8=0; Summ9=0; Summ10=0; Summ11=0; "
      "Summ12=0; Summ17=0; Summ18=0; Summ19=0; Summ20=0; AddTaxesEnabled=False; CorrectionType=%1; "
      "CalculationSign=%2; TaxType=%3; FNBuildCorrectionReceipt2→0";

class TCorrectionPageTest : public TFiscalPagesTest {
protected:
    // The journal is cleared after the page is shown, so each test counts only the calls its own
    // clicks make.
    TCorrectionPageTest()
    {
        page.show();
        clearJournal();
    }
    // The memo's expected lines, read from the driver after the call; quint32 prints the numbers
    // as unsigned.
    QStringList Result()
    {
        return {Line("Номер чека", QString::number(quint32(Driver()->ReceiptNumber()))),
            Line("Номер ФД", QString::number(quint32(Driver()->DocumentNumber()))),
            Line("Фискальный признак", QString::number(quint32(Driver()->FiscalSign())))};
    }
    QStringList memoLines() { return memo(page); }
    TfmFNOperation2 page;
};

} // namespace

// Sign index 0 sends 1 and index 1 sends 3. Tax system index 0 sends 1, 3 sends 8 and 5 sends 32,
// so index n sends 1 shifted left by n.
TEST_F(TCorrectionPageTest, SecondFormSendsSumsAndCodes)
{
    const struct {
        int correctionType, sign, taxSystem;
        const char* journal;
    } cases[] = {
        {0, 0, 0, "0, 1, 1"}, {1, 1, 3, "1, 3, 8"}, // ЕНВД
        {0, 0, 5, "0, 1, 32"}, // ПСН
    };
    for (const auto& c : cases) {
        choose(page, "cbCorrectionType", c.correctionType);
        choose(page, "cbCalculationSign", c.sign);
        choose(page, "cbTaxSystem", c.taxSystem);
        clearJournal();
        click(page, "btnFNBuildCorrectionReceipt2");
        // args holds the three expected codes, used for both the journal and the archived
        // document.
        const QStringList args = QString::fromUtf8(c.journal).split(", ");
        // A prescribed correction alone sends no basis tag.
        EXPECT_EQ(journal(), QString::fromUtf8(Build2Defaults).arg(args[0], args[1], args[2]));
        EXPECT_EQ(memoLines(), Result());
        // The register made a correction receipt of that calculation sign and tax system.
        const TEmuFNDocument made = EmuFN::Archive(device()).last();
        EXPECT_EQ(made.type, EmuFN::FindCorrectionReceipt);
        EXPECT_EQ(made.operationType, args[1].toInt());
        EXPECT_EQ(made.taxSystem, args[2].toInt());
        EXPECT_EQ(made.number, Driver()->DocumentNumber());
    }
}

// The basis number and date go out as tags between the begin and the build. The date's time of
// 15:30 is sent as 00:00:00.
TEST_F(TCorrectionPageTest, WithBasisBeginsSendsTagsAtMidnightAndBuilds)
{
    setText(page, "edtDocNumber", "17/А");
    control<QDateEdit>(page, "dtpDate")->setDateTime(QDateTime(QDate(2024, 5, 6), QTime(15, 30)));
    setText(page, "edtSumm1", "100");
    // "2,5" is sent as 2.5. The stored sum of 100.00 appears below as raw 1000000.
    setText(page, "edtSumm20", "2,5");
    tick(page, "chkAddTaxes");
    click(page, "btnCorrectionReceiptWithTags");
    QString build = QString::fromUtf8(Build2Defaults).arg("0", "1", "1");
    build.replace("Summ1=0;", "Summ1=100;")
        .replace("Summ20=0", "Summ20=2.5")
        .replace("AddTaxesEnabled=False", "AddTaxesEnabled=True");
    EXPECT_EQ(journal(),
        "FNBeginCorrectionReceipt→0; TagNumber=1179; TagType=7; TagValueStr=17/А; FNSendTag→0; "
        "TagNumber=1178; TagType=6; TagValueDateTime=06.05.2024 00:00:00; FNSendTag→0; "
            + build);
    EXPECT_EQ(memoLines(), Result());
    // The correction receipt carries the basis tags and the sum.
    const TEmuFNDocument made = EmuFN::Archive(device()).last();
    EXPECT_EQ(made.type, EmuFN::FindCorrectionReceipt);
    EXPECT_EQ(made.sum, Currency::fromRaw(1000000));
    const QList<TEmuFNTag> tags = made.tags;
    // Exactly the two basis tags, the number first, with the date's time set to midnight.
    ASSERT_EQ(tags.size(), 2);
    EXPECT_EQ(tags[0].number, 1179);
    EXPECT_EQ(tags[1].value.toDateTime().time(), QTime(0, 0));
}

TEST_F(TCorrectionPageTest, FirstFormSendsOneSumAndTheReceiptType)
{
    setText(page, "edtSumm1", "12.34");
    choose(page, "cbCalculationSign", 1);
    click(page, "btnFNBuildCorrectionReceipt");
    // Calculation sign index 1 is sent as CheckType=3, the same code the second form sends as
    // CalculationSign.
    EXPECT_EQ(journal(), "Summ1=12.34; CheckType=3; FNBuildCorrectionReceipt→0");
    EXPECT_EQ(memoLines(), Result());

    clearJournal();
    click(page, "btnFNBeginCorrectionReceipt");
    EXPECT_EQ(journal(), "FNBeginCorrectionReceipt→0");
    EXPECT_EQ(memoLines(), QStringList());
}

TEST_F(TCorrectionPageTest, FailuresStopTheSequenceAndLeaveTheMemoEmpty)
{
    // A successful build fills the memo first, so the empty memo after each failure shows it was
    // cleared.
    click(page, "btnFNBuildCorrectionReceipt");
    ASSERT_FALSE(memoLines().isEmpty());

    EmuWorld().scripts().next(TFendrixMember::FNBeginCorrectionReceipt, 2);
    clearJournal();
    click(page, "btnCorrectionReceiptWithTags");
    EXPECT_EQ(journal(), "FNBeginCorrectionReceipt→2");
    EXPECT_EQ(memoLines(), QStringList());

    EmuWorld().scripts().next(TFendrixMember::FNSendTag, 2);
    clearJournal();
    click(page, "btnCorrectionReceiptWithTags");
    // The default basis number is sent as "0", and the refused tag stops the sequence before the
    // build.
    EXPECT_TRUE(journal().endsWith("TagValueStr=0; FNSendTag→2")) << journal().toStdString();

    EmuWorld().scripts().next(TFendrixMember::FNBuildCorrectionReceipt2, 2);
    click(page, "btnFNBuildCorrectionReceipt2");
    EXPECT_EQ(memoLines(), QStringList());
    EXPECT_EQ(dialogs->messages(), QStringList());

    // A wrong sum: the message, and nothing sent, on every button that reads it.
    setText(page, "edtSumm19", "1e");
    for (const char* button : {"btnCorrectionReceiptWithTags", "btnFNBuildCorrectionReceipt2"}) {
        dialogs->clear();
        clearJournal();
        click(page, button);
        // Both buttons read Summ19, so both refuse "1e" before any call.
        EXPECT_EQ(dialogs->messages(), QStringList {"Некорректное значение в поле\r\n\"Summ19\""}) << button;
        EXPECT_EQ(calls(), QString()) << button;
    }
}
