// The dialogs created at start-up: reason codes and additional payment types.
#include "ScriptedDialogs.h"
#include "common/settings/ParamStore.h"
#include "common/widgets/FormBuilder.h"
#include "pages/fiscal/fmuExpayments.h"
#include "pages/fiscal/fmuReasonCodes.h"
#include "pages/receipts/fmuExpayments2.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

// Removes the parameter store before and after a test, so ticks and texts stored by one test never
// reach another.
struct TFreshStore {
    TFreshStore() { QFile::remove(ParamsStoreLocation()); }
    ~TFreshStore() { QFile::remove(ParamsStoreLocation()); }
};

// The raw value is 100 times finer than hundredths, so Rub(1250) equals the text "12,5", as the
// first-run test shows.
Currency Rub(qint64 hundredths) { return Currency::fromRaw(hundredths * 100); }

} // namespace

TEST(ReasonCodes, MaskRoundTripDropsBitsWithoutABox)
{
    TFreshStore store;
    TfmReasonCodes dialog;
    // Constructing the dialog registers it in the global fmReasonCodes, and destruction clears it
    // again, as the next test checks.
    EXPECT_EQ(fmReasonCodes, &dialog);
    EXPECT_EQ(dialog.GetCode(), 0u) << "no box is ticked by default";

    dialog.SetCode(0xFFFFFFFFu);
    // Setting every bit keeps only bits 0 to 21 and bit 31: 0x803FFFFF is 0x80000000 plus the low
    // 22 bits.
    EXPECT_EQ(dialog.GetCode(), 0x803FFFFFu) << "bits 22 to 30 have no box";
    // 4194304 is bit 22 alone, which has no box, so reading back gives 0.
    dialog.SetCode(4194304u);
    EXPECT_EQ(dialog.GetCode(), 0u);

    // 2147483649 is bits 31 and 0. The box for bit 31 is named chk22 and labelled as item 32, and
    // bit 25 has no box, so FindCheckBox returns null.
    dialog.SetCode(2147483649u);
    EXPECT_TRUE(dialog.FindCheckBox(0)->isChecked());
    EXPECT_TRUE(dialog.FindCheckBox(31)->isChecked());
    EXPECT_EQ(dialog.FindCheckBox(31)->objectName(), "chk22");
    EXPECT_EQ(dialog.FindCheckBox(31)->accessibleName(), "32. Иные причины");
    EXPECT_EQ(dialog.FindCheckBox(25), nullptr);
    EXPECT_EQ(dialog.GetCode(), 2147483649u);
}

TEST(ReasonCodes, TicksPersistUnderTheDialogsName)
{
    TFreshStore store;
    {
        TfmReasonCodes dialog;
        // Destruction writes each box's state to the store under fmReasonCodes.ScrollBox.chkN;
        // here bit 3 is stored as chk3=1.
        dialog.SetCode((1u << 3) | (1u << 21));
    }
    EXPECT_EQ(fmReasonCodes, nullptr);
    QSettings settings(ParamsStoreLocation(), QSettings::IniFormat);
    EXPECT_EQ(settings.value("fmReasonCodes.ScrollBox.chk3").toInt(), 1);
    EXPECT_EQ(settings.value("fmReasonCodes.ScrollBox.chk4").toInt(), 0);
    TfmReasonCodes again;
    EXPECT_EQ(again.GetCode(), (1u << 3) | (1u << 21));
}

TEST(ReasonCodes, OkGivesOkAndClosingOtherwiseGivesCancelKeepingTheTicks)
{
    TFreshStore store;
    TfmReasonCodes dialog;
    QPushButton* ok = dialog.findChild<QPushButton*>("btnOk");
    // The timer fires once the modal loop is running and clicks inside it; the tick made there
    // must still be in the code after both runs.
    QTimer::singleShot(0, &dialog, [&] {
        dialog.FindCheckBox(5)->click();
        ok->click();
    });
    EXPECT_EQ(dialog.ShowModal(), TModalResult::Ok);
    EXPECT_FALSE(dialog.isVisible());

    QTimer::singleShot(0, &dialog, [&] {
        dialog.FindCheckBox(6)->click();
        // Closing without OK gives Cancel, but the tick made before closing is kept, so the code
        // holds both bit 5 and bit 6.
        dialog.close();
    });
    EXPECT_EQ(dialog.ShowModal(), TModalResult::Cancel);
    EXPECT_EQ(dialog.GetCode(), (1u << 5) | (1u << 6));
}

TEST(ExPayments, FirstRunGivesZeroSumsAndOkConvertsTheFields)
{
    TFreshStore store;
    auto& dialogs = InstallScriptedDialogs();
    TfmExPayments2 dialog;
    EXPECT_EQ(fmExPayments2, &dialog);
    // On a first run with no store every sum from 5 to 16 is zero. Edit 16 is named edtSumm17, one
    // higher than its index, and index 17 has no edit.
    for (int n = 5; n <= 16; ++n)
        EXPECT_EQ(dialog.Summ[n], Currency()) << n;
    EXPECT_EQ(dialog.SummEdit(16)->objectName(), "edtSumm17");
    EXPECT_EQ(dialog.SummEdit(17), nullptr);
    EXPECT_EQ(dialog.SummEdit(5)->maxLength(), 16);

    // Both a comma and a dot are accepted as the decimal mark, and 1.005 rounds to 1.01, which is
    // Rub(101).
    dialog.SummEdit(16)->setText("12,5");
    dialog.SummEdit(13)->setText("1.005");
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnOk"), Qt::LeftButton);
    EXPECT_EQ(dialog.Summ[16], Rub(1250));
    EXPECT_EQ(dialog.Summ[13], Rub(101));
    EXPECT_EQ(dialog.ModalResult(), TModalResult::Ok);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST(ExPayments, BadFieldNamesItselfAndChangesNoSum)
{
    TFreshStore store;
    auto& dialogs = InstallScriptedDialogs();
    TfmExPayments dialog;
    EXPECT_EQ(fmExPayments, &dialog);
    for (int n = 3; n <= 13; ++n)
        dialog.SummEdit(n)->setText(QString::number(n));
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnOk"), Qt::LeftButton);
    ASSERT_EQ(dialog.Summ[13], Rub(1300));

    for (int n = 3; n <= 13; ++n)
        dialog.SummEdit(n)->setText("1");
    // One bad field among valid ones: the message names Summ7, and every sum keeps the value from
    // the first OK.
    dialog.SummEdit(7)->setText("abc");
    // Clears the earlier Ok so the check below can tell that the failed OK left the dialog open.
    dialog.SetModalResult(TModalResult::None);
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnOk"), Qt::LeftButton);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith("Некорректное значение в поле"));
    EXPECT_TRUE(dialogs.messages()[0].endsWith("\"Summ7\""));
    for (int n = 3; n <= 13; ++n)
        EXPECT_EQ(dialog.Summ[n], Rub(100 * n)) << "no sum changes while one field is bad: " << n;
    EXPECT_EQ(dialog.ModalResult(), TModalResult::None) << "the dialog stays open";
}

TEST(ExPayments, EditedTextsArePersistedAndConvertedAtTheNextStart)
{
    TFreshStore store;
    auto& dialogs = InstallScriptedDialogs();
    {
        TfmExPayments dialog;
        // Text edited without OK is not converted into Summ, yet it is stored when the dialog is
        // destroyed and converted at the next construction.
        dialog.SummEdit(4)->setText("2,25"); // edited, closed without OK
        EXPECT_EQ(dialog.Summ[4], Currency());
        TfmExPayments2 other;
        other.SummEdit(5)->setText("7");
    }
    {
        TfmExPayments dialog;
        EXPECT_EQ(dialog.Summ[4], Rub(225));
        EXPECT_EQ(dialog.Summ[5], Currency()) << "each dialog persists under its own name";
        dialog.SummEdit(9)->setText("x");
    }
    TfmExPayments dialog; // a bad stored text: the error is shown, every sum stays 0
    EXPECT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialog.Summ[4], Currency());
    EXPECT_EQ(dialog.Summ[9], Currency());
    // The bad text is still restored into its field, even though no sum is taken from it.
    EXPECT_EQ(dialog.SummEdit(9)->text(), "x");
}
