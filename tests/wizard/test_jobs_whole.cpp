// Whole jobs walked through the wizard's real step table on the emulated register, from the
// connection step to the last step of each job: registration with and without the X5 profile,
// re-registration with and without a new fiscal storage, the OFD link job over each network
// type, and closing the archive with the X5 report.
#include "JobStepsFixture.h"
#include "common/platform/TextFile.h"
#include "common/widgets/FormBuilder.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuOFD.h"
#include "emulator/families/emuReceipts.h"
#include "emulator/families/emuTables.h"
#include "wizard/registration/Checks.h"
#include "wizard/registration/X5Files.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

using enum TFendrixMember;

namespace {
// Job numbers passed to ChooseJob; only the jobs these tests walk are named here.
constexpr int RegistrationJob = 0, ReRegistrationJob = 1, ReRegistrationNewFNJob = 2, CloseFNJob = 4, OFDLinkJob = 5;
// Upper bound in milliseconds for each QTest::qWaitFor on a link-check step, whose status text and
// Next button are polled rather than read once.
constexpr int WaitMs = 10000;
const QString UserINN = QStringLiteral("7702070139");

// Starts from the default world config and moves only the first device's storage to the Fiscalised
// phase, so re-registration and closing jobs find a registered register.
TEmuWorldConfig RegisteredWorld()
{
    TEmuWorldConfig config;
    config.devices[0].fnPhase = TEmuFNPhase::Fiscalised;
    return config;
}

// Adds to JobSteps the walks that several jobs share. Each helper asserts the step it expects
// before it touches that step's controls. An ASSERT inside a void helper leaves only the helper,
// so the calling test goes on after a failed walk and fails later at its own checks.
class WholeJobs : public JobSteps {
protected:
    // Every control lookup goes through the page the controller shows now, so a helper must run
    // while its expected step is on screen.
    QWidget* Current() const { return Controller().CurrentPage; }
    void SetText(const char* name, const QString& text) const { Control<QLineEdit>(Current(), name)->setText(text); }
    QString Text(const char* name) const { return Control<QLineEdit>(Current(), name)->text(); }
    // Read through EmuWorld() on every call, so the helpers follow a world that a test reopens.
    static TEmuDevice& Device() { return EmuWorld().device(); }
    // Files handed to the scripted save and open dialogs live in this test's temporary directory.
    QString Path(const QString& name) const { return files.filePath(name); }

    // The state check of the job passes on a register with a closed session and nothing unsent.
    void PassStateCheck(const char* stepClass)
    {
        ASSERT_TRUE(Shows(stepClass));
        // A disabled Next means the check failed; the OFD status label's text goes into the
        // failure message to show why.
        ASSERT_TRUE(NextEnabled()) << Control<QLabel>(Current(), "lblOFDStatus")->text().toStdString();
        ClickNext();
    }
    // Client type, format version and the OFD values typed by the user.
    void ClientFormatAndOFD(int ffdCode)
    {
        ASSERT_TRUE(Shows("TfmSelectClientType"));
        ClickNext(); // "Юридическое лицо"
        ASSERT_TRUE(Shows("TfmFFD"));
        // The format entry is picked by its code, not by its row; the assert fails when no entry
        // carries that code.
        ASSERT_TRUE(SetComboCode(Control<QComboBox>(Current(), "cbbFFD"), ffdCode));
        ClickNext();
        ASSERT_TRUE(Shows("TfmOFDParams"));
        FillOFD();
        ClickNext();
    }
    // Fills every OFD and KM server field of the current page. The port is typed as text, and the
    // tests later read 21101 back from the register as an integer field.
    void FillOFD() const
    {
        SetText("edtOFDServer", "ofd.example.ru");
        SetText("edtOFDPort", "21101");
        SetText("edtOFDName", "ОФД Пример");
        SetText("edtOFDUrl", "www.ofd.example.ru");
        SetText("edtINNOFD", "7704358518");
        SetText("edtTaxOfficeURL", "www.nalog.gov.ru");
        SetText("edtServerKM", "km.example.ru");
        SetText("edtPortKM", "7790");
        SetText("edtSenderEmail", "kkt@example.ru");
    }
    // User data, INN and registration number (typed only when the step takes them) and the
    // work modes, up to the summary.
    void UserINNAndWorkMode(bool typeINN, const QString& reasonCodes = {})
    {
        ASSERT_TRUE(Shows("TfmUserParams"));
        SetText("edtUser", "ООО \"Лютик\"");
        SetText("edtOperator", "Петрова");
        SetText("edtAddress", "г. Тверь, ул. Советская, д. 3");
        SetText("edtPaymentPlace", "Зал 2");
        ClickNext();
        ASSERT_TRUE(Shows("TfmINN"));
        // The first registration and the new-storage job type an INN and a registration number.
        // The re-registration without a new storage passes false and keeps the register's own. The
        // number is built from the INN and the emulated device's serial.
        if (typeINN) {
            SetText("edtINN", UserINN);
            SetText("edtRNM", MakeRNM("0000000007", UserINN, Device().config().serial));
        }
        ClickNext();
        // The dialog messages are joined into the failure text, so a rejected INN or number shows
        // what the step said.
        ASSERT_TRUE(Shows("TfmWorkMode")) << dialogs->messages().join(" | ").toStdString();
        auto* tax = Control<QCheckBox>(Current(), "chkTax1");
        // The box is clicked only when it is unchecked, so it ends checked whatever its starting
        // state. Clicking a box that is already checked would clear it.
        if (!tax->isChecked())
            tax->click();
        // Reason codes are typed only when given; the re-registration without a new storage passes
        // "1", which comes back as reasonCodeEx.
        if (!reasonCodes.isEmpty())
            SetText("edtReasonCodes", reasonCodes);
        ClickNext();
    }
    // The summary registers; the result step shows the outcome; the job ends at the start.
    void RegisterAndFinish(const char* resultHeading)
    {
        ASSERT_TRUE(Shows("TfmFiscalizationBefore")) << dialogs->messages().join(" | ").toStdString();
        ClickNext();
        ASSERT_TRUE(Shows("TfmFiscalizationInfo")) << dialogs->messages().join(" | ").toStdString();
        // The heading is the only thing on the result step that tells a registration from a
        // re-registration.
        EXPECT_EQ(Control<QLabel>(Current(), "lbl1")->text(), resultHeading);
        // No message may have appeared anywhere along the walk, not only on this step.
        EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->messages().join(" | ").toStdString();
        Finish();
    }
    // From the result step two Nexts pass the final message and return the wizard to the
    // connection step, where every job starts.
    void Finish()
    {
        ClickNext();
        ASSERT_TRUE(Shows("TfmFinalMessage"));
        ClickNext();
        EXPECT_TRUE(Shows("TfmConnectDevice"));
    }
    // The registration the emulated storage made last.
    static TEmuFNRegistration LastRegistration() { return EmuFN::Registrations(Device()).last().registration; }

    // Removed with the fixture, and the test's files go with it.
    QTemporaryDir files;
};

} // namespace

TEST_F(WholeJobs, RegistrationOfANewRegister)
{
    OpenAtJobChoice(FreshWorld());
    ChooseJob(RegistrationJob);
    PassStateCheck("TFmCheckStatusBeforeRegistration");
    ASSERT_TRUE(Shows("TfmEnterSerial"));
    ClickNext(); // the register has its serial
    // Format code 4 is handed to SetComboCode without further meaning here; the new-storage test
    // uses 2.
    ClientFormatAndOFD(4);
    UserINNAndWorkMode(true);
    RegisterAndFinish("Произведена фискализация ККТ со следующими параметрами:");

    EXPECT_EQ(EmuFN::Phase(Device()), TEmuFNPhase::Fiscalised);
    const TEmuFNRegistration r = LastRegistration();
    // Report type 0 for a first registration, against 2 and 1 in the two re-registration tests.
    EXPECT_EQ(r.reportType, 0);
    EXPECT_EQ(r.inn, UserINN);
    // The only tax box ticked was chkTax1, and it arrives as 0x02 in the registration.
    EXPECT_EQ(r.taxType, 0x02);
    // Register tables are read back by table, row and field number. The INN field is trimmed
    // because the stored text may carry padding, while the name field is compared as stored.
    EXPECT_EQ(EmuTables::FieldText(Device(), 18, 1, 2).trimmed(), UserINN);
    EXPECT_EQ(EmuTables::FieldText(Device(), 18, 1, 7), "ООО \"Лютик\"");
    EXPECT_EQ(EmuTables::FieldText(Device(), 19, 1, 1), "ofd.example.ru");
    EXPECT_EQ(EmuTables::FieldInt(Device(), 19, 1, 2), 21101);
    EXPECT_EQ(EmuTables::FieldText(Device(), 19, 1, 5), "km.example.ru");
}

TEST_F(WholeJobs, RegistrationWithTheX5Files)
{
    // Opens with the X5 profile, which inserts the X5 parameter steps after the serial step;
    // ToJobChoice then walks to the job list.
    Open(FreshWorld(), true);
    ToJobChoice();
    ChooseJob(RegistrationJob);
    PassStateCheck("TFmCheckStatusBeforeRegistration");
    ASSERT_TRUE(Shows("TfmEnterSerial"));
    ClickNext();
    // The register's parameters for the chain.
    ASSERT_TRUE(Shows("TfmKKTParamsX5"));
    SetText("edtFactoryCode", "77");
    // The scripted dialog answers the next save question with this path; the exists check proves
    // the step wrote the parameters there.
    dialogs->paths << Path("params.txt");
    ClickNext();
    ASSERT_TRUE(QFile::exists(Path("params.txt")));
    // The chain's registration file: excise and lottery among the flags.
    ASSERT_TRUE(Shows("TfmOpenRegParamsX5"));
    // Built from the same INN and the emulated serial, so the number in the file matches this
    // register.
    const QString rnm = MakeRNM("0000000003", UserINN, Device().config().serial);
    // Every flag in the file is 0 except the lottery and the excise flags, which the work-mode
    // check below looks for.
    SaveLinesToFile(
        {"наименование пользователя: ООО Ромашка", "адрес: г. Москва", "ИНН пользователя: " + UserINN,
            "рег. номер ККТ: " + rnm, "системы налогообложения: 0", "Признак банковского агента: 0",
            "Признак банковского субагента: 0", "признак платежного агента: 0", "Признак платежного субагента: 0",
            "автономный режим: 0", "признак АС БСО: 0", "признак шифрования: 0", "автоматический режим: 0",
            "признак услуги: 0", "признак расчетов в интернете: 0", "признак лотереи: 1",
            "признак развозной торговли: 0", "признак продажи подакцизных товаров: 1", "признак проведения игр: 0",
            "признак платежный терминал: 0", "признак установки принтера в автомате: 0", "место расчетов: Магазин",
            "наименование ОФД: ОФД", "ИНН ОФД: 7704358518", "Сервер ОФД: ofd.x5.example", "Порт: 7777"},
        Path("reg.txt"));
    dialogs->paths << Path("reg.txt");
    ClickNext();
    // Reaching this step proves the file was read and accepted; any message it raised is printed
    // on failure.
    ASSERT_TRUE(Shows("TfmRegParamsX5")) << dialogs->messages().join(" | ").toStdString();
    SetText("edtCashierName", "Иванова А. А.");
    SetText("edtCashierPosition", "Кассир");
    Control<QComboBox>(Current(), "cbbFFD")->setCurrentIndex(2); // format 1.05
    ClickNext();
    ASSERT_TRUE(Shows("TfmFiscalizationBefore")) << dialogs->messages().join(" | ").toStdString();
    ClickNext();
    ASSERT_TRUE(Shows("TfmFiscalizationInfo")) << dialogs->messages().join(" | ").toStdString();

    // The excise and lottery flags went out as extended work modes.
    EXPECT_EQ(EmuFN::Phase(Device()), TEmuFNPhase::Fiscalised);
    const TEmuFNRegistration r = LastRegistration();
    EXPECT_EQ(r.inn, UserINN);
    // The two flags set to 1 in the file give exactly these two bits, and every other flag leaves
    // no bit.
    EXPECT_EQ(r.workModeEx, 0x01 | 0x04);
    // The OFD server comes from the chain's file, since no OFD field was typed in this job.
    EXPECT_EQ(EmuTables::FieldText(Device(), 19, 1, 1), "ofd.x5.example");

    // The registration report under the X5 name.
    auto* save = Control<QPushButton>(Current(), "btnSaveX5");
    ASSERT_TRUE(save->isVisible());
    // Cleared so that the shown list holds only the save question asked by the button.
    dialogs->clear();
    dialogs->paths << Path("report.txt");
    Click(save);
    ASSERT_EQ(dialogs->shown.size(), 1);
    const TRegParams& p = Controller().RegParams;
    // The suggested file name is built from the registration's date, the first-registration kind,
    // the factory code typed earlier and the register's serial.
    EXPECT_EQ(dialogs->shown[0].text, X5FileName(p.DateTime.date(), X5DocFirstRegistration, "77", "0012345678"));
    EXPECT_EQ(LoadLinesFromFile(Path("report.txt")), X5RegReportLines(p));
    // The line count pins the report layout, beyond the equality with X5RegReportLines.
    EXPECT_EQ(X5RegReportLines(p).size(), 39);
    Finish();
}

TEST_F(WholeJobs, ReRegistrationWithoutANewFiscalStorageOnThePresetRegister)
{
    OpenAtJobChoice(RegisteredWorld());
    // Delivers the preset register's documents so the state check finds nothing unsent.
    EmuOFD::Deliver(Device(), -1);
    // Counted first so the test can show that exactly one registration was added.
    const int registrations = EmuFN::Registrations(Device()).size();
    ChooseJob(ReRegistrationJob);
    PassStateCheck("TFmCheckStatusBeforeReRegistration");
    ClientFormatAndOFD(4);
    ASSERT_TRUE(Shows("TfmUserParams"));
    // No INN typed, so the register keeps its own; "1" goes into the reason codes.
    UserINNAndWorkMode(false, "1");
    RegisterAndFinish("Произведена перерегистрация ККТ со следующими параметрами:");

    // The register's own INN and number, kept; no question about the number.
    ASSERT_EQ(EmuFN::Registrations(Device()).size(), registrations + 1);
    const TEmuFNRegistration r = LastRegistration();
    // Report type 2 for a re-registration that keeps the storage.
    EXPECT_EQ(r.reportType, 2);
    // The INN stays the one already held in the register table, and the kept number still checks
    // against it and the serial.
    EXPECT_EQ(r.inn, EmuTables::FieldText(Device(), 18, 1, 2).trimmed());
    EXPECT_TRUE(CheckRNM(r.rnm, r.inn, Device().config().serial));
    EXPECT_EQ(r.reasonCodeEx, 1u);
}

TEST_F(WholeJobs, ReRegistrationWithANewFiscalStorage)
{
    OpenAtJobChoice(RegisteredWorld());
    EmuOFD::Deliver(Device(), -1);
    EmuFN::ReplaceFN(Device()); // a fresh storage put into the registered register
    ChooseJob(ReRegistrationNewFNJob);
    PassStateCheck("TFmCheckStatusBeforeReRegistration");
    ClientFormatAndOFD(2);
    UserINNAndWorkMode(true);
    RegisterAndFinish("Произведена перерегистрация ККТ со следующими параметрами:");
    const TEmuFNRegistration r = LastRegistration();
    // Report type 1 for a re-registration onto a new storage; the new storage ends fiscalised with
    // the typed INN.
    EXPECT_EQ(r.reportType, 1);
    EXPECT_EQ(EmuFN::Phase(Device()), TEmuFNPhase::Fiscalised);
    EXPECT_EQ(r.inn, UserINN);
    EXPECT_EQ(EmuTables::FieldText(Device(), 18, 1, 2).trimmed(), UserINN);
}

TEST_F(WholeJobs, OFDLinkOverEachNetworkType)
{
    // Each case gives the list row to pick on the network-type step, the settings step that row
    // leads to, and the link-check step that follows, if there is one.
    const struct {
        int row;
        const char* settings;
        const char* check; // empty: no link check
    } cases[] = {
        {0, "TfmEthernetParams", "TfmCheckEthernet"}, {1, "TfmWiFiParams", ""}, {2, "TfmRNDISParams", "TfmCheckRNDIS"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        // Every case starts from a new window and an empty dialog script, so one case's pages and
        // messages cannot carry into the next.
        window.reset();
        dialogs->clear();
        OpenAtJobChoice(FreshWorld());
        ChooseJob(OFDLinkJob);
        ASSERT_TRUE(Shows("TfmOFDParams"));
        FillOFD();
        ClickNext();
        ASSERT_TRUE(Shows("TfmSelectNetType")) << dialogs->messages().join(" | ").toStdString();
        // The OFD values reach the register when the OFD step is left, before any network type is
        // chosen.
        EXPECT_EQ(EmuTables::FieldText(Device(), 19, 1, 1), "ofd.example.ru");
        EXPECT_EQ(EmuTables::FieldInt(Device(), 19, 1, 2), 21101);
        Control<QListWidget>(Current(), "listBox")->setCurrentRow(c.row);
        ClickNext();
        ASSERT_TRUE(Shows(c.settings));
        // Only Wi-Fi needs typed values. DHCP is switched on only if it is off, since a click on a
        // checked box would clear it.
        if (c.row == 1) {
            SetText("edtWiFiSSID", "Склад");
            SetText("edtWiFiPass", "secret-1");
            auto* dhcp = Control<QCheckBox>(Current(), "chkDHCP");
            if (!dhcp->isChecked())
                Click(dhcp);
        }
        ClickNext();
        // Exactly one message, the confirmation that the settings were written, for every network
        // type.
        ASSERT_EQ(dialogs->messages().size(), 1);
        EXPECT_TRUE(dialogs->messages()[0].endsWith("успешно записаны.\r\nПерезагрузите устройство и нажмите \"ОК\""));
        // An empty check name points at its terminating zero, so the Wi-Fi case skips the link
        // check.
        if (*c.check) {
            ASSERT_TRUE(Shows(c.check));
            const QWidget* check = Current();
            // The status label changes while the check runs, so it is polled for up to WaitMs; on
            // timeout its last text is printed.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return Control<QLabel>(check, "lblStatus")->text().startsWith("Связь успешно установлена"); },
                WaitMs))
                << Control<QLabel>(check, "lblStatus")->text().toStdString();
            // Next may become enabled after the status text changes, so it gets its own wait.
            ASSERT_TRUE(QTest::qWaitFor([&] { return NextEnabled(); }, WaitMs));
            ClickNext();
        }
        // With or without a link check, every case ends on the exchange-state step and then
        // returns to the start.
        ASSERT_TRUE(Shows("TfmOFDExchangeState"));
        Finish();
    }
}

TEST_F(WholeJobs, ClosingTheArchiveWithTheX5Report)
{
    // Opens with the X5 profile, as in the X5 registration test.
    Open(RegisteredWorld(), true);
    ToJobChoice();
    EmuOFD::Deliver(Device(), -1);
    ChooseJob(CloseFNJob);
    PassStateCheck("TFmCheckStatusBeforeCloseFN");
    ASSERT_TRUE(Shows("TfmBeforeCloseFN"));
    SetText("edtCashier", "Кассир Иванова");
    // Marks the driver journal so that CallsSince returns only the calls made by the closing and
    // the reads after it.
    const quint64 mark = Mark();
    ClickNext();
    ASSERT_TRUE(Shows("TfmCloseFN"));
    EXPECT_EQ(EmuFN::Phase(Device()), TEmuFNPhase::Closed);
    // The closing report's values are read right after the closing, in this order.
    const QString calls = CallsSince(mark);
    // The closing is followed at once by the reads that feed the report, and the walk ends with a
    // disconnect.
    EXPECT_TRUE(calls.contains("FNCloseFiscalMode→0; ReadModelParamValue→0; ReadTable→0")) << calls.toStdString();
    EXPECT_TRUE(
        calls.endsWith("ReadTable→0; FNGetStatus→0; FNFindDocument→0; FNGetCurrentSessionParams→0; Disconnect→0"))
        << calls.toStdString();
    auto* code = Control<QLineEdit>(Current(), "edtX5FactoryCode");
    ASSERT_TRUE(code->isVisible());
    EXPECT_EQ(Control<QLabel>(Current(), "lblX5FactoryCode")->text(), "Код завода:");
    code->setText("12");

    // Taken before saving, so the expected file name and lines use the closing document's date,
    // number and fiscal sign.
    const TEmuFNDocument closing = EmuFN::Archive(Device()).last();
    dialogs->clear();
    dialogs->paths << Path("close.txt");
    Click(Control<QPushButton>(Current(), "btnSaveX5"));
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_EQ(dialogs->shown[0].text, X5FileName(closing.dateTime.date(), X5DocCloseFN, "12", "0012345678"));
    EXPECT_EQ(dialogs->shown[0].defaultSuffix, "txt");
    const QStringList lines = LoadLinesFromFile(Path("close.txt"));
    // The file layout is fixed at 17 lines; the checks below index into it.
    ASSERT_EQ(lines.size(), 17);
    EXPECT_EQ(lines[6], "ИНН пользователя: " + EmuTables::FieldText(Device(), 18, 1, 2).trimmed());
    EXPECT_EQ(lines[8], "зав. номер ККТ: 0012345678");
    EXPECT_EQ(lines[13], "зав. номер ФН: " + Device().config().fnSerial);
    EXPECT_EQ(lines[15], "порядковый номер ФД: " + QString::number(closing.number));
    EXPECT_EQ(lines[16], "ФП документа: " + QString::number(closing.fiscalSign));

    // Without the X5 profile the X5 controls stay hidden.
    window.reset();
    // The window is gone before the marker file is removed. remove fails when the file is absent,
    // which proves the first part ran with the profile.
    ASSERT_TRUE(QFile::remove(QDir(folder.path()).filePath("X5.ini")));
    OpenAtJobChoice(RegisteredWorld());
    EmuOFD::Deliver(Device(), -1);
    ChooseJob(CloseFNJob);
    // Passes the state check without the assert that PassStateCheck makes.
    ClickNext();
    SetText("edtCashier", "Кассир");
    ClickNext();
    ASSERT_TRUE(Shows("TfmCloseFN"));
    EXPECT_FALSE(Control<QPushButton>(Current(), "btnSaveX5")->isVisible());
    EXPECT_FALSE(Control<QLineEdit>(Current(), "edtX5FactoryCode")->isVisible());
    ClickNext();
    // Without the profile, Next from the closing step leads back to the work-type step.
    EXPECT_TRUE(Shows("TfmSelectWorkType"));
}

TEST_F(WholeJobs, CloseSessionCancelsADocumentLeftOpenThenTheJobGoesOn)
{
    // Starts from the registered world, with the wizard already waiting at the job choice.
    OpenAtJobChoice(RegisteredWorld());
    {
        // Another program left a receipt open in a session of its own.
        TFendrix other;
        other.setCheckType(1);
        other.setPrice(Currency::fromDouble(10));
        other.setQuantity(1);
        other.setTax1(1);
        other.setPaymentTypeSign(4);
        other.setPaymentItemSign(1);
        other.setStringForPrinting(QStringLiteral("Товар"));
        // FNOperation returns 0 when the operation went through, and the receipt is left open.
        ASSERT_EQ(other.FNOperation(), 0);
    }
    ASSERT_TRUE(EmuReceipts::IsOpen(Device()));
    EmuOFD::Deliver(Device(), -1);
    ChooseJob(CloseFNJob);
    ASSERT_TRUE(Shows("TFmCheckStatusBeforeCloseFN"));
    // The open receipt makes the state check fail, so Next stays disabled.
    EXPECT_FALSE(NextEnabled());
    const quint64 mark = Mark();
    // The close-session button cancels the open receipt and then prints the report that closes the
    // session, in the call order asserted below.
    Click(Control<QPushButton>(Current(), "btnCloseSession"));
    EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->messages().join(" | ").toStdString();
    EXPECT_TRUE(CallsSince(mark).contains("GetECRStatus→0; SysAdminCancelCheck→0; WaitForPrinting→0; "
                                          "PrintReportWithCleaning→0; WaitForPrinting→0"))
        << CallsSince(mark).toStdString();
    EXPECT_FALSE(EmuReceipts::IsOpen(Device()));
    EXPECT_FALSE(EmuFN::SessionOpen(Device()));
    // Once the operator has the session's documents the job goes on.
    EmuOFD::Deliver(Device(), -1);
    Click(Control<QPushButton>(Current(), "btnUpdataState"));
    PassStateCheck("TFmCheckStatusBeforeCloseFN");
    EXPECT_TRUE(Shows("TfmBeforeCloseFN"));
}
