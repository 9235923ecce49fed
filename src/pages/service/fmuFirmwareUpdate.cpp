/*
 * Starts a firmware update from a chosen file through the driver, after up to three warnings the
 * user can cancel, then polls the driver's update status every 300 ms until it no longer reports
 * the running state. The checks run in a fixed order (connection, fiscal storage version, open
 * shift); each returns true to go on, and also returns true when its status query is refused, so a
 * refusal skips only that check's question. A negative result from any query ends the handler
 * through Check.
 */
#include "pages/service/fmuFirmwareUpdate.h"

#include "common/errors/Dialogs.h"
#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"
#include "driver/RegisterMode.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

using namespace Layouting;

namespace {
constexpr int TimerInterval = 300;
// The only status the timer keeps polling on; any other value stops it.
constexpr int StatusRunning = 1;
// Values compared with the driver's PortNumber in ConfirmConnection.
constexpr int PortRS232 = 0;
constexpr int PortUpgradeBoard = 3;

// A warning with OK and Cancel, Cancel by default; true on OK.
bool Ask(const char* text)
{
    return Dialogs().message(
               TMsgIcon::Warning, GetRes("Внимание!"), GetRes(text), TMsgButtons::OkCancel, TMsgResult::Cancel)
        == TMsgResult::Ok;
}

// A negative result (no valid answer) ends the handler; a positive one is the register's
// refusal, tolerated: only the questions that depend on the call are skipped.
bool Succeeded(int result)
{
    if (result < 0)
        Check(result);
    return result == 0;
}
} // namespace

TfmFirmwareUpdate::TfmFirmwareUpdate(QWidget* parent)
    : TPage(parent), edtFileName(NewEdit(this, "edtFileName", QString(), 100)),
      cbUpdateMethod(NewCombo(this, "cbUpdateMethod",
          QStringList {GetRes("DFU (подключение по USB)"), GetRes("XMODEM (подключение по RS-232)")})),
      edtFWUpdateStatus(NewOutputEdit(this, "edtFWUpdateStatus")), Timer(Named(new QTimer(this), "Timer"))
{
    setWindowTitle(GetRes("Прошивка"));
    Timer->setInterval(TimerInterval);
    Bind(Timer, &QTimer::timeout, this, [this] { TimerTimer(); });
    Column {
        Form {
            {GetRes("Файл прошивки:"), edtFileName,
                NewButton(this, "btnOpenFile", QStringLiteral("..."), [this] { btnOpenFileClick(); })},
            {GetRes("Метод обновления прошивки:"), cbUpdateMethod},
            {GetRes("Состояние обновления:"), edtFWUpdateStatus},
        },
        Row {
            NewButton(
                this, "btnUpdateFirmware", GetRes("Начать обновление прошивки"), [this] { btnUpdateFirmwareClick(); }),
            NewButton(this, "btnCancelFirmwareUpdate", GetRes("Прервать обновление прошивки"),
                [this] { btnCancelFirmwareUpdateClick(); }),
            st,
        },
        st,
    }
        .attachTo(this);
}

bool TfmFirmwareUpdate::IsFNCompatibleToFFD12(const QString& text)
{
    // The match is case-sensitive and looks for either text anywhere in the version string.
    return text.contains(QLatin1String("fn 1.2")) || text.contains(QLatin1String("fn_v_1_2"));
}

void TfmFirmwareUpdate::btnOpenFileClick()
{
    // With an empty field, the file dialog starts at the default file name.
    const QString start = edtFileName->text().isEmpty() ? QStringLiteral("upd_app.bin") : edtFileName->text();
    const QString fileName = Dialogs().openFile(QString(), start, QStringLiteral("*.bin (*.bin);;*.* (*)"));
    if (!fileName.isEmpty())
        edtFileName->setText(fileName);
}

bool TfmFirmwareUpdate::ConfirmConnection(TDriver& driver)
{
    // A refused status query asks nothing and lets the update go on.
    if (!Succeeded(driver.GetECRStatus()))
        return true;
    // Ports other than these two ask no question.
    switch (driver.PortNumber()) {
    case PortRS232:
        return Ask("Данный тип подключения не поддерживает прошивку по dfu.\r\n"
                   "Выберите xmodem или подключите аппарат по USB.\r\nВсе равно продолжить?");
    case PortUpgradeBoard: {
        driver.setTableNumber(14);
        driver.setRowNumber(1);
        driver.setFieldNumber(1);
        const int result = driver.ReadTable();
        // A negative read result ends the handler, as in Succeeded.
        if (result < 0)
            Check(result);
        // A refused read, or a nonzero value in table 14, field 1, gives the first warning; a zero
        // value gives the second.
        if (result > 0 || driver.ValueOfFieldInteger() != 0)
            return Ask("Данный тип подключения не поддерживает прошивку по dfu.\r\n"
                       "Следует подключиться к УМ напрямую по MicroUSB\r\nили установите карту памяти\r\n"
                       "и прошейте через меню \"10. Сервис - SD-Карта\".\r\nВсе равно продолжить?");
        return Ask("Данный тип подключения не поддерживает прошивку по dfu.\r\n"
                   "Прошейте через меню \"10. Сервис - SD-Карта\r\nили подключите напрямую к УМ кабель MicroUSB\r\n"
                   "Все равно продолжить?");
    }
    default: return true;
    }
}

bool TfmFirmwareUpdate::ConfirmFNVersion(TDriver& driver)
{
    // No question when the version query is refused or the version text names 1.2 support.
    if (!Succeeded(driver.FNGetVersion()) || IsFNCompatibleToFFD12(driver.FNSoftVersion()))
        return true;
    return Ask("Установленная в ККТ версия ФН скорее всего\r\nнесовместима c прошивкой для ФФД 1.2.\r\n"
               "Если вы пытаетесь установить прошивку \r\nдля ФФД 1.2, то это может привести к \r\n"
               "блокировке ККТ.\r\nВы уверены, что хотите продолжить?");
}

bool TfmFirmwareUpdate::ConfirmShift(TDriver& driver)
{
    // No question when the status query is refused or the shift is already closed.
    if (!Succeeded(driver.GetECRStatus()) || driver.ECRMode() == RegisterMode::SessionClosed)
        return true;
    return Ask("Смена не закрыта. Продолжить?");
}

void TfmFirmwareUpdate::btnUpdateFirmwareClick()
{
    const TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // The checks stop at the first Cancel; later questions are not asked and nothing is sent to
    // the driver.
    if (!ConfirmConnection(driver) || !ConfirmFNVersion(driver) || !ConfirmShift(driver))
        return;
    // The combo's index is the method: 0 for DFU and 1 for XMODEM, in item order.
    driver.setUpdateFirmwareMethod(cbUpdateMethod->currentIndex());
    driver.setFileName(edtFileName->text());
    // The result is not checked here; the status polled by the timer shows how the update goes.
    driver.UpdateFirmware();
    Timer->start();
}

void TfmFirmwareUpdate::btnCancelFirmwareUpdateClick()
{
    const TPageBracket bracket(*this);
    bracket.driver().CancelFirmwareUpdate();
}

void TfmFirmwareUpdate::TimerTimer()
{
    const TDriverRef driver = Driver();
    const int status = driver->UpdateFirmwareStatus();
    // Shown as the code and the driver's message, e.g. "1, " followed by the message while the
    // update runs.
    edtFWUpdateStatus->setText(QStringLiteral("%1, %2").arg(status).arg(driver->UpdateFirmwareStatusMessage()));
    if (status != StatusRunning)
        Timer->stop();
}
