// A failure stays in the main window's result panel when the operation still makes a follow-up
// call after it (closing the printed control tape), or makes none (no cut after a failed 2D
// barcode).
#include "ScriptedDialogs.h"
#include "app/zelvik/PageTable.h"
#include "common/settings/ParamStore.h"
#include "driver/Driver.h"
#include "emulator/EmuErrors.h"
#include "emulator/EmuTesting.h"
#include "pages/device/fmuDBSession.h"
#include "pages/printing/fmu2DBarcode.h"
#include "shell/Page.h"
#include "shell/fmuMain.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using enum TFendrixMember;

TEST(ResultPanel, ShowsTheFailingCallNotTheFollowUp)
{
    // An error code for the emulator to return; the result panel must show it as "(code)
    // description".
    constexpr int Failure = 111;
    struct TCase {
        const char* name;
        std::function<void(TfmMain&)> run;
        std::function<void()> checkFollowUp;
    };
    const TCase cases[] = {
        {"control tape failing half-way",
            [](TfmMain& w) {
                // Scripts two passing calls and then a failing one, so the printout stops
                // half-way, after two documents.
                EmuWorld().scripts().pass(DBPrintNextDocument, 2);
                EmuWorld().scripts().next(DBPrintNextDocument, Failure);
                w.Pages().PageByClass<TfmDBSession>()->findChild<QPushButton*>("btnDBPrintKL")->click();
            },
            [] { EXPECT_EQ(EmuCallCount(FinishDocument), 1) << "the two documents printed are still closed"; }},
        {"2D barcode from a string with the cut",
            [](TfmMain& w) {
                auto* page = w.Pages().PageByClass<Tfm2DBarcode>();
                page->findChild<QCheckBox*>("chbCutPaper")->setChecked(true);
                page->findChild<QLineEdit*>("edtBarcode")->setText("1234567890");
                // Only the barcode print fails; the cut box is ticked, so a CutCheck call would be
                // counted if the page made one.
                EmuWorld().scripts().next(LoadAndPrint2DBarcode, Failure);
                page->findChild<QPushButton*>("btnPrintString")->click();
            },
            [] { EXPECT_EQ(EmuCallCount(CutCheck), 0) << "no cut after the failed print"; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts and ends with a freed driver and no stored parameters, and resets the
        // emulator, so no state passes from one case to the next.
        FreeDriver();
        [[maybe_unused]] const TEmuTestSetup emu = ResetEmuWorld(TEmuPreset::Base);
        InstallScriptedDialogs();
        QFile::remove(ParamsStoreLocation());
        {
            TfmMain w(PageGroups());
            // Clearing the journal after the window is built keeps only the calls made by the
            // case's own action.
            EmuWorld().journal().clear();
            c.run(w);
            EXPECT_EQ(w.edtResult->text(), QStringLiteral("(%1) %2").arg(Failure).arg(EmuErrorDescription(Failure)));
            c.checkFollowUp();
        }
        FreeDriver();
        QFile::remove(ParamsStoreLocation());
    }
}
