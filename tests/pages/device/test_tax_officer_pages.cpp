// The tax officer pages on the emulated register with a fiscal memory: the confirmations, a
// fiscalisation followed by both fiscal reports, the ranges read back, the short reports and
// the EKLZ parameters; wrong input sends nothing.
#include "DevicePageFixture.h"
#include "common/settings/ControlParams.h"
#include "common/text/ValueTexts.h"
#include "emulator/families/emuTaxOfficer.h"
#include "pages/device/fmuTaxOfficer.h"
#include "pages/device/fmuTaxOfficer2.h"

#include <QDateEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest/QTest>

namespace {

// The text is compared exactly, CRLF line breaks included, in both test files' checks of the
// second question.
const QString TaxQuestion = "Будет введен пароль налогового инспектора (30)\r\n"
                            "В случае ошибки принтер будет заблокирован до ввода правильного пароля.\r\n"
                            "Продолжить?";

class TTaxOfficerPagesTest : public TDevicePagesTest {
protected:
    // The legacy preset has the fiscal memory these pages report on; both pages share one world
    // and one journal.
    TTaxOfficerPagesTest() { Start(TEmuPreset::Legacy, {&ni, &ni2}); }
    static QDate dateOf(QWidget& page, const char* name) { return control<QDateEdit>(page, name)->date(); }
    static int spin(QWidget& page, const char* name) { return control<QSpinBox>(page, name)->value(); }

    TfmTaxOfficer ni;
    TfmTaxOfficer2 ni2;
};

} // namespace

TEST_F(TTaxOfficerPagesTest, FiscalisationThenBothFiscalReportsOnARegisterWithFiscalMemory)
{
    // The preset starts with five closed sessions; their dates and totals are the expected values
    // below.
    const QList<TEmuSessionRecord> sessions = EmuTaxOfficer::Sessions(device());
    ASSERT_EQ(sessions.size(), 5);
    setText(ni, "edtNewPasswordTI", "12345");
    setText(ni, "edtRNM", "0000000002");
    setText(ni, "edtINN", "7701234567");
    // One Yes for the irreversible fiscalisation warning, one for the tax password question.
    answer({TMsgResult::Yes, TMsgResult::Yes});
    click(ni, "btnFiscalization");
    ASSERT_EQ(dialogs->shown.size(), 2);
    EXPECT_EQ(dialogs->shown[0].text, "Фискализацию аппарата нельзя отменить.\r\nВы хотите продолжить?");
    // The first warning defaults to No, unlike the initialisation question on the tables page.
    EXPECT_EQ(dialogs->shown[0].defaultButton, TMsgResult::No);
    EXPECT_EQ(dialogs->shown[1].title, "Внимание!");
    EXPECT_EQ(dialogs->shown[1].text, TaxQuestion);
    // The new password, RNM and INN are the last properties set before Fiscalization, which
    // succeeds with 0.
    EXPECT_TRUE(journal().endsWith("NewPasswordTI=12345; RNM=0000000002; INN=7701234567; Fiscalization→0"));
    EXPECT_EQ(spin(ni, "seRegistrationNumber"), 2);
    // The page fills the registration number, free registrations and session number from the
    // register's answer.
    EXPECT_EQ(text(ni, "edtFreeRegistration"), "14");
    EXPECT_EQ(text(ni, "edtSessionNumber"), "5");
    EXPECT_EQ(text(ni, "edtDate"), ShortDateStr(EmuTaxOfficer::Fiscalizations(device()).last().date));
    EXPECT_EQ(EmuTaxOfficer::Fiscalizations(device()).last().inn, "7701234567");

    // The tax password is entered now: no more questions.
    dialogs->clear();
    clearJournal();
    setSpin(ni, "seFirstSessionNumber", 2);
    setSpin(ni, "seLastSessionNumber", 40); // corrected by the register
    // Index 1 is sent as ReportType=True and prints the full report, index 0 the short one.
    control<QComboBox>(ni, "cbReportType")->setCurrentIndex(1);
    click(ni, "btnFiscalReportforSessionRange");
    EXPECT_TRUE(journal().endsWith(
        "; ReportType=True; FirstSessionNumber=2; LastSessionNumber=40; FiscalReportForSessionRange→0"));
    // The register answers with the range it really used, and the page writes it back: the last
    // session becomes 5, the count of sessions.
    EXPECT_EQ(spin(ni, "seLastSessionNumber"), 5);
    // Session 2 is at index 1, so the first date is that of sessions[1].
    EXPECT_EQ(dateOf(ni, "dtpFirstSessionDate"), sessions[1].date);
    EXPECT_EQ(dateOf(ni, "dtpLastSessionDate"), sessions[4].date);
    EXPECT_EQ(EmuPaper::Lines(device()).filter("ПОЛНЫЙ ФИСКАЛЬНЫЙ ОТЧЕТ").size(), 1);

    click(ni, "btnInterruptFullReport");
    EXPECT_TRUE(calls().endsWith("InterruptFullReport→0"));

    // A first date before any session is also corrected: the page shows session 1 and
    // sessions[0]'s date, and the last date of sessions[2] gives session 3.
    control<QDateEdit>(ni, "dtpFirstSessionDate")->setDate(QDate(2003, 12, 8));
    control<QDateEdit>(ni, "dtpLastSessionDate")->setDate(sessions[2].date);
    control<QComboBox>(ni, "cbReportType")->setCurrentIndex(0);
    click(ni, "btnFiscalReportforDatesRange");
    EXPECT_TRUE(calls().endsWith("FiscalReportForDatesRange→0"));
    EXPECT_EQ(spin(ni, "seFirstSessionNumber"), 1);
    EXPECT_EQ(spin(ni, "seLastSessionNumber"), 3);
    EXPECT_EQ(dateOf(ni, "dtpFirstSessionDate"), sessions[0].date);
    EXPECT_EQ(EmuPaper::Lines(device()).filter("СОКРАЩЕННЫЙ ФИСКАЛЬНЫЙ ОТЧЕТ").size(), 1);
    // Once the tax password has been entered by the fiscalisation, none of these reports asks
    // again.
    EXPECT_TRUE(dialogs->shown.isEmpty());

    // The parameters of the new fiscalisation read back.
    for (const char* edit : {"edtNewPasswordTI", "edtRNM", "edtINN"})
        setText(ni, edit, "");
    click(ni, "btnGetFiscalizationParameters");
    EXPECT_EQ(text(ni, "edtNewPasswordTI"), "12345");
    EXPECT_EQ(text(ni, "edtRNM"), "0000000002");
    EXPECT_EQ(text(ni, "edtINN"), "7701234567");
    EXPECT_EQ(text(ni, "edtSessionNumber"), "5");
}

TEST_F(TTaxOfficerPagesTest, DecliningAConfirmationSendsNothingAndChangesNoField)
{
    // No to the first question stops after one dialog; Yes then No stops after two; neither sends
    // Fiscalization.
    for (const QList<TMsgResult>& answers : {QList<TMsgResult> {TMsgResult::No}, {TMsgResult::Yes, TMsgResult::No}}) {
        dialogs->clear();
        for (TMsgResult a : answers)
            dialogs->answers.enqueue(a);
        click(ni, "btnFiscalization");
        EXPECT_EQ(dialogs->shown.size(), answers.size());
        EXPECT_EQ(calls().count("Fiscalization"), 0);
    }
    dialogs->clear();
    answer({TMsgResult::No});
    // The second page asks the tax question too, and No stops its read.
    click(ni2, "btnReadEKLZActivizationParams");
    EXPECT_EQ(calls().count("ReadEKLZActivizationParams"), 0);
    // The first page's free registration field was never filled, since no fiscalisation went
    // through.
    EXPECT_EQ(text(ni, "edtFreeRegistration"), "");
}

TEST_F(TTaxOfficerPagesTest, ANewPasswordThatIsNoIntegerStopsTheFiscalisationBeforeAnythingIsSet)
{
    QLineEdit* inn = control<QLineEdit>(ni, "edtINN");
    inn->clear();
    // Typed key by key, so the field's input rules apply; the letter "a" is dropped.
    QTest::keyClicks(inn, "77a01");
    EXPECT_EQ(inn->text(), "7701") << "typed letters are dropped";

    // "12.5" is not a whole number and 99999999999 is beyond a 32-bit int, so both fail the parse
    // despite two queued Yes answers.
    for (const char* password : {"12.5", "99999999999"}) {
        setText(ni, "edtNewPasswordTI", password);
        dialogs->clear();
        answer({TMsgResult::Yes, TMsgResult::Yes});
        clearJournal();
        click(ni, "btnFiscalization");
        EXPECT_EQ(dialogs->messages().last(), QStringLiteral("\"%1\" не является целым числом").arg(password));
        // The failed parse comes before any property is set, so the journal has no NewPasswordTI.
        EXPECT_FALSE(journal().contains("NewPasswordTI")) << password;
        EXPECT_FALSE(calls().contains("Fiscalization")) << password;
    }
}

// Like the service-centre passwords, the tax officer's new password is never stored, nor
// restored over what the field holds.
TEST_F(TTaxOfficerPagesTest, TheNewPasswordIsNeverStored)
{
    QTemporaryDir dir;
    QSettings store(dir.filePath("params.ini"), QSettings::IniFormat);
    setText(ni, "edtNewPasswordTI", "24681357");
    SaveControlParams("fmTaxOfficer", &ni, store);
    const QStringList names = store.allKeys();
    // Other fields of the page are saved under keys ending in ".edtRNM" and the like.
    EXPECT_EQ(names.filter(".edtRNM").size(), 1) << "the page's other values are stored";
    for (const QString& name : names) {
        EXPECT_FALSE(name.contains("edtNewPasswordTI")) << name.toStdString();
        // The password's value is not saved under any other key either.
        EXPECT_NE(store.value(name).toString(), "24681357") << name.toStdString();
    }
    // A value an earlier version stored is not taken back.
    store.setValue(names.filter(".edtRNM").value(0).replace("edtRNM", "edtNewPasswordTI"), "13572468");
    setText(ni, "edtNewPasswordTI", "0");
    LoadControlParams("fmTaxOfficer", &ni, store);
    EXPECT_EQ(text(ni, "edtNewPasswordTI"), "0");
}

TEST_F(TTaxOfficerPagesTest, ShortReportsAndEKLZParametersOrAnEmptyPage)
{
    const QList<TEmuSessionRecord> sessions = EmuTaxOfficer::Sessions(device());
    // One Yes answers the tax question this page asks before its first request.
    answer({TMsgResult::Yes});
    setSpin(ni2, "seFirstSessionNumber", 2);
    setSpin(ni2, "seLastSessionNumber", 3);
    click(ni2, "btnGetShortReportInSessionRange");
    EXPECT_EQ(dialogs->shown.size(), 1) << "asked once: the tax password is entered afterwards";
    // Sessions 2 and 3 are indexes 1 and 2; their first and fourth totals are added in raw units
    // and formatted as the driver does.
    const Currency sale = Currency::fromRaw(sessions[1].totals[0].raw() + sessions[2].totals[0].raw());
    const Currency buyReturn = Currency::fromRaw(sessions[1].totals[3].raw() + sessions[2].totals[3].raw());
    EXPECT_EQ(text(ni2, "edtSumm1"), Driver()->AmountToStr(sale));
    EXPECT_EQ(text(ni2, "edtSumm4"), Driver()->AmountToStr(buyReturn));

    click(ni2, "btnReadEKLZActivizationParams");
    EXPECT_EQ(text(ni2, "edtEKLZNumber"), "0123456789");
    EXPECT_EQ(text(ni2, "edtSessionNumber"), "0");
    EXPECT_FALSE(text(ni2, "edtECRDate").isEmpty());

    control<QDateEdit>(ni2, "dtpFirstSessionDate")->setDate(QDate(2003, 12, 8));
    control<QDateEdit>(ni2, "dtpLastSessionDate")->setDate(QDate(2003, 12, 9));
    click(ni2, "btnGetShortReportInDatesRange");
    // The register refuses this date range with 106.
    EXPECT_TRUE(calls().endsWith("GetShortReportInDatesRange→106"));
    // On a refused request the page empties every output field rather than leaving older values.
    for (const char* edit :
        {"edtECRDate", "edtSessionNumber", "edtEKLZNumber", "edtSumm1", "edtSumm2", "edtSumm3", "edtSumm4"})
        EXPECT_EQ(text(ni2, edit), "") << edit;
}

TEST_F(TTaxOfficerPagesTest, WithoutTheTaxPasswordLockOnlyTheSecondPageAsks)
{
    // Restarts the world on the base preset, which has a fiscal storage and no tax password lock.
    Start(TEmuPreset::Base, {&ni, &ni2});
    click(ni, "btnFiscalization");
    click(ni, "btnGetRangeDatesAndSessions");
    EXPECT_TRUE(dialogs->shown.isEmpty());
    // The first page asked nothing, and the register refused both calls with 55.
    EXPECT_TRUE(calls().contains("Fiscalization→55")) << "registers with a fiscal storage refuse";
    EXPECT_TRUE(calls().endsWith("GetRangeDatesAndSessions→55"));

    answer({TMsgResult::No});
    click(ni2, "btnGetShortReportInSessionRange");
    // The second page still asks the tax question on the base preset.
    EXPECT_EQ(dialogs->messages(), QStringList {TaxQuestion});
}
