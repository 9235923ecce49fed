/*
 * Asks the driver to search for a register and writes into a monospaced memo whether it was found,
 * and if so on which COM port and at which baud rate.
 */
#include "pages/service/fmuFindDevice.h"

#include "common/platform/SystemUtils.h"
#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"

#include <QPlainTextEdit>

using namespace Layouting;

TfmFindDevice::TfmFindDevice(QWidget* parent)
    : TPage(parent), Memo(NewMemo(this, "Memo")),
      btnRead(NewButton(this, "btnRead", GetRes("Поиск"), [this] { btnReadClick(); }))
{
    setWindowTitle(GetRes("Поиск устройства"));
    Memo->setFont(QFont(QStringLiteral("Courier")));
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Column {
        Memo,
        Row {st, btnRead},
    }
        .attachTo(this);
}

void TfmFindDevice::btnReadClick()
{
    TPageBracket bracket(*this);
    // Repaints are held back while the memo is refilled; TUpdates turns them on again on every way
    // out, the early return and exceptions included.
    Memo->setUpdatesEnabled(false);
    struct TUpdates {
        QWidget* memo;
        ~TUpdates() { memo->setUpdatesEnabled(true); }
    } updates {Memo};
    Memo->clear();
    TDriver& driver = bracket.driver();
    // Any nonzero result is taken as not found.
    if (driver.FindDevice() != 0) {
        Memo->appendPlainText(GetRes("Устройство не найдено."));
        return;
    }
    Memo->appendPlainText(GetRes("Устройство найдено."));
    Memo->appendPlainText(
        GetRes("Порт: COM%1, Скорость: %2").arg(driver.ComNumber()).arg(IntToBaudRate(driver.BaudRate())));
}
