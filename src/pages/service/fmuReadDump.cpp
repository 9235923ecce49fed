/*
 * Reads a dump of a chosen device from the register, either one block at a time or as a whole
 * download on a worker thread. Each manual button first waits for any worker, then runs its driver
 * calls under a page bracket, most also under a TFendrixLock. btnStartClick requests the dump, and
 * StartDownload resets the shared fields and starts a TNotifyThread whose ThreadProc appends
 * blocks to FDump and advances FBlockNumber. A timer copies that number to the progress bar, and
 * ThreadTerminated restores the buttons and reports errors when the worker ends. FStopFlag is how
 * the user-interface thread asks the worker to stop early.
 */
#include "pages/service/fmuReadDump.h"

#include "common/errors/Dialogs.h"
#include "common/numbers/Hex.h"
#include "common/platform/NotifyThread.h"
#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"
#include "pages/service/fmuDump.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>

using namespace Layouting;

namespace {
// Bytes per hex line in the block memo.
constexpr int BytesPerLine = 16;
constexpr int TimerInterval = 500;

// When the combo is filled, each text is passed through GetRes and its code becomes the item's
// data.
const struct {
    const char* text;
    int code;
} DeviceCodes[] = {
    {"00h Стационарная проверка ФП", 0},
    {"01h Накопитель ФП1", 1},
    {"02h Накопитель ФП2", 2},
    {"03h Часы", 3},
    {"04h Энергонезависимая память", 4},
    {"05h Процессор ФП / Память программ ФП", 5},
    {"06h Память программ", 6},
    {"07h Оперативная память", 7},
    {"08h Образ файловой системы", 8},
    {"09h Образ uLinux", 9},
    {"0Ah Исполняемый файл ПО", 10},
    {"86h Память программ КЯ", 134},
};

QString CountText(int blocks)
{
    // The resource uses "%d", so it is replaced as text rather than through arg: 7 blocks gives
    // "Получено блоков: 7".
    return GetRes("Получено блоков: %d").replace(QStringLiteral("%d"), QString::number(blocks));
}
} // namespace

TfmReadDump::TfmReadDump(QWidget* parent)
    : TPage(parent), cbDeviceCode(NewCombo(this, "cbDeviceCode", QStringList())),
      edtBlockCount(NewOutputEdit(this, "edtBlockCount")), edtBlockNumber(NewOutputEdit(this, "edtBlockNumber")),
      Memo(NewMemo(this, "Memo", true)),
      btnStart(NewButton(this, "btnStart", GetRes("Закачать данные"), [this] { btnStartClick(); })),
      btnStop(NewButton(this, "btnStop", GetRes("Прервать"), [this] { btnStopClick(); })),
      ProgressBar(Named(new QProgressBar(this), "ProgressBar")),
      lblCount(NewLabel(this, "lblCount", GetRes("Получено блоков:"))), Timer(Named(new QTimer(this), "Timer"))
{
    setWindowTitle(GetRes("Дамп"));
    // Stop, the progress bar and the count stay off until a download starts.
    btnStop->setEnabled(false);
    ProgressBar->hide();
    lblCount->hide();
    Timer->setInterval(TimerInterval);
    Bind(Timer, &QTimer::timeout, this, [this] { TimerTimer(); });
    Column {
        Form {{GetRes("Устройство:"), cbDeviceCode}},
        Group(GetRes("Поблочный доступ"),
            Column {
                Form {
                    {NewButton(this, "btnDampRequest", GetRes("Запрос дампа"), [this] { btnDampRequestClick(); })},
                    {GetRes("Количество блоков данных:"), edtBlockCount},
                    {NewButton(this, "btnGetData", GetRes("Получить данные"), [this] { btnGetDataClick(); })},
                    {GetRes("Номер блока данных:"), edtBlockNumber},
                    {NewButton(this, "btnInterruptDataStream", GetRes("Прервать выдачу данных"),
                        [this] { btnInterruptDataStreamClick(); })},
                },
                GetRes("Блок данных:"),
                Memo,
            }),
        Group(GetRes("Загрузка всех блоков"),
            Column {
                Row {
                    btnStart,
                    btnStop,
                    NewButton(this, "btnViewData", GetRes("Посмотреть..."), [this] { btnViewDataClick(); }),
                    NewButton(this, "btnSaveDump", GetRes("Сохранить"), [this] { btnSaveDumpClick(); }),
                    st,
                },
                ProgressBar,
                lblCount,
            }),
    }
        .attachTo(this);
}

TfmReadDump::~TfmReadDump()
{
    // The worker is joined before the dump it writes goes away; no hand-back runs then.
    FStopFlag = true;
    // As in WaitForWorker, this thread lets go of its driver lock so that a worker waiting for it
    // can finish while it is joined.
    const TFendrixUnlock unlock;
    FThread.reset();
}

void TfmReadDump::Initialize()
{
    // Cleared first so that calling Initialize again does not duplicate items.
    cbDeviceCode->clear();
    for (const auto& item : DeviceCodes)
        cbDeviceCode->addItem(GetRes(item.text), item.code);
    cbDeviceCode->setCurrentIndex(0);
}

void TfmReadDump::EnableButtons(bool value)
{
    // Enabling every button would also enable Stop, so it is turned off again; only the download
    // code turns it on.
    TPage::EnableButtons(value);
    if (value)
        btnStop->setEnabled(false);
}

void TfmReadDump::StopWorkers()
{
    FStopFlag = true;
    // The flag is set before waiting so that the worker's loop ends at its next block check
    // instead of reading all blocks.
    WaitForWorker();
}

void TfmReadDump::WaitForWorker()
{
    if (FThread) {
        const TFendrixUnlock unlock; // the worker may be waiting for a driver lock of this thread
        FThread->WaitFor();
    }
}

// ---- Block by block ------------------------------------------------------------------------

void TfmReadDump::btnDampRequestClick()
{
    // Waiting first keeps a finishing worker's GetData calls from interleaving with this request.
    WaitForWorker();
    const TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    const TFendrixLock lock(driver);
    driver.setDeviceCode(ComboCode(cbDeviceCode));
    // On a non-zero result the field is cleared rather than left showing an old count.
    if (driver.DampRequest() != 0)
        edtBlockCount->clear();
    else
        edtBlockCount->setText(QString::number(driver.DataBlockNumber()));
}

void TfmReadDump::btnGetDataClick()
{
    WaitForWorker();
    Memo->clear();
    const TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    const TFendrixLock lock(driver);
    if (driver.GetData() != 0) {
        edtBlockNumber->clear();
        return;
    }
    edtBlockNumber->setText(QString::number(driver.DataBlockNumber()));
    const QByteArray block = driver.DataBlock();
    QStringList lines;
    // The pos == 0 test makes an empty block still produce one empty line. A 20-byte block gives
    // two lines: bytes 0–15 and bytes 16–19.
    for (qsizetype pos = 0; pos == 0 || pos < block.size(); pos += BytesPerLine)
        lines << StrToHex(block.mid(pos, BytesPerLine), true);
    Memo->setPlainText(lines.join(QLatin1Char('\n')));
}

void TfmReadDump::btnInterruptDataStreamClick()
{
    WaitForWorker();
    const TPageBracket bracket(*this);
    bracket.driver().InterruptDataStream();
}

// ---- The download ----------------------------------------------------------------------------

void TfmReadDump::btnStartClick()
{
    // A worker that is still finishing hands back first, so its end does not re-enable the
    // buttons of the new download.
    WaitForWorker();
    // The buttons are disabled before the request. If the request fails or throws, they are
    // re-enabled here; otherwise ThreadTerminated re-enables them when the worker ends.
    EnableButtons(false);
    bool started = false;
    try {
        btnStop->setEnabled(true);
        // The reference is copied into the worker's lambda in StartDownload, so the download keeps
        // this driver object.
        const TDriverRef driver = Driver();
        {
            // The lock's scope ends before the worker starts, so the worker can take the lock for
            // its own blocks.
            const TFendrixLock lock(*driver);
            driver->setDeviceCode(ComboCode(cbDeviceCode));
            if (driver->DampRequest() == 0) {
                FCount = driver->DataBlockNumber();
                started = true;
            }
        }
        if (started) {
            FStopFlag = false;
            StartDownload(driver);
        }
    } catch (...) {
        EnableButtons(true);
        throw;
    }
    if (!started)
        EnableButtons(true);
}

void TfmReadDump::StartDownload(const TDriverRef& driver)
{
    if (FThread) {
        // Freed once control is back in the event loop: its hand-back may still be on the stack.
        FThread->setParent(this);
        FThread.release()->deleteLater();
    }
    FDump.clear();
    FResultCode = 0;
    FResultCodeDescription.clear();
    FBlockNumber = 0; // a new download shows its own count, not the previous one's
    FStopFlag = false;
    btnStop->setEnabled(true);
    // With 0 blocks the range becomes 0..1 instead of 0..0, which a QProgressBar would draw as a
    // busy indicator.
    ProgressBar->setRange(0, qMax(FCount, 1));
    ProgressBar->setValue(0);
    ProgressBar->show();
    lblCount->setText(CountText(0));
    lblCount->show();
    // The lambda captures a copy of the driver reference, and the worker writes FDump,
    // FBlockNumber and the result fields, which this thread reads.
    FThread = std::make_unique<TNotifyThread>([this, driver] { ThreadProc(*driver); });
    FThread->setOnTerminate([this] { ThreadTerminated(); });
    FThread->start();
    Timer->start();
}

// Worker thread: the download keeps the object it was started on to its end, also when the
// program lets go of it meanwhile. Each block is one locked sequence on it, so that no call of
// the user-interface thread slips between the read and its outputs.
void TfmReadDump::ThreadProc(TDriver& driver)
{
    FResultCode = 0;
    // The stop flag is checked before each block. FBlockNumber is set only after the block is
    // appended, so it always equals the number of blocks in FDump.
    for (int i = 1; i <= FCount && !FStopFlag; ++i) {
        const TFendrixLock lock(driver);
        FResultCode = driver.GetData();
        if (FResultCode != 0) {
            // The description is read under the same lock as the failing GetData, so it belongs to
            // that call.
            FResultCodeDescription = driver.ResultCodeDescription();
            break;
        }
        FDump += driver.DataBlock();
        FBlockNumber = i;
    }
    // InterruptDataStream is sent after all blocks are read or after a stop, but not after a
    // failed read.
    if (FResultCode == 0) {
        const TFendrixLock lock(driver);
        driver.InterruptDataStream();
    }
}

void TfmReadDump::ThreadTerminated()
{
    Timer->stop();
    // One last timer step shows the final count before the progress bar is hidden.
    TimerTimer();
    EnableButtons(true);
    btnStart->setEnabled(true);
    btnStop->setEnabled(false);
    ProgressBar->hide();
    lblCount->hide();
    if (FResultCode != 0)
        Dialogs().message(TMsgIcon::Warning, AppTitle(),
            GetRes("Ошибка %1: %2").arg(FResultCode).arg(FResultCodeDescription) + QStringLiteral("\n\r"),
            TMsgButtons::Ok, TMsgResult::Ok);
    // A fatal exception of the worker is rethrown only after the controls are restored and any
    // result-code warning is shown.
    if (const std::exception_ptr error = FThread->FatalException())
        std::rethrow_exception(error);
}

void TfmReadDump::btnStopClick()
{
    // Nothing is waited for here: the worker sees the flag at its next block, and ThreadTerminated
    // runs later, hiding the count as well.
    FStopFlag = true;
    EnableButtons(true);
    btnStop->setEnabled(false);
    ProgressBar->hide();
}

void TfmReadDump::TimerTimer()
{
    ProgressBar->setValue(FBlockNumber);
    lblCount->setText(CountText(FBlockNumber));
}

void TfmReadDump::btnViewDataClick()
{
    // Waiting makes FDump complete. The dialog's device comes from the driver's current
    // DeviceCode, not from the combo.
    WaitForWorker();
    const TDriverRef driver = Driver();
    ShowDumpDlg(this, FDump, TDeviceRec {driver->DeviceCode(), driver->DeviceCodeDescription()});
}

void TfmReadDump::btnSaveDumpClick()
{
    // Waits so that the saved dump is complete. An empty file name writes nothing.
    WaitForWorker();
    const QString fileName
        = Dialogs().saveFile(GetRes("Сохранить"), QString(), QStringLiteral("Все файлы (*.*)"), QString());
    if (!fileName.isEmpty())
        SaveDumpToFile(FDump, fileName);
}
