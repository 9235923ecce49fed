#include "pages/service/fmuTest.h"

#include "common/FormBuilder.h"
#include "common/IntText.h"
#include "common/NotifyThread.h"
#include "common/Texts.h"
#include "pages/service/WorkerDriver.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>

using namespace Layouting;

namespace {
constexpr int UpdateIntervalMs = 300;
constexpr int LinesPerCycle = 10;
constexpr int FirstCashRegister = 193;
constexpr int LastCashRegister = 208;
} // namespace

QString GetRandomStr()
{
    QRandomGenerator& random = *QRandomGenerator::global();
    const int length = int(random.bounded(40));
    QString line;
    line.reserve(length);
    for (int i = 0; i < length; ++i)
        line += QChar(char16_t(0xC0 + random.bounded(20)));
    return line;
}

TfmTest::TfmTest(QWidget* parent)
    : TPage(parent),
      edtCount(NewEdit(this, "edtCount", QStringLiteral("10"))),
      chkStopOnError(NewCheckBox(this, "chkStopOnError", GetRes("Останавливать при ошибке"))),
      lblRepCount(NewLabel(this, "lblRepCount", QStringLiteral("0"))),
      lblErrorCount(NewLabel(this, "lblErrorCount", QStringLiteral("0"))),
      lblError(NewLabel(this, "lblError")),
      btnStart(NewButton(this, "btnStart", GetRes("Начать"), [this] { btnStartClick(); })),
      btnStop(NewButton(this, "btnStop", GetRes("Прервать"), [this] { FStopFlag = true; }))
{
    setWindowTitle(GetRes("Тест"));
    btnStop->setEnabled(false);
    lblError->setWordWrap(true);
    Column{
        Group(GetRes("Открытие/отмена чека"), Column{
            Form{
                GetRes("Количество повторов:"), edtCount, br,
                chkStopOnError, br,
                GetRes("Выполнено:"), lblRepCount, br,
                GetRes("Кол-во ошибок:"), lblErrorCount,
            },
            lblError,
            Row{st, btnStart, btnStop},
        }),
        st,
    }.attachTo(this);
    FTimer.setInterval(UpdateIntervalMs);
    Bind(&FTimer, &QTimer::timeout, this, [this] { UpdateInfo(); });
}

TfmTest::~TfmTest()
{
    FStopFlag = true;
    FThread.reset(); // waits for the worker; the hand-back is not run any more
}

void TfmTest::StopWorkers()
{
    FStopFlag = true;
    if (FThread)
        FThread->WaitFor();
}

void TfmTest::closeEvent(QCloseEvent* event)
{
    FStopFlag = true;
    TPage::closeEvent(event);
}

void TfmTest::btnStartClick()
{
    const TDriverConnection connection = TDriverConnection::Of(Driver());
    FRepCount = 0;
    FTotalCount = StrToInt(edtCount->text());
    lblError->clear();
    FStopFlag = false;
    FStopOnError = chkStopOnError->isChecked();
    FErrCount = 0;
    FResultCode = 0;
    FResultDescription.clear();
    btnStop->setEnabled(true);
    btnStart->setEnabled(false);
    FThread.reset();
    FWorkerDriver.reset();
    FThread = std::make_unique<TNotifyThread>([this, connection] {
        FWorkerDriver = connection.NewDriver();
        RunCycles(*FWorkerDriver);
    });
    FThread->setOnTerminate([this] { ThreadFinished(); });
    FThread->start();
    FTimer.start();
}

bool TfmTest::Failed(TDriver& driver, int result)
{
    FResultCode = result;
    if (result == 0)
        return false;
    FResultDescription = driver.ResultCodeDescription();
    ++FErrCount;
    return FStopOnError;
}

void TfmTest::RunCycles(TDriver& driver)
{
    while (!FStopFlag) {
        const int repCount = ++FRepCount;
        for (int line = 0; line < LinesPerCycle && !FStopFlag; ++line) {
            driver.setStringForPrinting(GetRandomStr());
            if (Failed(driver, driver.PrintString()))
                return;
            driver.WaitForPrinting();
        }
        driver.setCutType(true);
        if (Failed(driver, driver.CutCheck()))
            return;
        driver.WaitForPrinting();
        for (int reg = FirstCashRegister; reg <= LastCashRegister && !FStopFlag; ++reg) {
            driver.setRegisterNumber(reg);
            if (Failed(driver, driver.GetCashReg()))
                return;
        }
        driver.setCheckType(0);
        if (Failed(driver, driver.OpenCheck()))
            return;
        // The receipt just opened is cancelled even when the test was stopped meanwhile,
        // so that no receipt is left open on the register.
        if (Failed(driver, driver.CancelCheck()))
            return;
        if (repCount == FTotalCount)
            return;
    }
}

void TfmTest::ThreadFinished()
{
    FTimer.stop();
    if (FWorkerDriver)
        RunGuarded([this] { FWorkerDriver->Disconnect(); });
    btnStop->setEnabled(false);
    btnStart->setEnabled(true);
    UpdateInfo();
    const std::exception_ptr error = FThread ? FThread->FatalException() : nullptr;
    if (error) {
        // A driver error that ended the worker: shown in the page and in the error box.
        lblError->setText(GetRes("Ошибка: ") + ExceptionMessage(error));
        HandleException(error);
    } else if (FResultCode != 0 && FStopOnError) {
        lblError->setText(GetRes("Ошибка: ") + QString::number(FResultCode) + QStringLiteral(", ") + FResultDescription);
    }
}

void TfmTest::UpdateInfo()
{
    lblRepCount->setText(QString::number(FRepCount));
    lblErrorCount->setText(QString::number(FErrCount));
}
