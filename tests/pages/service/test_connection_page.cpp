// The page "Связь": link parameters and the TCP port code, the register's exchange parameters
// per interface, the connected state and the waits.
#include "ConnectionPageFixture.h"
#include "common/numbers/Bits.h"
#include "common/widgets/FormBuilder.h"
#include "emulator/families/emuConnection.h"
#include "emulator/families/emuPaper.h"
#include "pages/service/fmuConnection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

using enum TFendrixMember;

TEST_F(TConnectionPagesTest, ConnectSendsThePortRateTimeoutAndDecodedTCPPort)
{
    TfmConnection page;
    page.Initialize();
    const struct {
        int code;
        int port;
    } cases[] = {{0, 48}, {0x12, 4146}, {0xFF, 61503}, {0x112, 4146}};
    for (const auto& c : cases) {
        page.cbCOMNumber->setCurrentIndex(0);
        page.cbBaudRate->setCurrentIndex(device().config().baudCode);
        page.seTimeout->setValue(250);
        page.seTCPPortCode->setValue(c.code);
        Button(page, "btnConnect")->click();
        EXPECT_EQ(Driver()->TCPPort(), c.port) << c.code;
    }
    EXPECT_EQ(Driver()->ComNumber(), 1) << "COM1 is port 1, never 0";
    EXPECT_EQ(Driver()->Timeout(), 250);
    EXPECT_TRUE(page.chkConnected->isChecked()) << "the page is refreshed after the call";

    Button(page, "btnDisconnect")->click();
    EXPECT_FALSE(page.chkConnected->isChecked());
    page.chkConnected->click();
    EXPECT_TRUE(Driver()->Connected()) << "ticking the box connects";
}

TEST_F(TConnectionPagesTest, ShowingThePageReadsTheDriverOnlyWhenItExists)
{
    TfmConnection page;
    page.Initialize();
    page.seTimeout->setValue(77);
    page.show();
    EXPECT_FALSE(DriverExists());
    EXPECT_EQ(page.seTimeout->value(), 77);
    page.hide();

    Driver()->setTCPPort(7778);
    Driver()->setComNumber(5);
    Driver()->setConnectionTimeout(3000);
    page.show();
    EXPECT_EQ(page.seTCPPortCode->value(), 0x12) << "only the top and bottom hexadecimal digits are kept";
    EXPECT_EQ(page.edtTCPPortReal->text(), "7778");
    EXPECT_EQ(page.cbCOMNumber->currentText(), "COM5");
    EXPECT_EQ(page.seConnectionTimeout->value(), 3000);
}

TEST_F(TConnectionPagesTest, ExchangeParametersPerInterface)
{
    TfmConnection page;
    page.Initialize();
    // The TCP port fields are usable only for "TCP socket".
    EXPECT_FALSE(page.seTCPPortCode->isEnabled());
    SetComboCode(page.cbPortNumber, 128);
    EXPECT_TRUE(page.seTCPPortCode->isEnabled());
    EXPECT_TRUE(page.edtTCPPortReal->isEnabled());

    // BaudRate is also the link's rate, so the serial link keeps the register's.
    page.seTimeout->setValue(150);
    page.cbBaudRate->setCurrentIndex(device().config().baudCode);
    page.seTCPPortCode->setValue(0x12);
    Button(page, "btnSetExchangeParam")->click();
    const TEmuExchangeParams params = EmuConnection::ExchangeParams(device(), 128);
    EXPECT_EQ(params.timeout, 150);
    EXPECT_EQ(params.tcpPort, 4146);

    SetComboCode(page.cbPortNumber, 2);
    page.seTCPPortCode->setValue(0);
    Button(page, "btnGetExchangeParam")->click();
    EXPECT_EQ(Driver()->PortNumber(), 2);
    EXPECT_EQ(page.seTimeout->value(), 100);
    EXPECT_EQ(page.seTCPPortCode->value(), EncodeTCPPort(7779));

    // A failed read leaves the fields as they were.
    page.seTimeout->setValue(42);
    scripts().next(GetExchangeParam, 105);
    Button(page, "btnGetExchangeParam")->click();
    EXPECT_EQ(Driver()->ResultCode(), 105);
    EXPECT_EQ(page.seTimeout->value(), 42);
}

// The code holds only two of the port's four hexadecimal digits: a code left as it was read
// sends the port read back whole, an edited one is decoded.
TEST_F(TConnectionPagesTest, ACodeLeftAsReadSendsThePortReadBack)
{
    TfmConnection page;
    page.Initialize();
    SetComboCode(page.cbPortNumber, 128);
    Driver()->setPortNumber(128);
    Driver()->setTimeout(100);
    Driver()->setBaudRate(device().config().baudCode);
    Driver()->setTCPPort(7778);
    ASSERT_EQ(Driver()->SetExchangeParam(), 0);

    Button(page, "btnGetExchangeParam")->click();
    ASSERT_EQ(page.seTCPPortCode->value(), 0x12);
    Button(page, "btnSetExchangeParam")->click();
    EXPECT_EQ(EmuConnection::ExchangeParams(device(), 128).tcpPort, 7778);

    page.seTCPPortCode->setValue(0x13);
    Button(page, "btnSetExchangeParam")->click();
    EXPECT_EQ(EmuConnection::ExchangeParams(device(), 128).tcpPort, DecodeTCPPort(0x13));

    // The port shown with the page is the driver's own; connecting unedited keeps it.
    Driver()->setTCPPort(7778);
    page.show();
    ASSERT_EQ(page.seTCPPortCode->value(), 0x12);
    Button(page, "btnConnect")->click();
    EXPECT_EQ(Driver()->TCPPort(), 7778);
}

TEST_F(TConnectionPagesTest, WaitsForConnectionPrintingAndReceiptClose)
{
    TfmConnection page;
    page.seConnectionTimeout->setValue(500);
    Button(page, "btnWaitConnection")->click();
    EXPECT_EQ(Driver()->ResultCode(), 0);
    EXPECT_EQ(Driver()->ConnectionTimeout(), 500);
    Button(page, "btnWaitForCheckClose")->click();
    EXPECT_EQ(Driver()->ResultCode(), 0);

    // An open document is waited for, then refused after the time-out.
    Driver()->OpenNonfiscalDocument();
    Button(page, "btnWaitForCheckClose")->click();
    EXPECT_EQ(Driver()->ResultCode(), 104);
    EmuPaper::SetPaperOut(device(), true);
    Button(page, "btnWaitForPrinting")->click();
    EXPECT_NE(Driver()->ResultCode(), 0);

    device().setOffline(true);
    Button(page, "btnWaitConnection")->click();
    EXPECT_EQ(Driver()->ResultCode(), -1);
}
