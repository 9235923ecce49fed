// The logical-device, device search and print server pages: profiles kept by the driver
// across objects, the active device becoming the connection, the search over the emulated
// ports, and freeing and re-creating the driver object.
#include "ConnectionPageFixture.h"
#include "emulator/families/emuLogicDevices.h"
#include "pages/service/fmuConnection.h"
#include "pages/service/fmuFindDevice.h"
#include "pages/service/fmuLogicDevice.h"
#include "pages/service/fmuPrintServer.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

#include <limits>

using enum TFendrixMember;

namespace {
// Fills the profile fields. The port number goes to index com - 1 because item 0 is COM1, so port
// 256 is index 255. The computer name is emptied.
void Fill(TfmLogicDevice& page, const QString& name, int baud, int com, int timeout)
{
    page.edtLDName->setText(name);
    page.cbBaudRate->setCurrentIndex(baud);
    page.cbComNumber->setCurrentIndex(com - 1);
    page.edtComputerName->setText(QString());
    page.seTimeout->setValue(timeout);
}
} // namespace

TEST_F(TConnectionPagesTest, LogicalDevicesAreAddedListedSwitchedAndDeleted)
{
    TfmLogicDevice page;
    page.Initialize();
    // The port list must hold COM1 through COM256.
    ASSERT_EQ(page.cbComNumber->count(), 256);

    // Baud index 3 reads back as 19200 when the profile is listed.
    Fill(page, "Касса 1", 3, 256, 5);
    Button(page, "btnAddLD")->click();
    EXPECT_EQ(page.seLDNumber->value(), 1);
    EXPECT_EQ(page.edtLDCount->text(), "1");
    EXPECT_EQ(Driver()->LDComNumber(), 256) << "the last port item is port 256";

    Fill(page, "Касса 2", 2, 2, 7);
    Button(page, "btnAddLD")->click();
    EXPECT_EQ(page.seLDNumber->value(), 2);
    EXPECT_EQ(page.edtLDCount->text(), "2");

    // Listing by index shows the first profile whole.
    page.seLDIndex->setValue(0);
    // Listing uses the zero-based index 0, while profile numbers start at 1.
    Button(page, "btnEnumLD")->click();
    EXPECT_EQ(page.edtLDName->text(), "Касса 1");
    EXPECT_EQ(page.cbComNumber->currentText(), "COM256");
    EXPECT_EQ(page.cbBaudRate->currentText(), "19200");
    EXPECT_EQ(page.seTimeout->value(), 5);
    EXPECT_EQ(page.seLDNumber->value(), 1);

    // Changing a profile's parameters and reading them back.
    page.seLDNumber->setValue(2);
    // The name change is sent with btnSetParamLD; the field is then emptied so the read-back shows
    // the stored name.
    page.edtLDName->setText("Склад");
    Button(page, "btnSetParamLD")->click();
    page.edtLDName->clear();
    Button(page, "btnGetParamLD")->click();
    EXPECT_EQ(page.edtLDName->text(), "Склад");

    // The active profile (now port 256 at 19200 from the fields sent) becomes the connection.
    Button(page, "btnSetActiveLD")->click();
    // Set-active sends the fields as they stand, still port 256 and baud index 3 from the first
    // Fill.
    EXPECT_EQ(Driver()->ComNumber(), 256);
    EXPECT_EQ(Driver()->BaudRate(), 3);
    // The number is moved to 1 so the read-active click must put back 2.
    page.seLDNumber->setValue(1);
    Button(page, "btnGetActiveLD")->click();
    EXPECT_EQ(page.seLDNumber->value(), 2);

    // Profiles are the driver's stored settings: a new object sees them.
    FreeDriver();
    // After the driver object is freed, deleting profile 2 still finds two profiles and leaves 1.
    page.seLDNumber->setValue(2);
    Button(page, "btnDeleteLD")->click();
    EXPECT_EQ(page.edtLDCount->text(), "1");
    Button(page, "btnGetCountLD")->click();
    EXPECT_EQ(page.edtLDCount->text(), "1");
    EXPECT_EQ(EmuLogicDevices::Snapshot(EmuWorld()).active, 0) << "deleting the active profile clears it";

    // A missing number is refused and the fields still show the driver's properties.
    Button(page, "btnGetParamLD")->click();
    // Reading a missing number fails with -3 and leaves seLDNumber at 2.
    EXPECT_EQ(Driver()->ResultCode(), -3);
    EXPECT_EQ(page.seLDNumber->value(), 2);
    page.seLDNumber->setValue(9);
    Button(page, "btnSetActiveLD")->click();
    EXPECT_EQ(Driver()->ResultCode(), -3);
    Button(page, "btnGetActiveLD")->click();
    EXPECT_EQ(Driver()->ResultCode(), -3);
}

TEST_F(TConnectionPagesTest, DeviceSearchFindsTheRegisterOnItsPortAndRate)
{
    const struct {
        int com;
        int baud;
        const char* line;
    } cases[] = {
        {3, 1, "Порт: COM3, Скорость: 4800"},
        {12, 9, "Порт: COM12, Скорость: 921600"},
    };
    for (const auto& c : cases) {
        // The register's port and rate are set in its config before the page is built.
        Start([&](TEmuDeviceConfig& config) {
            config.comNumber = c.com;
            config.baudCode = c.baud;
        });
        TfmFindDevice page;
        page.btnRead->click();
        EXPECT_EQ(page.Memo->toPlainText(), QStringLiteral("Устройство найдено.\n") + QString::fromUtf8(c.line));
        // The search leaves the driver set to the port and rate found, so a status request
        // succeeds.
        EXPECT_EQ(Driver()->GetECRStatus(), 0) << "the found port and rate reach the register";
    }

    // With the register offline, the search reports nothing and the last result is -1.
    device().setOffline(true);
    TfmFindDevice page;
    page.btnRead->click();
    EXPECT_EQ(page.Memo->toPlainText(), "Устройство не найдено.");
    EXPECT_EQ(Driver()->ResultCode(), -1);
}

TEST_F(TConnectionPagesTest, PrintServerReachesOnlyThisComputerAndRecreatesTheDriver)
{
    TfmPrintServer page;
    page.Initialize();
    page.edtComputerName->setText("localhost");
    // Connecting to localhost returns 0; another host name returns -1.
    Button(page, "btnServerConnect")->click();
    EXPECT_EQ(Driver()->ResultCode(), 0);
    page.edtComputerName->setText("kassa-far.example");
    Button(page, "btnServerConnect")->click();
    EXPECT_EQ(Driver()->ResultCode(), -1);

    // Index 255 is port 256, so the lock must be recorded under the driver object's id for port
    // 256.
    page.cbCOMNumber->setCurrentIndex(255);
    Button(page, "btnLockPort")->click();
    EXPECT_EQ(EmuWorld().portOwner(256), EmuObjectId(*Driver()));

    // Deleting the driver frees the object; showing the page then creates none and keeps the fields.
    Button(page, "btnDeleteDriver")->click();
    // With the object freed, its port lock is gone, and showing the page creates no object and
    // keeps the fields.
    EXPECT_FALSE(DriverExists());
    EXPECT_EQ(EmuWorld().portOwner(256), 0) << "the freed object's port lock goes with it";
    page.show();
    EXPECT_FALSE(DriverExists());
    EXPECT_EQ(page.edtComputerName->text(), "kassa-far.example");
    EXPECT_EQ(page.cbCOMNumber->currentIndex(), 255);

    Button(page, "btnCreateDriver")->click();
    EXPECT_TRUE(DriverExists());
    // Hiding and showing again rereads the fields from the new object, so port 4 appears as COM4.
    Driver()->setComNumber(4);
    page.hide();
    page.show();
    EXPECT_EQ(page.cbCOMNumber->currentText(), "COM4");
    EXPECT_EQ(page.edtComputerName->text(), Driver()->ComputerName());
}

TEST_F(TConnectionPagesTest, PortNumbersOutsideTheListSelectNoPortOnEveryPage)
{
    TfmLogicDevice logical;
    logical.Initialize();
    TfmPrintServer printServer;
    printServer.Initialize();
    TfmConnection connection;
    connection.Initialize();
    // A number from 1 to 256 selects index number - 1. Anything else, from the int limits down to
    // 0 and 257, selects no item (-1).
    const struct {
        int number;
        int index;
    } cases[] = {
        {std::numeric_limits<int>::min(), -1},
        {-1, -1},
        {0, -1},
        {1, 0},
        {256, 255},
        {257, -1},
        {std::numeric_limits<int>::max(), -1},
    };
    for (const auto& c : cases) {
        Driver()->setLDComNumber(c.number);
        // In this test the count click is what makes the logical page reread LDComNumber into its
        // port box.
        Button(logical, "btnGetCountLD")->click();
        EXPECT_EQ(logical.cbComNumber->currentIndex(), c.index) << c.number;

        Driver()->setComNumber(c.number);
        // Hiding and showing both pages makes them reread ComNumber.
        for (QWidget* page : {static_cast<QWidget*>(&printServer), static_cast<QWidget*>(&connection)}) {
            page->hide();
            page->show();
        }
        EXPECT_EQ(printServer.cbCOMNumber->currentIndex(), c.index) << c.number;
        EXPECT_EQ(connection.cbCOMNumber->currentIndex(), c.index) << c.number;
    }
}
