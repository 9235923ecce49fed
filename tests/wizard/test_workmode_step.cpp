// The work mode step driven through the real window, with the wizard's reason-codes dialog.
#include "ScriptedDialogs.h"
#include "driver/Fendrix.h"
#include "emulator/EmuTesting.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuTables.h"
#include "wizard/driver/WizardDriver.h"
#include "wizard/fmuMain.h"
#include "wizard/framework/Controller.h"
#include "wizard/registration/fmuReasonCodes.h"
#include "wizard/steps/fmuWorkMode.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using enum TFendrixMember;

namespace {

// The first step of the test window: its Next leads to the work mode step.
class TstWorkModeStart : public TParamPage {
    Q_OBJECT
public:
    // Sends the wizard from this start step straight to the work mode step. The class is named by
    // string, so it must match the name the step table registers.
    void Next() override { Controller().NextPageClass = TPageClass("TfmWorkMode"); }
};

// Builds the window's step list: this test's start step, then every row of the wizard's own table
// at position 7. Only those rows follow it, so a Next from the work mode step records
// NextPageClass but has no page of that class to open.
QList<TStepInfo> WorkModeTable()
{
    // The start row sits at position 0 and lists "TfmWorkMode" as its only follower, so the first
    // ClickNext in Open lands on the work mode step.
    QList<TStepInfo> steps = {{0, TPageClass::Of<TstWorkModeStart>(), QStringLiteral("Начало"), {"TfmWorkMode"},
        [] { return std::make_unique<TstWorkModeStart>(); }}};
    for (const TStepInfo& step : StepTable())
        if (step.Position == 7)
            steps << step;
    return steps;
}

class WorkMode : public ::testing::Test {
protected:
    // The scripted dialogs replace the real message and file boxes. The fixture keeps a pointer so
    // each test can queue answers and read what was shown.
    void SetUp() override { dialogs = &InstallScriptedDialogs(); }
    void TearDown() override
    {
        // Tears down in the reverse of Open's order: the window goes before the driver is freed.
        window.reset();
        wizard::FreeDriver();
    }

    // Opens the window on the work mode step with the registration parameters of a job.
    void Open(const TRegParams& params, TEmuWorldConfig config = {})
    {
        // Open is called several times in one test (the OSU cases loop), so it first drops the
        // previous window, the emulator world and the driver, then builds them fresh.
        window.reset();
        ResetEmuWorld(config);
        wizard::FreeDriver();
        wizard::CreateDriver();
        // The parameters are put in the controller before the window exists, so the step reads
        // them when it is first entered.
        Controller().RegParams = params;
        window = std::make_unique<wizard::TfmMain>(WorkModeTable(), folder.path());
        window->show();
        // The journal mark is taken after the window is shown and before the first Next. Calls()
        // then reports only what entering and leaving the work mode step asked of the driver.
        mark = EmuWorld().journal().mark();
        ClickNext();
        // ASSERT_EQ in a void helper only returns from Open. The caller goes on with whatever step
        // holds after a failure.
        step = static_cast<TfmWorkMode*>(window->FindPageByClass(TPageClass::Of<TfmWorkMode>()));
        ASSERT_EQ(Controller().CurrentPage, step);
    }
    // A first-time job whose bits line up with single boxes: TaxSystem 0x01 is chkTax0, WorkMode
    // 0x04 is chkWorkMode2 (automatic mode), WorkModeEx 0x01 is chkWorkModeEx0 and Agent 0x02 is
    // chkAgent1, as the first test checks.
    static TRegParams FirstRegistration(int ffd)
    {
        TRegParams p;
        p.ClearRegParams();
        p.FirstTime = true;
        p.FFD = ffd;
        p.TaxSystem = 0x01;
        p.WorkMode = 0x04;
        p.WorkModeEx = 0x01;
        p.Agent = 0x02;
        return p;
    }

    // Looks a control up by object name among the step's children. A missing name is logged as a
    // non-fatal failure and the lookup result is returned unchanged.
    template <class W> W* Control(const char* name) const
    {
        W* control = step->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    QCheckBox* Box(const char* name) const { return Control<QCheckBox>(name); }
    void ClickNext() const { QTest::mouseClick(window->findChild<QPushButton*>("btnNext"), Qt::LeftButton); }
    // The calls of the global driver object since the window was opened.
    QStringList Calls() const
    {
        QStringList calls;
        TEmuJournalFilter filter;
        // Only journal entries of the global wizard driver count. Calls made on other emulator
        // objects are left out.
        filter.object = EmuObjectId(wizard::Driver());
        for (const auto& e : EmuWorld().journal().entries(filter))
            if (e.seq > mark && e.kind == TEmuJournalKind::Call)
                calls << e.text();
        return calls;
    }
    static TEmuDevice& Device() { return EmuWorld().device(); }

    TScriptedDialogs* dialogs = nullptr;
    QTemporaryDir folder;
    // The reason-codes dialog built with the fixture. ReasonCodesDialog() returns the live
    // instance, so this is the dialog the step opens from btnSelectReasonCodes.
    wizard::TfmReasonCodes reasonCodes;
    std::unique_ptr<wizard::TfmMain> window;
    TfmWorkMode* step = nullptr;
    quint64 mark = 0;
};

} // namespace

TEST_F(WorkMode, FirstRegistrationWithFormat105ReadsNothingAndStoresTheBoxes)
{
    // FFD 2 with FirstTime set: the reason controls and the format 1.2 work mode boxes are
    // disabled, and nothing is read from the register, so the call list stays empty.
    Open(FirstRegistration(2));
    // Reasons and the format 1.2 boxes are off, the agent boxes on.
    for (const char* name : {"cbReasonCode", "edtReasonCodes", "btnSelectReasonCodes", "lblReasonCodexEx"})
        EXPECT_FALSE(step->findChild<QWidget*>(name)->isEnabled()) << name;
    EXPECT_TRUE(Control<QComboBox>("cbReasonCode")->isHidden());
    for (const char* name : {"chkWorkModeEx4", "chkWorkModeEx7", "chkWorkMode6", "chkWorkMode7"})
        EXPECT_FALSE(Box(name)->isEnabled()) << name;
    EXPECT_TRUE(Box("chkAgent0")->isEnabled());
    EXPECT_TRUE(Control<QLabel>("lblAgent")->isEnabled());
    EXPECT_EQ(Calls(), QStringList {});
    // The boxes show the parameters; automatic mode enables the automat number.
    EXPECT_TRUE(Box("chkTax0")->isChecked());
    EXPECT_FALSE(Box("chkTax1")->isChecked());
    EXPECT_TRUE(Box("chkWorkMode2")->isChecked());
    EXPECT_TRUE(Box("chkWorkModeEx0")->isChecked());
    EXPECT_TRUE(Box("chkAgent1")->isChecked());
    EXPECT_TRUE(Control<QLineEdit>("edtAutomatNumber")->isEnabled());

    // A chosen time zone and its hint; a click on automatic mode clears the zone.
    auto* zone = Control<QComboBox>("cbTimeZone");
    EXPECT_EQ(zone->currentIndex(), -1);
    EXPECT_EQ(zone->toolTip(), "Выберите часовой пояс, если необходимо");
    // Index 4 gives the fifth zone's hint, so the zone number is the index plus one.
    zone->setCurrentIndex(4);
    EXPECT_EQ(zone->toolTip(), "5-я часовая зона (МСК+3, московское время плюс 3 часа, UTC+6): Омская область");
    // Unticking automatic mode clears the zone choice and disables the automat number. The second
    // click restores the mode before a zone is picked again.
    Box("chkWorkMode2")->click();
    EXPECT_EQ(zone->currentIndex(), -1);
    EXPECT_FALSE(Control<QLineEdit>("edtAutomatNumber")->isEnabled());
    Box("chkWorkMode2")->click();
    zone->setCurrentIndex(2);

    // No tax system: the step stays.
    Box("chkTax0")->click();
    ClickNext();
    EXPECT_EQ(Controller().CurrentPage, step);
    EXPECT_EQ(dialogs->messages(), QStringList {"Внимание!\r\nВыберите систему налогообложения"});

    Box("chkTax2")->click();
    Box("chkTax5")->click();
    Box("chkWorkMode3")->click();
    Box("chkAgent6")->click();
    Control<QLineEdit>("edtAutomatNumber")->setText("A-17");
    ClickNext();
    const TRegParams& p = Controller().RegParams;
    // The boxes are ORed into the masks. Tax: chkTax2 0x04 + chkTax5 0x20 = 0x24. Work mode:
    // chkWorkMode2 0x04 + chkWorkMode3 0x08 = 0x0C. Agent: chkAgent1 0x02 + chkAgent6 0x40 = 0x42.
    EXPECT_EQ(p.TaxSystem, 0x24);
    EXPECT_EQ(p.WorkMode, 0x0C);
    EXPECT_EQ(p.WorkModeEx, 0x01);
    EXPECT_EQ(p.Agent, 0x42);
    EXPECT_EQ(p.AutomatNumber, "A-17");
    EXPECT_EQ(p.ReasonCode, 2);
    EXPECT_EQ(p.ReasonCodesEx, 0u);
    // The zone went to the register at once.
    EXPECT_EQ(EmuTables::FieldInt(Device(), 17, 1, 66), 3);
    EXPECT_EQ(Controller().NextPageClass, TPageClass("TfmFiscalizationBefore"));
}

TEST_F(WorkMode, ReregistrationWithANewStorageAndFormat12NeedsExtendedReasons)
{
    TRegParams params;
    params.ClearRegParams();
    params.FFD = 4;
    params.NewFN = true;
    params.OFDEnabled = true;
    // No FirstTime, with NewFN and FFD 4. The step fills the boxes from the last fiscalisation in
    // the emulated storage, enables the extended reasons and disables the agent boxes.
    Open(params); // the register is registered: the boxes come from its fiscalisation
    EXPECT_TRUE(Control<QComboBox>("cbReasonCode")->isHidden());
    EXPECT_TRUE(Control<QLineEdit>("edtReasonCodes")->isEnabled());
    EXPECT_TRUE(Box("chkWorkModeEx7")->isEnabled());
    EXPECT_FALSE(Box("chkAgent0")->isEnabled());
    // The registration the step should have shown. Its taxType and workMode bits are compared box
    // by box below.
    const TEmuFNRegistration reg = EmuFN::Registrations(Device()).last().registration;
    // Only tax bits 0, 1, 2, 4 and 5 are compared against their boxes.
    for (int bit : {0, 1, 2, 4, 5}) {
        const QByteArray name = "chkTax" + QByteArray::number(bit);
        EXPECT_EQ(Box(name.constData())->isChecked(), ((reg.taxType >> bit) & 1) != 0) << bit;
    }
    for (int bit = 0; bit < 8; ++bit) {
        const QByteArray name = "chkWorkMode" + QByteArray::number(bit);
        EXPECT_EQ(Box(name.constData())->isChecked(), ((reg.workMode >> bit) & 1) != 0) << bit;
    }
    // The driver connection used to read the registration is closed again by the time the step is
    // shown.
    EXPECT_FALSE(wizard::Driver().Connected());

    // Toggles one tax box, and ticks chkTax0 if that left none. The tax check then passes, and the
    // missing extended reason is what stops the Next.
    Box("chkTax1")->click();
    if (!Box("chkTax0")->isChecked() && !Box("chkTax1")->isChecked())
        Box("chkTax0")->click();
    ClickNext();
    EXPECT_EQ(Controller().CurrentPage, step);
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages().first().startsWith("Внимание!\r\nНе выбрана ни один из расширенных кодов"));

    // The dialog: bit 0 and "32. Иные причины" ticked, closed with OK.
    QTimer::singleShot(0, [this] {
        EXPECT_TRUE(reasonCodes.isVisible());
        reasonCodes.findChild<QCheckBox*>("chk0")->setChecked(true);
        // chk22 is the "32. Иные причины" box, bit 31 of the mask.
        reasonCodes.findChild<QCheckBox*>("chk22")->setChecked(true);
        QTest::mouseClick(reasonCodes.findChild<QPushButton*>("btnOk"), Qt::LeftButton);
    });
    QTest::mouseClick(Control<QPushButton>("btnSelectReasonCodes"), Qt::LeftButton);
    // Bit 0 plus bit 31 is 0x80000001, shown in decimal as 2147483649.
    EXPECT_EQ(Control<QLineEdit>("edtReasonCodes")->text(), "2147483649");
    ClickNext();
    EXPECT_EQ(Controller().RegParams.ReasonCodesEx, 0x80000001u);
    EXPECT_EQ(Controller().NextPageClass, TPageClass("TfmFiscalizationBefore"));
}

TEST_F(WorkMode, OSUOnlyModesAskWhenTheRegisterOrItsStorageLacksThem)
{
    struct Case {
        int queryResult;
        int status;
        const char* start; // of the question; empty: no question
    };
    // queryResult and status go to the emulated device. Both nonzero query results give the
    // firmware question, query 0 with status 255 gives the storage question, and status 1 asks
    // nothing.
    const Case cases[] = {
        {55, 0, "Текущая прошивка ККТ \r\nне поддерживает следующие параметры: \r\n ККТ в обществ. питании,"},
        {51, 0, "Текущая прошивка ККТ"},
        {0, 255, "ФН не поддерживает ОСУ.\r\nСледующие параметры не поддерживаются:\r\n ККТ в обществ. питании,"},
        {0, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        TEmuWorldConfig config;
        config.devices[0].osuQueryResult = c.queryResult;
        config.devices[0].osuStatus = c.status;
        TRegParams params = FirstRegistration(4);
        Open(params, config);
        // chkWorkMode6 adds 0x40 to FirstRegistration's 0x04, so a stored mode of 0x44 shows the
        // click was kept.
        Box("chkWorkMode6")->click();
        // Clears what earlier cases showed and queues Cancel for the question this Next may raise.
        // In the no-question case the queued answer is simply not used.
        dialogs->clear();
        dialogs->answers.enqueue(TMsgResult::Cancel);
        ClickNext();
        if (*c.start == 0) {
            EXPECT_EQ(dialogs->shown.size(), 0);
            EXPECT_EQ(Controller().RegParams.WorkMode, 0x44);
            continue;
        }
        ASSERT_EQ(dialogs->shown.size(), 1);
        const TShownDialog& question = dialogs->shown.first();
        EXPECT_TRUE(question.text.startsWith(QString::fromUtf8(c.start))) << question.text.toStdString();
        EXPECT_TRUE(question.text.endsWith("Продолжить в любом случае?"));
        EXPECT_EQ(question.title, "Внимание");
        EXPECT_EQ(question.icon, TMsgIcon::Warning);
        EXPECT_EQ(question.buttons, TMsgButtons::OkCancel);
        EXPECT_EQ(question.defaultButton, TMsgResult::Cancel);
        // Cancel ends silently on the step; OK goes on.
        EXPECT_EQ(Controller().CurrentPage, step);
        EXPECT_EQ(Controller().RegParams.WorkMode, 0x04);
        // A second Next with OK queued stores the mode with bit 0x40 and leaves the driver
        // disconnected.
        dialogs->answers.enqueue(TMsgResult::Ok);
        ClickNext();
        EXPECT_EQ(Controller().RegParams.WorkMode, 0x44);
        EXPECT_FALSE(wizard::Driver().Connected());
    }
}

TEST(ReasonCodesDialog, MaskRoundTripAndClosingWithoutOK)
{
    wizard::TfmReasonCodes dialog;
    // The accessor returns the instance just constructed.
    EXPECT_EQ(&wizard::ReasonCodesDialog(), &dialog);
    EXPECT_EQ(dialog.windowTitle(), "Коды причин изменения сведений о ККТ");
    EXPECT_EQ(dialog.findChild<QCheckBox*>("chk0")->text(), "1. Замена фискального накопителя");
    EXPECT_EQ(dialog.findChild<QCheckBox*>("chk21")->text(), "22. Изменение версии ФФД");
    EXPECT_EQ(dialog.findChild<QCheckBox*>("chk22")->text(), "32. Иные причины");
    // Bits 22..30 have no box and are dropped.
    dialog.SetCode(0x80000001u | (1u << 21) | (1u << 25));
    EXPECT_EQ(dialog.GetCode(), 0x80000001u | (1u << 21));
    dialog.SetCode(0);
    EXPECT_EQ(dialog.GetCode(), 0u);
    // exec() blocks in its own loop, so reject is queued to run inside it, and exec then returns
    // Rejected.
    QTimer::singleShot(0, [&] { dialog.reject(); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

TEST(ReasonCodesDialog, EveryReasonIsShownWhole)
{
    wizard::TfmReasonCodes dialog;
    dialog.show();
    // Waits until the dialog is exposed so the layout has given the boxes their real widths.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* scroller = dialog.findChild<QScrollArea*>("scrlbx");
    ASSERT_NE(scroller, nullptr);
    EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible());
    // Each box must be at least as wide as its size hint, so no reason text is cut. Together with
    // the missing horizontal scroll bar, every reason line fits whole.
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
        EXPECT_GE(box->width(), box->sizeHint().width()) << box->text().toStdString();
}

#include "test_workmode_step.moc"
