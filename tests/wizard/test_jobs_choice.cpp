// The job choice step driven through the real wizard window.
#include "JobStepsFixture.h"
#include "wizard/steps/fmuConnectDevice.h"
#include "wizard/steps/fmuSelectWorkType.h"

#include <QLabel>

using enum TFendrixMember;

namespace {
const QStringList FiveJobs = {"Регистрация новой ККТ", "Перерегистрация ККТ без замены ФН",
    "Перерегистрация ККТ с заменой ФН", "Отчет о текущем состоянии расчетов", "Закрытие архива ФН"};

QStringList Items(const QListWidget* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}
} // namespace

TEST_F(JobSteps, JobChoiceOffersTheOFDSetupOnlyWithTheOFDTable)
{
    // Each pass runs once with a nonzero and once with a zero value of model parameter 73. The
    // window is reset at the end of the pass, so the next Open starts a new wizard.
    for (int ofdTable : {19, 0}) {
        SCOPED_TRACE(ofdTable);
        TEmuWorldConfig config = FreshWorld();
        // The test expects the sixth job, the OFD setup, only when this model parameter is
        // nonzero. With 19 the list is FiveJobs plus that job; with 0 it is FiveJobs alone.
        config.devices[0].modelParams[73] = ofdTable;
        Open(config);
        // INN and OFDEnabled are preset to values the show must replace. OFDEnabled starts as the
        // opposite of what the table implies, so the checks below fail if the show leaves either
        // as it was.
        Controller().RegParams.INN = "7701234567";
        Controller().RegParams.OFDEnabled = ofdTable == 0;
        // The journal position is taken here, so JournalSince sees only what ToJobChoice causes.
        const quint64 mark = Mark();
        ToJobChoice();
        auto* step = Step<TfmSelectWorkType>();
        auto* list = Control<QListWidget>(step, "listBox");
        // For ofdTable 19 the expected list has six rows, for 0 five; in both cases the first row
        // is selected.
        EXPECT_EQ(Items(list), ofdTable ? FiveJobs + QStringList {"Настройка связи с ОФД"} : FiveJobs);
        EXPECT_EQ(list->currentRow(), 0);
        EXPECT_EQ(Controller().RegParams.OFDEnabled, ofdTable != 0);
        EXPECT_EQ(Controller().RegParams.INN, ""); // a new job starts with cleared parameters
        EXPECT_EQ(Control<QLabel>(step, "lblDevice")->text(), "Эмулятор ККТ, зав. номер 0012345678");
        // The show reads model parameter 73 and leaves the register disconnected.
        EXPECT_TRUE(
            JournalSince(mark).endsWith("Disconnect→0; ModelParamNumber=73; ReadModelParamValue→0; Disconnect→0"));
        // A successful parameter read shows no dialog.
        EXPECT_TRUE(dialogs->shown.isEmpty());
        window.reset();
    }
}

TEST_F(JobSteps, JobChoiceNamesTheFirstStepOfEachJob)
{
    // Each case gives the row to choose, whether the window opens with X5, the page class expected
    // next, and the FirstTime, NewFN and IsOFDSettingMode values the choice must leave.
    const struct {
        int row;
        bool x5;
        const char* next;
        bool firstTime, newFN, ofdMode;
    } cases[] = {
        {0, false, "TFmCheckStatusBeforeRegistration", true, false, false},
        {1, false, "TFmCheckStatusBeforeReRegistration", false, false, false},
        {2, false, "TFmCheckStatusBeforeReRegistration", false, true, false},
        {1, true, "TfmKKTParamsX5", false, false, false},
        {2, true, "TfmKKTParamsX5", false, true, false},
        {3, false, "TfmCalculationStateReport", false, false, false},
        {4, false, "TFmCheckStatusBeforeCloseFN", false, false, false},
        {5, false, "TfmOFDParams", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.row).arg(c.x5).toStdString());
        OpenAtJobChoice(FreshWorld(), c.x5);
        TRegParams& params = Controller().RegParams;
        // The flags start as the inverse of the expected values, so each check proves the choice
        // wrote them. For example, row 2 starts with NewFN false and must end with it true.
        params.FirstTime = !c.firstTime;
        params.NewFN = !c.newFN;
        Controller().IsOFDSettingMode = !c.ofdMode;
        auto* jobChoice = Step<TfmSelectWorkType>();
        ChooseJob(c.row);
        EXPECT_EQ(Controller().NextPageClass, TPageClass(c.next));
        EXPECT_EQ(Controller().IsOFDSettingMode, c.ofdMode);
        // FirstTime is checked only for rows 0 to 2 and NewFN only for rows 1 and 2; for the other
        // rows the test makes no claim about them.
        if (c.row <= 2) {
            EXPECT_EQ(params.FirstTime, c.firstTime);
        }
        if (c.row == 1 || c.row == 2) {
            EXPECT_EQ(params.NewFN, c.newFN);
        }
        // The named step follows when it is there; it remembers the job choice.
        const int position = window->Pages().IndexOfClass(TPageClass(c.next));
        // The code treats a negative position as the named page being absent from the table; then
        // the window is expected at index 0.
        EXPECT_EQ(window->PageIndex(), std::max(position, 0));
        if (position >= 0) {
            EXPECT_EQ(Controller().CurrentPage->PrevPage, jobChoice);
        }
        window.reset();
        // The X5.ini file in the test folder is removed so each case starts without it.
        QFile::remove(QDir(folder.path()).filePath("X5.ini"));
    }
}

TEST_F(JobSteps, BackFromTheJobChoiceLeadsToTheConnectionStep)
{
    OpenAtJobChoice(FreshWorld());
    // The assertion stops the test before the comparison if no previous page is set.
    ASSERT_TRUE(Step<TfmSelectWorkType>()->PrevPage != nullptr);
    EXPECT_EQ(Step<TfmSelectWorkType>()->PrevPage, Step<TfmConnectDevice>());
    ClickPrev();
    EXPECT_EQ(window->PageIndex(), 0);
    EXPECT_EQ(Controller().CurrentPage, Step<TfmConnectDevice>());
}

TEST_F(JobSteps, AFailingParameterReadIsShownAndStillDisconnects)
{
    Open(FreshWorld());
    // Only the next ReadModelParamValue answers with code 2. The dialog text starts with that
    // code, and Disconnect still follows the failed read.
    EmuWorld().scripts().next(ReadModelParamValue, 2);
    const quint64 mark = Mark();
    ToJobChoice();
    EXPECT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages().value(0).startsWith("Ошибка 2, ")) << dialogs->messages().value(0).toStdString();
    EXPECT_TRUE(CallsSince(mark).endsWith("ReadModelParamValue→2; Disconnect→0"));
    // The rest of the show is skipped: no OFD job is added.
    EXPECT_EQ(Items(Control<QListWidget>(Step<TfmSelectWorkType>(), "listBox")), FiveJobs);
}

TEST_F(JobSteps, DoubleClickOnAJobActsAsNext)
{
    OpenAtJobChoice(FreshWorld());
    auto* list = Control<QListWidget>(Step<TfmSelectWorkType>(), "listBox");
    // Row 3 is the settlement report job, whose first step is TfmCalculationStateReport in the
    // case table above.
    list->setCurrentRow(3);
    const QRect rect = list->visualItemRect(list->item(3));
    // A double click as the system delivers it: a press and a release, then the double click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(Controller().NextPageClass, TPageClass("TfmCalculationStateReport"));
    // The job choice is no longer shown, so the double click moved the wizard on, as Next does.
    EXPECT_FALSE(Shows("TfmSelectWorkType"));
}
