// Morantis's start: the window made with its first step, the other steps made once it is up.
// It opens as large as when every step is made with it, and every way to another step makes
// the steps first.
#include "ScriptedDialogs.h"
#include "emulator/EmuTesting.h"
#include "wizard/fmuMain.h"
#include "wizard/framework/Controller.h"
#include "wizard/framework/StepTable.h"

#include <QAbstractButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using wizard::TfmMain;

TEST(WizardStart, StepsMadeLaterOpenTheWindowAsLargeAsAllStepsMadeAtOnce)
{
    ResetEmuWorld();
    InstallScriptedDialogs();
    QTemporaryDir folder;
    QSize atOnce;
    {
        TfmMain window(StepTable(), folder.path());
        atOnce = window.size();
    }
    TfmMain window(StepTable(), folder.path(), TfmMain::TStepsMade::Later);
    EXPECT_EQ(window.Pages().Count(), 1) << "the first step alone";
    EXPECT_EQ(window.size(), atOnce) << "as large as the largest step needs";
    window.show();
    EXPECT_EQ(window.PageIndex(), 0);
    const QSize shown = window.size();
    window.MakeSteps();
    EXPECT_EQ(window.Pages().Count(), StepTable().size());
    EXPECT_EQ(window.size(), shown) << "making the steps does not grow the window shown";
    for (int i = 0; i < window.Pages().Count(); ++i)
        EXPECT_TRUE(StepTable()[i].PageClass.Matches(window.Pages().GetItem(i))) << i << " in the order of the table";
    window.MakeSteps(); // once only
    EXPECT_EQ(window.Pages().Count(), StepTable().size());
}

TEST(WizardStart, GoingToAnotherStepMakesTheStepsFirst)
{
    ResetEmuWorld();
    InstallScriptedDialogs();
    QTemporaryDir folder;
    TfmMain window(StepTable(), folder.path(), TfmMain::TStepsMade::Later);
    window.show();
    // The first step leads to the port type step (position 18).
    QTest::mouseClick(window.findChild<QAbstractButton*>("btnNext"), Qt::LeftButton);
    EXPECT_EQ(window.Pages().Count(), StepTable().size());
    EXPECT_EQ(window.PageIndex(), 18);
    EXPECT_EQ(Controller().CurrentPage, window.Pages().GetItem(18));

    TfmMain looked(StepTable(), folder.path(), TfmMain::TStepsMade::Later);
    EXPECT_NE(looked.FindPageByClass(TPageClass("TfmWorkMode")), nullptr);
    EXPECT_EQ(looked.Pages().Count(), StepTable().size());
}
