#include "pages/service/fmuTest.h"

#include "common/FormBuilder.h"
#include "common/IntText.h"
#include "common/NotifyThread.h"
#include "common/Texts.h"
#include "pages/service/LinkTestDriver.h"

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
        line += QChar(char16_t(u'А' + random.bounded(20)));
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
    const TFendrixUnlock unlock; // the worker may be waiting for a driver lock of this thread
    FThread.reset(); // waits for the worker; the hand-back is not run any more
}

void TfmTest::StopWorkers() { StopAndWait(); }

void TfmTest::StopAndWait()
{
    FStopFlag = true;
    if (FThread) {
        const TFendrixUnlock unlock;
        FThread->WaitFor();
    }
}

void TfmTest::EnableStart(bool enabled)
{
    btnStop->setEnabled(!enabled);
    btnStart->setEnabled(enabled);
}

void TfmTest::EnableButtons(bool value)
{
    TPage::EnableButtons(value);
    if (value)
        EnableStart(!FRunning);
}

void TfmTest::closeEvent(QCloseEvent* event)
{
    FStopFlag = true;
    TPage::closeEvent(event);
}

void TfmTest::btnStartClick()
{
    // A test still running ends first: its worker must see the stop flag before it is cleared.
    StopAndWait();
    const TDriverRef driver = Driver();
    FRepCount = 0;
    FTotalCount = StrToInt(edtCount->text());
    lblError->clear();
    FStopFlag = false;
    FStopOnError = chkStopOnError->isChecked();
    FErrCount = 0;
    FResultCode = 0;
    FResultDescription.clear();
    FRunning = true;
    EnableStart(false);
    FThread.reset();
    FDriver = driver;
    FThread = std::make_unique<TNotifyThread>([this, driver] { RunCycles(*driver); });
    FThread->setOnTerminate([this] { ThreadFinished(); });
    FThread->start();
    FTimer.start();
}

template <typename Call>
bool TfmTest::Failed(TDriver& driver, Call call)
{
    // Inputs, call and description under the object's lock: the program uses it meanwhile.
    const TFendrixLock lock(driver);
    const int result = call();
    FResultCode = result;
    if (result == 0)
        return false;
    FResultDescription = driver.ResultCodeDescription();
    ++FErrCount;
    return FStopOnError;
}

void TfmTest::RunCycles(TDriver& driver)
{
    const auto waitForPrinting = [&driver] {
        const TFendrixLock lock(driver);
        driver.WaitForPrinting();
    };
    while (!FStopFlag) {
        const int repCount = ++FRepCount;
        for (int line = 0; line < LinesPerCycle && !FStopFlag; ++line) {
            if (Failed(driver, [&driver] {
                    driver.setStringForPrinting(GetRandomStr());
                    return driver.PrintString();
                }))
                return;
            waitForPrinting();
        }
        if (Failed(driver, [&driver] {
                driver.setCutType(true);
                return driver.CutCheck();
            }))
            return;
        waitForPrinting();
        for (int reg = FirstCashRegister; reg <= LastCashRegister && !FStopFlag; ++reg)
            if (Failed(driver, [&driver, reg] {
                    driver.setRegisterNumber(reg);
                    return driver.GetCashReg();
                }))
                return;
        if (Failed(driver, [&driver] {
                driver.setCheckType(0);
                return driver.OpenCheck();
            }))
            return;
        // The receipt just opened is cancelled even when the test was stopped meanwhile,
        // so that no receipt is left open on the register.
        if (Failed(driver, [&driver] { return driver.CancelCheck(); }))
            return;
        if (repCount == FTotalCount)
            return;
    }
}

void TfmTest::ThreadFinished()
{
    FTimer.stop();
    DisconnectAndLetGo(FDriver);
    FRunning = false;
    EnableStart(true);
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
