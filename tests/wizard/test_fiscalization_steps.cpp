// The registration data and fiscalisation steps through the wizard's window: user data,
// INN and registration number, the summary that registers, and the result with its
// printing and saving.
#include "SteppedRetryTimer.h"
#include "WizardStepFixture.h"
#include "common/text/CodePage.h"
#include "driver/Fendrix.h"
#include "emulator/EmuErrors.h"
#include "emulator/families/emuPaper.h"
#include "emulator/families/emuTables.h"
#include "wizard/registration/Checks.h"
#include "wizard/registration/Slip.h"
#include "wizard/steps/fmuFiscalizationBefore.h"
#include "wizard/steps/fmuFiscalizationInfo.h"
#include "wizard/steps/fmuINN.h"
#include "wizard/steps/fmuUserParams.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>

using enum TFendrixMember;

namespace {

// Opens single steps of the registration path in the window, with sample registration parameters
// in the controller and the emulated register behind the shared driver.
class FiscalizationSteps : public WizardStepTest {
protected:
    // A register with an unregistered fiscal storage and the given font 1 and cutter.
    void ResetFreshRegister(int charWidth = 12, bool cutter = true)
    {
        TEmuWorldConfig config;
        config.devices[0].fnPhase = TEmuFNPhase::Fresh;
        config.devices[0].fonts = {{576, charWidth, 24}, {576, 24, 48}};
        // Model parameter 35 decides whether CutCheck follows printing, as the printing test
        // checks.
        config.devices[0].modelParams[35] = cutter;
        ResetEmuWorld(config);
        TRegParams& p = Controller().RegParams;
        // The registration number is rebuilt from the reset device's serial, so it fits the
        // register that is about to be registered.
        p.RNM = MakeRNM("0000000001", p.INN, config.devices[0].serial);
    }
    // Journal id of the wizard's driver, used to keep only its entries.
    int Object() const { return EmuObjectId(wizard::Driver()); }
    QStringList Calls(quint64 since) const
    {
        QStringList calls;
        // Only call entries of this driver after the mark, as text such as "Disconnect→0".
        for (const TEmuJournalEntry& e : EmuWorld().journal().entries({Object(), since}))
            if (e.kind == TEmuJournalKind::Call)
                calls << e.text();
        return calls;
    }
    // The result memo split into lines on '\n'.
    QStringList MemoLines() const { return Control<QPlainTextEdit>("Memo")->toPlainText().split('\n'); }
    // From the summary through a successful registration to the result step.
    void RegisterFirstTime()
    {
        // An ASSERT here returns only from the helper; the caller then reads whatever step is
        // current.
        ASSERT_NE(Open<TfmFiscalizationBefore>(), nullptr);
        ClickNext();
        // On failure the recorded messages tell why the registration stayed on the summary.
        ASSERT_NE(Current<TfmFiscalizationInfo>(), nullptr) << TakeMessages().join("\n").toStdString();
    }
};

TEST_F(FiscalizationSteps, UserDataComesFromTheParametersOrTheRegisterAndIsStored)
{
    TRegParams& p = Controller().RegParams;
    // Empty user data makes the step take these values from the register rather than from the
    // parameters.
    p.User.clear();
    p.Address.clear();
    p.PayPlace.clear();
    p.SenderEmail = "kkt@example.ru";
    ASSERT_NE(Open<TfmUserParams>(), nullptr);
    EXPECT_EQ(Edit("edtUser")->text(), "ООО \"ОБРАЗЕЦ\"");
    EXPECT_EQ(Edit("edtOperator")->text(), "Иванов");
    EXPECT_EQ(Edit("edtAddress")->text(), "г. Москва, ул. Примерная, д. 1");
    EXPECT_EQ(Edit("edtPaymentPlace")->text(), "Магазин");
    EXPECT_EQ(Edit("edtSenderEmail")->text(), "kkt@example.ru");
    // Opening the step reads the register and ends with a successful Disconnect.
    EXPECT_TRUE(EmuWorld().journal().callsText({Object()}).endsWith("Disconnect→0"));

    SetText("edtCashierINN", "500100732259");
    ClickNext();
    EXPECT_TRUE(TakeMessages().isEmpty());
    EXPECT_EQ(Controller().NextPageClass, TPageClass("TfmINN"));
    EXPECT_EQ(Controller().CurrentPage, Current<TfmINN>());
    // All six fields are written back into the parameters on Next.
    EXPECT_EQ(QStringList({p.User, p.Cashier, p.Address, p.PayPlace, p.SenderEmail, p.CashierINN}),
        QStringList({"ООО \"ОБРАЗЕЦ\"", "Иванов", "г. Москва, ул. Примерная, д. 1", "Магазин", "kkt@example.ru",
            "500100732259"}));
}

TEST_F(FiscalizationSteps, UserDataChecks)
{
    struct TCase {
        const char* name;
        int ffd;
        QString address, place, email, cashierINN;
        QList<TMsgResult> answers;
        // Every case is checked against the full list of boxes shown, in order.
        QStringList shown; // every message box, questions included
        bool passes;
    };
    const QString ask = "Не введено место расчета\r\nПродолжить?\r\n";
    const QList<TCase> cases = {
        {"no address and no place", 2, "", "", "a@b", "", {}, {}, true},
        {"address without place, OK", 2, "Адрес", "", "a@b", "", {TMsgResult::Ok}, {ask}, true},
        {"address without place, Cancel", 2, "Адрес", "", "a@b", "", {TMsgResult::Cancel},
            {ask, "Введите значение \"Место расчетов\"!"}, false},
        {"place without address", 2, "", "Место", "a@b", "", {}, {"Введите значение \"Адрес организации\"!"}, false},
        {"no e-mail", 2, "Адрес", "Место", "", "", {}, {"Введите значение \"E-mail отправителя\"!"}, false},
        {"e-mail ending with @", 2, "Адрес", "Место", "a@", "", {}, {"Введен некорректный E-mail отправителя"}, false},
        {"format 1.0 needs no e-mail", 1, "Адрес", "", "", "", {}, {}, true},
        {"wrong cashier INN", 1, "Адрес", "", "", "500100732258", {}, {"Введен невалидный \"ИНН кассира\" !"}, false},
    };
    for (const TCase& c : cases) {
        // Parameters are reset for each case so that an earlier case's values cannot leak in.
        Controller().RegParams = SampleRegParams();
        Controller().RegParams.FFD = c.ffd;
        Open<TfmUserParams>();
        SetText("edtAddress", c.address);
        SetText("edtPaymentPlace", c.place);
        SetText("edtSenderEmail", c.email);
        SetText("edtCashierINN", c.cashierINN);
        // Cleared just before Next so only this click's boxes are compared.
        dialogs->clear();
        // Answers are queued in order for the questions the step asks.
        for (TMsgResult answer : c.answers)
            dialogs->answers.enqueue(answer);
        ClickNext();
        EXPECT_EQ(dialogs->messages(), c.shown) << c.name;
        EXPECT_EQ(Current<TfmINN>() != nullptr, c.passes) << c.name;
        // The place question has the title "Внимание" and OK as its default button.
        if (!c.shown.isEmpty() && c.shown[0] == ask) {
            EXPECT_EQ(dialogs->shown[0].title, "Внимание");
            EXPECT_EQ(dialogs->shown[0].defaultButton, TMsgResult::Ok);
        }
        window.reset();
    }
}

TEST_F(FiscalizationSteps, ReRegistrationWithoutANewStorageShowsTheRegistersINNAndNumberLocked)
{
    TEmuDevice& device = EmuWorld().device();
    // The register's table 18 holds the INN padded with spaces and the registration number; the
    // step shows the INN without the padding.
    EmuTables::SetField(device, 18, 1, 2, "7707083893  ");
    EmuTables::SetField(device, 18, 1, 3, "0000000001010091");
    TRegParams& p = Controller().RegParams;
    p.FirstTime = false;
    // A re-registration without a new storage takes both values from the register and locks the
    // edits.
    p.NewFN = false;
    Open<TfmINN>();
    EXPECT_EQ(Edit("edtINN")->text(), "7707083893");
    EXPECT_EQ(Edit("edtRNM")->text(), "0000000001010091");
    EXPECT_FALSE(Edit("edtINN")->isEnabled());
    EXPECT_FALSE(Edit("edtRNM")->isEnabled());
    EXPECT_TRUE(Control<QLabel>("lblInfo")->isVisible());

    // A sole trader's 12-digit INN stays whole when "Юридическое лицо" was chosen.
    window.reset();
    EmuTables::SetField(device, 18, 1, 2, "500100732259");
    // A 12-digit INN in the register is shown whole even though Yur asks for a 10-digit one.
    Controller().Yur = true;
    Open<TfmINN>();
    EXPECT_EQ(Edit("edtINN")->text(), "500100732259");

    // A first registration starts with empty, open edits sized for the kind of user.
    window.reset();
    p.FirstTime = true;
    Controller().Yur = true;
    Open<TfmINN>();
    EXPECT_EQ(Edit("edtINN")->text(), "");
    EXPECT_TRUE(Edit("edtINN")->isEnabled());
    // Yur limits the INN to 10 digits; the registration number takes up to 20.
    EXPECT_EQ(Edit("edtINN")->maxLength(), 10);
    EXPECT_EQ(Edit("edtRNM")->maxLength(), 20);
    EXPECT_FALSE(Control<QLabel>("lblInfo")->isVisible());
    QTest::keyClicks(Edit("edtINN"), "77a07");
    // Non-digit keys are dropped, so "77a07" gives 7707.
    EXPECT_EQ(Edit("edtINN")->text(), "7707");
}

TEST_F(FiscalizationSteps, INNAndRegistrationNumberChecks)
{
    const QString serial = EmuWorld().device().config().serial;
    const QString goodRNM = MakeRNM("0000000001", "7707083893", serial);
    Open<TfmINN>();
    // Each refused pair is matched by index to its one message: a wrong INN, an empty INN, an
    // empty number.
    const QList<std::pair<QString, QString>> refused = {{"7707083894", goodRNM}, {"", goodRNM}, {"7707083893", ""}};
    const QStringList messages = {"Введен некорректный ИНН!", "Введен некорректный ИНН!", "Введите РНМ!"};
    for (int i = 0; i < refused.size(); ++i) {
        SetText("edtINN", refused[i].first);
        SetText("edtRNM", refused[i].second);
        ClickNext();
        EXPECT_EQ(TakeMessages(), QStringList({messages[i]})) << i;
    }

    // A number that does not fit the INN and serial: Cancel stays silently, OK goes on.
    SetText("edtINN", "7707083893");
    // This number does not fit the INN and serial, so Next asks whether to continue, with Cancel
    // as the default button.
    SetText("edtRNM", "0000000001000000");
    ClickNext();
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_EQ(dialogs->shown[0].text, "Введен некорректный РНМ для данной ККТ\r\nВсе равно продолжить?");
    EXPECT_EQ(dialogs->shown[0].title, "Внимание!");
    EXPECT_EQ(dialogs->shown[0].defaultButton, TMsgResult::Cancel);
    EXPECT_EQ(Controller().CurrentPage, Current<TfmINN>());
    dialogs->clear();
    dialogs->answers.enqueue(TMsgResult::Ok);
    // The INN is cleared before the confirmed Next so that its value afterwards proves the step
    // stored it.
    Controller().RegParams.INN.clear();
    ClickNext();
    EXPECT_EQ(Controller().NextPageClass, TPageClass("TfmWorkMode"));
    EXPECT_EQ(Controller().RegParams.INN, "7707083893");
    EXPECT_EQ(Controller().RegParams.RNM, "0000000001000000");

    // A fitting number asks nothing.
    window.reset();
    Open<TfmINN>();
    SetText("edtINN", "7707083893");
    SetText("edtRNM", goodRNM);
    dialogs->clear();
    ClickNext();
    EXPECT_TRUE(dialogs->messages().isEmpty());
    EXPECT_EQ(Controller().RegParams.RNM, goodRNM);
    // A passing Next ends with a successful Disconnect of the driver.
    EXPECT_TRUE(EmuWorld().journal().callsText({Object()}).endsWith("Disconnect→0"));
}

TEST_F(FiscalizationSteps, TheSummaryRegistersAndTheResultIsReadBack)
{
    ResetFreshRegister();
    TRegParams& p = Controller().RegParams;
    const QString serial = EmuWorld().device().config().serial;
    // Both serials are cleared so the summary must read them from the register.
    p.KKTSerial.clear();
    p.FNSerial.clear();
    ASSERT_NE(Open<TfmFiscalizationBefore>(), nullptr);
    EXPECT_EQ(Control<QLabel>("lbl1")->text(), "Будет произведена регистрация ККТ со следующими параметрами:");
    EXPECT_EQ(p.KKTSerial, serial);
    EXPECT_EQ(p.FNSerial, EmuWorld().device().config().fnSerial);
    // The expected memo is built with the same slip builder, widths 80 and 24, and must match line
    // by line.
    TSlip slip(80);
    slip.SetWidth2(24);
    BuildRegistrationSlip(slip, false, p);
    EXPECT_EQ(MemoLines(), slip.Lines());

    const quint64 mark = EmuWorld().journal().mark();
    ClickNext();
    ASSERT_EQ(Controller().CurrentPage, Current<TfmFiscalizationInfo>()) << TakeMessages().join("\n").toStdString();
    // Registration goes through FNBuildRegistrationReport, which must have answered 0.
    EXPECT_TRUE(Calls(mark).contains("FNBuildRegistrationReport→0"));
    EXPECT_EQ(Control<QLabel>("lbl1")->text(), "Произведена фискализация ККТ со следующими параметрами:");
    // The result step reads the new registration number, INN, document type, version, fiscal sign
    // and document number back into the parameters.
    EXPECT_EQ(p.RNM, MakeRNM("0000000001", "7707083893", serial));
    EXPECT_EQ(p.INN, "7707083893");
    EXPECT_EQ(p.DocType, 1);
    EXPECT_EQ(p.VersionKKT, "001");
    EXPECT_FALSE(p.FiscalSign.isEmpty());
    EXPECT_GT(p.DocNumber, 0);
    const QStringList lines = MemoLines();
    // The widest result line is 576 / 12, that is 48 characters.
    EXPECT_EQ(
        std::max_element(lines.begin(), lines.end(), [](auto& a, auto& b) { return a.size() < b.size(); })->size(),
        576 / 12);
    EXPECT_TRUE(lines.join('\n').contains(p.RNM));
    EXPECT_TRUE(TakeMessages().isEmpty());
}

TEST_F(FiscalizationSteps, AFailedRegistrationStaysOnTheSummaryWithTheDriversError)
{
    ResetFreshRegister();
    // Every registration report call fails with FNNoData, so Next reports the driver's error and
    // stays.
    EmuWorld().scripts().always(FNBuildRegistrationReport, EmuCode::FNNoData);
    Open<TfmFiscalizationBefore>();
    ClickNext();
    EXPECT_EQ(Controller().CurrentPage, Current<TfmFiscalizationBefore>());
    const QStringList messages = TakeMessages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Ошибка ")) << messages[0].toStdString();
    // The driver is disconnected even after the failure.
    EXPECT_TRUE(EmuWorld().journal().callsText({Object()}).endsWith("Disconnect→0"));
}

TEST_F(FiscalizationSteps, WithoutACharacterWidthTheResultIsFortyCharactersWide)
{
    ResetFreshRegister(0);
    RegisterFirstTime();
    const QStringList lines = MemoLines();
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max<int>(widest, line.size());
    // With a character width of 0 the result falls back to 40 characters per line.
    EXPECT_EQ(widest, 40);
}

TEST_F(FiscalizationSteps, PrintingRetriesBusyLinesThenFeedsAndCutsWhenThereIsACutter)
{
    for (const bool cutter : {true, false}) {
        ResetFreshRegister(12, cutter);
        RegisterFirstTime();
        const QStringList lines = MemoLines();
        ASSERT_GT(lines.size(), 2);
        // The next seven PrintString calls answer 80, the busy code the retry waits on.
        EmuWorld().scripts().next(PrintString, 80, 7);
        const quint64 mark = EmuWorld().journal().mark();
        // The timer collects the pauses the retry asks for in sleeps instead of waiting.
        TSteppedRetryTimer timer;
        Click("btnPrintReceipt");
        EXPECT_EQ(timer.sleeps, QList<int>(7, 50)) << "a 50 ms pause after each busy answer";
        QStringList prints;
        QStringList rest;
        for (const QString& call : Calls(mark))
            (call.startsWith("PrintString") ? prints : rest) << call;
        // Five tries of the first line, three of the second (two busy answers), one of each other.
        EXPECT_EQ(prints.size(), 5 + 3 + lines.size() - 2) << cutter;
        // The first seven prints are the scripted busy answers; the counts above follow from them.
        EXPECT_EQ(prints.mid(0, 7), QStringList(7, "PrintString→80"));
        // After the lines: feed, wait for printing and a model parameter read, then CutCheck only
        // with a cutter, then Disconnect.
        QStringList expected = {"FeedDocument→0", "WaitForPrinting→0", "ReadModelParamValue→0"};
        if (cutter)
            expected << "CutCheck→0";
        expected << "Disconnect→0";
        EXPECT_EQ(rest, expected) << cutter;
        // The last memo line reached the emulated paper.
        EXPECT_TRUE(EmuPaper::Lines(EmuWorld().device()).contains(lines.last()));
        EXPECT_TRUE(TakeMessages().isEmpty());
        window.reset();
    }
}

TEST_F(FiscalizationSteps, TheResultIsSavedAsWindowsTextAndTheNextStepIsTheEnd)
{
    ResetFreshRegister();
    RegisterFirstTime();
    const QString fileName = folder.path() + "/result.txt";
    // The queued path answers the save dialog.
    dialogs->paths.enqueue(fileName);
    Click("btnSave");
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_EQ(dialogs->shown[0].text, "Fiscalization");
    EXPECT_EQ(dialogs->shown[0].defaultSuffix, "txt");
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file holds the memo lines joined with CRLF plus a final CRLF, encoded in Windows-1251.
    EXPECT_EQ(file.readAll(), StringToWin1251(MemoLines().join("\r\n") + "\r\n"));
    ClickNext();
    // After the result the next step is the final message.
    EXPECT_EQ(Controller().NextPageClass, TPageClass("TfmFinalMessage"));
}

} // namespace
