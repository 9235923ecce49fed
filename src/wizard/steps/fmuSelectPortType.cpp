/*
 * Chooses between searching the serial ports and a TCP connection, and takes the system
 * administrator's password. Next gives that password to the driver as both its system
 * administrator password and its current password, then chooses the page.
 */
#include "fmuSelectPortType.h"

#include "common/numbers/IntText.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Fendrix.h"
#include "wizard/driver/WizardDriver.h"
#include "wizard/framework/Controller.h"
#include "wizard/framework/StepInput.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace {
constexpr int ListTop = 24;
constexpr int ListWidth = 360;
constexpr int ListHeight = 110;
constexpr int EditGap = 10;
} // namespace

TfmSelectPortType::TfmSelectPortType(QWidget* parent)
    : TParamPage(parent),
      listBox(NewListBox(this, "listBox", {QStringLiteral("COM-порт"), QStringLiteral("TCP (Ethernet, WiFi, RNDIS)")})),
      lblSysAdminPassword(NewLabel(this, "lblSysAdminPassword", QStringLiteral("Пароль системного администратора:"))),
      edtSysAdminPassword(NewEdit(this, "edtSysAdminPassword", QStringLiteral("30")))
{
    // Large items in place of the owner-drawn ones.
    QFont font = listBox->font();
    font.setPointSizeF(font.pointSizeF() * 1.5);
    listBox->setFont(font);
    listBox->setGeometry(0, ListTop, ListWidth, ListHeight);
    lblSysAdminPassword->adjustSize();
    // The password row sits 20 below the list, at 154; the page's minimum height of 214 leaves
    // room for it.
    lblSysAdminPassword->move(0, ListTop + ListHeight + 20);
    edtSysAdminPassword->setFixedWidth(80);
    // Only digits can be typed into the password field.
    SetDigitsOnly(edtSysAdminPassword);
    setMinimumSize(ListWidth + 40, ListTop + ListHeight + 80);
    Bind(listBox, &QListWidget::itemDoubleClicked, this, [] { Controller().Next(); });
}

void TfmSelectPortType::resizeEvent(QResizeEvent* event)
{
    TParamPage::resizeEvent(event);
    listBox->move((width() - listBox->width()) / 2, listBox->y());
    lblSysAdminPassword->move(listBox->x(), lblSysAdminPassword->y());
    // The edit goes 10 to the right of the label's end and is centred on the label vertically.
    edtSysAdminPassword->move(lblSysAdminPassword->x() + lblSysAdminPassword->width() + EditGap,
        lblSysAdminPassword->y() + (lblSysAdminPassword->height() - edtSysAdminPassword->height()) / 2);
}

void TfmSelectPortType::mouseDoubleClickEvent(QMouseEvent* event)
{
    TParamPage::mouseDoubleClickEvent(event);
    // A double click on the page itself, outside the list, also moves on.
    RunGuarded([] { Controller().Next(); });
}

void TfmSelectPortType::FormShow()
{
    listBox->setCurrentRow(0);
    listBox->setFocus();
    // The field shows the driver's current password, replacing the constructor's 30.
    edtSysAdminPassword->setText(QString::number(wizard::Driver().SysAdminPassword()));
}

void TfmSelectPortType::Next()
{
    TFendrix& driver = wizard::Driver();
    driver.setSysAdminPassword(StrToInt(edtSysAdminPassword->text()));
    driver.setPassword(driver.SysAdminPassword());
    TController& controller = Controller();
    // Only row 1 means TCP; row 0 or no row goes to the port search.
    if (listBox->currentRow() == 1) {
        controller.IsComConnection = false;
        controller.NextPageClass = TPageClass("TfmTCPParams");
    } else {
        controller.IsComConnection = true;
        controller.NextPageClass = TPageClass("TfmSearchDevice");
    }
}
