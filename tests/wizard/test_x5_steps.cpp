// The X5 steps driven through the wizard's window with the X5 profile on: saving the
// register parameters, opening the chain's parameter file and the registration values.
#include "ScriptedDialogs.h"
#include "WizardWindowTest.h"
#include "common/errors/Errors.h"
#include "common/platform/TextFile.h"
#include "driver/Fendrix.h"
#include "emulator/EmuTesting.h"
#include "wizard/driver/WizardDriver.h"
#include "wizard/fmuMain.h"
#include "wizard/framework/Controller.h"
#include "wizard/framework/StepTable.h"
#include "wizard/registration/X5Files.h"
#include "wizard/steps/fmuKKTParamsX5.h"
#include "wizard/steps/fmuOpenRegParamsX5.h"
#include "wizard/steps/fmuRegParamsX5.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using enum TFendrixMember;

namespace {

// The long FN model text the emulator reports; the storage version chosen in the combo box is
// appended to it.
const QString FNModelPrefix
    = "ФН Шифровальное (криптографическое) средство защиты фискальных данных фискальный накопитель ФН-";

// Stands for the step that leads into the X5 steps (the job choice or the serial number).
class TstX5Entry : public TParamPage {
    Q_OBJECT
public:
    // Which step the entry's Next goes to. Enter<T> sets it before each move, so one window can
    // reach any X5 step.
    TPageClass next = "TfmKKTParamsX5";
    void Next() override { Controller().NextPageClass = next; }
};

// The entry step, then the X5 rows of the wizard's own step table.
QList<TStepInfo> X5StepRows()
{
    // Besides the entry row, only rows whose page class name ends in "X5" are kept, so steps after
    // them such as TfmFiscalizationBefore have no page here.
    QList<TStepInfo> steps
        = {{0, TPageClass::Of<TstX5Entry>(), "Выберите тип работы", {}, [] { return std::make_unique<TstX5Entry>(); }}};
    for (const TStepInfo& step : StepTable())
        if (step.PageClass.name().endsWith("X5"))
            steps << step;
    return steps;
}

class X5Steps : public TWizardWindowTest {
protected:
    void SetUp() override
    {
        // The emulator world is reset before the window and its steps are built.
        setup.emplace(ResetEmuWorld());
        dialogs = &InstallScriptedDialogs();
        // The empty X5.ini in the program folder is what turns the X5 profile on. It exists before
        // the window is built, and the first test checks that the window title ends with "[X5]".
        QFile marker(folder.filePath("X5.ini"));
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        marker.close();
        window = std::make_unique<wizard::TfmMain>(X5StepRows(), folder.path());
        window->show();
    }

    QString Title() const { return window->findChild<QLabel*>("pnlTop")->text(); }
    // From the entry step to the step of class T.
    template <class T> void Enter()
    {
        // Points the entry step at T, then moves on and asserts the window really reached T.
        Step<TstX5Entry>()->next = TPageClass::Of<T>();
        ClickNext();
        ASSERT_EQ(Controller().CurrentPage, Step<T>());
    }
    QString Calls(quint64 mark) const
    {
        TEmuJournalFilter filter;
        filter.object = EmuObjectId(wizard::Driver());
        filter.since = mark;
        // Returns the driver's calls after the mark as one string of "Name→result" items joined by
        // "; ".
        return setup->world.journal().callsText(filter);
    }
    QString Path(const char* name) const { return files.filePath(QString::fromLatin1(name)); }

    QTemporaryDir folder; // the program's folder, with "X5.ini"
    QTemporaryDir files; // where the files are saved and read
    std::optional<TEmuTestSetup> setup;
    TScriptedDialogs* dialogs = nullptr;
};

} // namespace

TEST_F(X5Steps, RegisterParametersAreSavedUnderTheOfferedNameAndTheFileStepFollows)
{
    EXPECT_TRUE(window->windowTitle().endsWith(" (64-bit) [X5]"));
    Enter<TfmKKTParamsX5>();
    auto* step = Step<TfmKKTParamsX5>();
    EXPECT_EQ(Title(), "Сохранить параметры ФР (X5)");
    auto* model = Control<QComboBox>(step, "cbbModelFN");
    EXPECT_EQ(model->currentIndex(), 0);
    const struct {
        int model;
        QString version;
    } cases[] = {{0, "1"}, {1, "1.05"}, {2, "1.1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version.toStdString());
        Control<QLineEdit>(step, "edtFactoryCode")->setText("77");
        Control<QLineEdit>(step, "edtAutomatNumber")->setText("A-15");
        model->setCurrentIndex(c.model);
        dialogs->clear();
        // The queued path answers the save dialog. Without it the dialog is treated as cancelled,
        // as the next test shows.
        dialogs->paths << Path("params.txt");
        const quint64 mark = setup->world.journal().mark();
        ClickNext();

        // Next reads the register serial, the device metrics and the FN serial, in that order,
        // before asking where to save.
        EXPECT_EQ(Calls(mark), "ReadSerialNumber→0; GetDeviceMetrics→0; FNGetSerial→0");
        ASSERT_EQ(dialogs->shown.size(), 1);
        const TShownDialog& save = dialogs->shown[0];
        EXPECT_EQ(save.kind, TShownDialog::SaveFile);
        // The offered name follows X5FileName: today's date, type 04, factory code 77 and the
        // emulated serial.
        EXPECT_EQ(save.text, QDate::currentDate().toString("yyyyMMdd") + "_04_77_0012345678.txt");
        EXPECT_EQ(save.filter, "*.txt;;*.*");
        EXPECT_EQ(save.defaultSuffix, "txt");
        EXPECT_EQ(LoadLinesFromFile(Path("params.txt")),
            QStringList({
                "Параметры ФР",
                "====================================",
                "Код завода: 77",
                "зав. номер ККТ: 0012345678",
                "Модель ККТ: Эмулятор ККТ",
                "зав. номер ФН: 9999078902004671",
                "Модель ФН: " + FNModelPrefix + c.version,
                "Версия модели: 6",
                "Номер автомата: A-15",
                "Производитель: КОРВЕНТ",
            }));
        EXPECT_EQ(Controller().RegParams.AutomatNumber, "A-15");
        EXPECT_EQ(Controller().RegParams.X5FactoryCode, "77");
        // After a save the step moves to the file-opening step. ClickPrev returns to the
        // parameters step for the next model case.
        EXPECT_EQ(Controller().CurrentPage, Step<TfmOpenRegParamsX5>());
        EXPECT_EQ(Title(), "Открыть файл с парметрами (X5)");
        ClickPrev();
        ASSERT_EQ(Controller().CurrentPage, step);
    }
}

TEST_F(X5Steps, CancellingTheSaveOrAFailingCallStaysOnTheStep)
{
    Enter<TfmKKTParamsX5>();
    auto* step = Step<TfmKKTParamsX5>();
    // Cancelled: nothing is saved, and the step named earlier is not followed either.
    Controller().NextPageClass = TPageClass::Of<TfmRegParamsX5>();
    ClickNext();
    EXPECT_EQ(Controller().CurrentPage, step);
    EXPECT_EQ(step->PrevPage, Step<TstX5Entry>());
    EXPECT_EQ(dialogs->shown.size(), 1);
    EXPECT_TRUE(dialogs->messages().isEmpty());
    EXPECT_TRUE(QDir(files.path()).isEmpty());

    dialogs->clear();
    dialogs->paths << Path("params.txt");
    // The scripted FNGetSerial result of 2 is reported as "Ошибка 2, ..." before any save dialog,
    // so the one shown dialog is that message.
    setup->world.scripts().next(FNGetSerial, 2);
    ClickNext();
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages()[0].startsWith("Ошибка 2, ")) << dialogs->messages()[0].toStdString();
    EXPECT_EQ(dialogs->shown.size(), 1); // no save dialog
    EXPECT_EQ(Controller().CurrentPage, step);
    EXPECT_FALSE(QFile::exists(Path("params.txt")));
}

TEST_F(X5Steps, TheParameterFileFillsTheRegistrationParameters)
{
    Enter<TfmOpenRegParamsX5>();
    auto* step = Step<TfmOpenRegParamsX5>();
    Controller().ClearRegParams();
    // Cancelled: nothing read, nothing asked of the register, the step stays.
    quint64 mark = setup->world.journal().mark();
    ClickNext();
    EXPECT_EQ(Controller().CurrentPage, step);
    EXPECT_EQ(dialogs->shown.size(), 1);
    EXPECT_EQ(dialogs->shown[0].kind, TShownDialog::OpenFile);
    EXPECT_EQ(dialogs->shown[0].filter, "*.txt;;*.*");
    EXPECT_EQ(Calls(mark), "");

    // A bad file: the error shows, the values before it stay, the step stays.
    SaveLinesToFile({"наименование пользователя: ООО Ромашка", "Адрес: г. Москва", "ИНН пользователя: 7707083893",
                        "рег. номер ККТ: 0000000001010091", "системы налогообложения: 6"},
        Path("bad.txt"));
    dialogs->clear();
    dialogs->paths << Path("bad.txt");
    ClickNext();
    EXPECT_EQ(dialogs->messages(), QStringList({"Некорректная система налогообложения: 6"}));
    EXPECT_EQ(Controller().RegParams.User, "ООО Ромашка");
    EXPECT_EQ(Controller().CurrentPage, step);

    SaveLinesToFile(
        {"наименование пользователя: ООО Ромашка", "адрес: г. Москва, ул. Мира: 5", "ИНН пользователя: 7707083893",
            "рег. номер ККТ: 0000000001010091", "системы налогообложения: 2", "Признак банковского агента: 1",
            "Признак банковского субагента: 0", "признак платежного агента: 0", "Признак платежного субагента: 0",
            "автономный режим: 0", "признак АС БСО: 0", "признак шифрования: 1", "автоматический режим: 0",
            "признак услуги: 1", "признак расчетов в интернете: 0", "признак лотереи: 0",
            "признак развозной торговли: 0", "признак продажи подакцизных товаров: 1", "признак проведения игр: 0",
            "признак платежный терминал: 0", "признак установки принтера в автомате: 0", "место расчетов: Магазин",
            "наименование ОФД: ОФД", "ИНН ОФД: 7736207543", "Сервер ОФД: ofd.example.ru", "Порт: 7777"},
        Path("reg.txt"));
    dialogs->clear();
    dialogs->paths << Path("reg.txt");
    mark = setup->world.journal().mark();
    ClickNext();
    EXPECT_TRUE(dialogs->messages().isEmpty());
    // After a good file the step reads the FN serial, then the register serial, and stores both in
    // the parameters.
    EXPECT_EQ(Calls(mark), "FNGetSerial→0; ReadSerialNumber→0");
    const TRegParams& p = Controller().RegParams;
    EXPECT_EQ(p.Address, "г. Москва, ул. Мира: 5");
    // Tax "2" is 0x04. Only the banking agent flag gives Agent 0x01. Encryption 0x01 plus service
    // 0x08 give WorkMode 0x09.
    EXPECT_EQ(p.TaxSystem, 0x04);
    EXPECT_EQ(p.Agent, 0x01);
    EXPECT_EQ(p.WorkMode, 0x09);
    EXPECT_TRUE(p.ExciseSign);
    EXPECT_EQ(p.OFDPort, 7777);
    EXPECT_EQ(p.FNSerial, "9999078902004671");
    EXPECT_EQ(p.KKTSerial, "0012345678");
    EXPECT_EQ(Controller().CurrentPage, Step<TfmRegParamsX5>());
    EXPECT_EQ(Title(), "Параметры регистрации (X5)");
}

TEST_F(X5Steps, ReasonListShowsOnlyForAReRegistrationWithoutANewFiscalStorage)
{
    const struct {
        bool firstTime, newFN, visible;
        int reasonItem, reasonCode;
    } cases[] = {
        {true, false, false, 1, 3}, // the report leaves the code out
        {false, true, false, 2, 1},
        {false, false, true, 2, 4},
        {false, false, true, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.firstTime << c.newFN << c.reasonItem);
        // Goes back to the entry step so the registration step is entered again and reads the new
        // FirstTime and NewFN.
        ClickHome();
        Controller().RegParams.FirstTime = c.firstTime;
        Controller().RegParams.NewFN = c.newFN;
        Enter<TfmRegParamsX5>();
        auto* step = Step<TfmRegParamsX5>();
        EXPECT_EQ(Control<QLabel>(step, "lblReasonCode")->isVisible(), c.visible);
        EXPECT_EQ(Control<QComboBox>(step, "cbbReasonCode")->isVisible(), c.visible);
        Control<QLineEdit>(step, "edtCashierName")->setText("Иванова А. А.");
        Control<QLineEdit>(step, "edtCashierPosition")->setText("Кассир");
        Control<QComboBox>(step, "cbbReasonCode")->setCurrentIndex(c.reasonItem);
        ClickNext();
        EXPECT_TRUE(dialogs->messages().isEmpty());
        EXPECT_EQ(Controller().RegParams.ReasonCode, c.reasonCode);
        EXPECT_EQ(Controller().NextPageClass, TPageClass("TfmFiscalizationBefore"));
    }
}

TEST_F(X5Steps, RegistrationValuesAreCheckedThenStored)
{
    Enter<TfmRegParamsX5>();
    auto* step = Step<TfmRegParamsX5>();
    auto* name = Control<QLineEdit>(step, "edtCashierName");
    auto* position = Control<QLineEdit>(step, "edtCashierPosition");
    auto* inn = Control<QLineEdit>(step, "edtCashierINN");
    auto* ffd = Control<QComboBox>(step, "cbbFFD");
    EXPECT_EQ(Control<QLineEdit>(step, "edtFNSSite")->text(), X5TaxOfficeSite);
    EXPECT_EQ(Control<QLineEdit>(step, "edtSenderEmail")->text(), X5SenderEmail);
    // The cashier INN field takes at most 12 characters, the length of a personal INN.
    EXPECT_EQ(inn->maxLength(), 12);
    EXPECT_EQ(ffd->count(), 4);
    EXPECT_EQ(ffd->currentIndex(), 0);

    const struct {
        QString name, position, inn, error;
    } refused[] = {
        {"", "Кассир", "", "Введите ФИО кассира!"},
        {"Иванова", "", "", "Введите должность кассира!"},
        {"Иванова", "Кассир", "7707083894", "Некорректный ИНН кассира!"},
        {"Иванова", "Кассир", "77070838", "Некорректный ИНН кассира!"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.error.toStdString());
        dialogs->clear();
        name->setText(c.name);
        position->setText(c.position);
        inn->setText(c.inn);
        ClickNext();
        EXPECT_EQ(dialogs->messages(), QStringList({c.error}));
        EXPECT_EQ(Controller().CurrentPage, step);
    }

    for (int item = 0; item < ffd->count(); ++item) {
        SCOPED_TRACE(item);
        ClickHome();
        Enter<TfmRegParamsX5>();
        dialogs->clear();
        name->setText("Иванова А. А.");
        position->setText("Старший кассир");
        // Odd items use a valid 12-digit INN and even items leave it empty, which is accepted.
        inn->setText(item % 2 ? "500100732259" : "");
        Control<QLineEdit>(step, "edtFNSSite")->setText("www.nalog.ru");
        Control<QLineEdit>(step, "edtSenderEmail")->setText("shop@example.ru");
        ffd->setCurrentIndex(item);
        ClickNext();
        EXPECT_TRUE(dialogs->messages().isEmpty());
        const TRegParams& p = Controller().RegParams;
        // The cashier is stored as the position, a space, then the name.
        EXPECT_EQ(p.Cashier, "Старший кассир Иванова А. А.");
        EXPECT_EQ(p.CashierINN, item % 2 ? "500100732259" : "");
        EXPECT_EQ(p.TaxOfficeURL, "www.nalog.ru");
        EXPECT_EQ(p.SenderEmail, "shop@example.ru");
        // The stored FFD is the combo index itself, 0 to 3.
        EXPECT_EQ(p.FFD, item);
        // The summary step is not in this window: the lookup falls back to the first position.
        EXPECT_EQ(window->PageIndex(), 0);
    }
}

#include "test_x5_steps.moc"
