/*
 * Drives the driver's print-server calls from a form with a computer name and a COM port. Connect
 * and lock-port copy one form field into the driver before their call, while the other server
 * buttons call a driver member through Run with no inputs. Each time the page is shown, showEvent
 * fills the form from the driver, but only when DriverExists reports one. The last two buttons
 * call FreeDriver and Driver directly, outside any page bracket.
 */
#include "pages/service/fmuPrintServer.h"

#include "common/text/Texts.h"
#include "common/widgets/BrowseComputer.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"
#include "pages/service/PortLists.h"

#include <QComboBox>
#include <QLineEdit>

using namespace Layouting;
using enum TFendrixMember;

TfmPrintServer::TfmPrintServer(QWidget* parent)
    : TPage(parent), edtComputerName(NewEdit(this, "edtComputerName", {}, 4096)),
      cbCOMNumber(NewCombo(this, "cbCOMNumber", QStringList {}))
{
    setWindowTitle(GetRes("Сервер печати"));
    Column {
        Form {
            {GetRes("Имя компьютера:"), edtComputerName,
                Button("btnComputerName", "...", [this] { btnComputerNameClick(); })},
            {GetRes("COM порт:"), cbCOMNumber},
        },
        Grid {
            {Button("btnServerConnect", "Подключиться к серверу", [this] { btnServerConnectClick(); }),
                Button("btnServerDisconnect", "Отключиться от сервера", [this] { Run(ServerDisconnect); })},
            {Button("btnLockPort", "Занять порт", [this] { btnLockPortClick(); }),
                Button("btnUnlockPort", "Освободить порт", [this] { Run(UnlockPort); })},
            {Button("btnAdminUnlockPort", "Освободить порт (администратор)", [this] { Run(AdminUnlockPort); }),
                Button("btnAdminUnlockPorts", "Освободить порты (администратор)", [this] { Run(AdminUnlockPorts); })},
            {Button("btnDeleteDriver", "Удалить драйвер", [] { FreeDriver(); }),
                Button("btnCreateDriver", "Создать драйвер", [] { Driver(); })},
        },
        st,
    }
        .attachTo(this);
}

void TfmPrintServer::Initialize() { FillComNumbers(cbCOMNumber); }

void TfmPrintServer::showEvent(QShowEvent* event)
{
    TPage::showEvent(event);
    RunGuarded([this] {
        // With no driver object the form keeps its current values.
        if (!DriverExists())
            return;
        // The driver's port number is matched through SelectComNumber rather than used as a combo
        // index.
        SelectComNumber(cbCOMNumber, Driver()->ComNumber());
        edtComputerName->setText(Driver()->ComputerName());
    });
}

void TfmPrintServer::Run(TFendrixMember method)
{
    // Only the call is made: no input is sent beforehand and nothing is read back.
    TPageBracket bracket(*this);
    bracket.driver().call(method);
}

void TfmPrintServer::btnServerConnectClick()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    driver.setComputerName(edtComputerName->text());
    driver.ServerConnect();
}

void TfmPrintServer::btnLockPortClick()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // The combo index is zero-based and the driver's port number one-based, so the first item is
    // port 1.
    driver.setComNumber(cbCOMNumber->currentIndex() + 1);
    driver.LockPort();
}

void TfmPrintServer::btnComputerNameClick()
{
    // The dialog starts from the current text, and the edit changes only when BrowseComputer
    // returns true.
    QString name = edtComputerName->text();
    if (BrowseComputer(this, name, GetRes("Укажите имя компьютера"), 0))
        edtComputerName->setText(name);
}
