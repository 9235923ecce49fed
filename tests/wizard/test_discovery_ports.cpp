/*
 * Tests how serial ports and networked registers are found. The COM number is taken from a port's
 * friendly name, and the vendor and product ids from its hardware id. TSerialPorts enumeration is
 * run against an emulated world with decoy ports. The driver's baud-rate codes are checked both
 * ways. Finally the emulator's announcer is heard through a UDP socket on loopback.
 */
#include "emulator/EmuAnnouncer.h"
#include "emulator/EmuTesting.h"
#include "wizard/discovery/SearchDevice.h"
#include "wizard/discovery/SerialPorts.h"
#include "wizard/discovery/TCPAnnouncement.h"
#include "wizard/driver/WizardDriver.h"

#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

TEST(DiscoveryPorts, PortNumberComesFromTheFriendlyName)
{
    const struct {
        const char* friendlyName;
        int number;
    } cases[] = {
        {"USB Serial Device (COM3)", 3},
        {"Prolific USB-to-Serial (COM12) ", 12},
        {"Порт (COM7) (COM8)", 7},
        {"ECP Printer Port (LPT1)", -1},
        {"Odd (LPT2) (COM4)", -1},
        {"Bluetooth link (COMx)", -1},
        {"Unclosed (COM5", -1},
        {"No number at all", -1},
        {"", -1},
    };
    // Only the first parenthesised group counts, and it must be "(COM" digits ")". "Порт (COM7)
    // (COM8)" gives 7, while "Odd (LPT2) (COM4)" gives -1 because the LPT group comes first.
    for (const auto& c : cases)
        EXPECT_EQ(ComNumberFromFriendlyName(QString::fromUtf8(c.friendlyName)), c.number) << c.friendlyName;
}

TEST(DiscoveryPorts, VendorAndProductComeFromTheHardwareId)
{
    const struct {
        const char* hardwareId;
        int vid;
        int pid;
    } cases[] = {
        {"USB\\VID_0E8D&PID_2000&REV_0100", 0x0E8D, 0x2000},
        {"usb\\vid_1a86&pid_7523", 0x1A86, 0x7523},
        {"USB\\VID_12G4&PID_2012", 0, 0x2012}, // not hexadecimal: 0
        {"FTDIBUS\\VID_0403+PID_6001", 0x0403, 0x6001},
        {"ACPI\\PNP0501", 0, 0},
        {"USB\\PID_2012", 0, 0}, // a product id counts only after a vendor id
        {"USB\\VID_04", 0x04, 0},
    };
    // The hex digits after VID_ and PID_ are read whatever their case. A field that is not wholly
    // hex gives 0, as "12G4" does. A PID_ with no VID_ before it is ignored.
    for (const auto& c : cases) {
        TSerialPortRec rec;
        rec.HWStr = QString::fromLatin1(c.hardwareId);
        EXPECT_EQ(rec.vid(), c.vid) << c.hardwareId;
        EXPECT_EQ(rec.pid(), c.pid) << c.hardwareId;
    }
}

TEST(DiscoveryPorts, EnumPortsListsTheEmulatedPortsAndDecoysWithoutParallelPorts)
{
    TEmuWorldConfig config;
    config.devices[0].comNumber = 3;
    auto second = TEmuDeviceConfig::make(TEmuPreset::T);
    second.comNumber = 4;
    config.devices.append(second);
    ResetEmuWorld(config); // with the usual decoys: LPT1, vendor 0x0E8D on 7, product 0x2012 on 8, 9 busy

    TSerialPorts ports;
    ports.EnumPorts();
    QList<int> numbers;
    for (const auto& port : ports) {
        EXPECT_EQ(port.Name, QStringLiteral("COM%1").arg(port.ComNumber));
        EXPECT_FALSE(port.FriendlyName.endsWith(u' '));
        numbers << port.ComNumber;
    }
    ASSERT_GE(numbers.size(), 5);
    // The five emulated numbers come first in ascending order: two device ports, then the decoys
    // on 7, 8 and 9. The decoy on LPT1 is not listed.
    EXPECT_EQ(numbers.mid(0, 5), QList<int>({3, 4, 7, 8, 9})); // the parallel port is left out
    EXPECT_EQ(ports[2].vid(), 0x0E8D);
    EXPECT_EQ(ports[3].pid(), 0x2012);
    EXPECT_NE(ports[0].vid(), 0x0E8D);
    EXPECT_NE(ports[0].pid(), 0x2012);
    // The decoy on COM9 stands for a port another program holds, so a lock on it is refused.
    EXPECT_EQ(EmuWorld().lockPort(9, 999), -2); // the port another program holds
    // Real ports, if the computer has any, come after the emulated ones.
    for (qsizetype i = 5; i < numbers.size(); ++i)
        EXPECT_GT(numbers[i], 9);

    // Without decoys only the two device ports, 3 and 4, come before any real port.
    config.portDecoys.clear();
    ResetEmuWorld(config);
    ports.EnumPorts();
    EXPECT_EQ(ports.mid(0, 2).size(), 2);
    EXPECT_TRUE(ports.size() < 3 || ports[2].ComNumber > 4);
    wizard::FreeDriver(); // the list asked the wizard's driver object for the backend's ports
}

TEST(DiscoveryPorts, BaudRatesMapToTheDriversCodes)
{
    const int rates[] = {2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};
    // Codes 0 to 9 follow the rates in ascending order.
    for (int code = 0; code < 10; ++code) {
        EXPECT_EQ(TFendrixBaudrate::BaudrateToCode(rates[code]), code);
        EXPECT_EQ(TFendrixBaudrate::CodeToBaudrate(code), rates[code]);
    }
    // A rate outside the list gives code 6. A code outside 0 to 9 gives 115200, which is what code
    // 6 stands for.
    EXPECT_EQ(TFendrixBaudrate::BaudrateToCode(14400), 6);
    EXPECT_EQ(TFendrixBaudrate::CodeToBaudrate(10), 115200);
    EXPECT_EQ(TFendrixBaudrate::CodeToBaudrate(-1), 115200);
}

TEST(DiscoveryAnnouncer, SendsOneReadableDatagramPerEndpointToLoopback)
{
    TEmuWorldConfig config;
    auto second = TEmuDeviceConfig::make(TEmuPreset::Base);
    second.serial = QStringLiteral("0098765432");
    second.comNumber = 2;
    // The second device has two configured endpoints on top of the default address. Together with
    // the first device's default, that makes the four datagrams of announceNow.
    second.endpoints = {{QStringLiteral("127.0.0.2"), 7780}, {QStringLiteral("localhost"), 7781}};
    config.devices.append(second);
    ResetEmuWorld(config);

    QUdpSocket receiver;
    ASSERT_TRUE(receiver.bind(QHostAddress::LocalHost, 0));
    TEmuAnnouncer announcer(receiver.localPort());
    EXPECT_EQ(TEmuAnnouncer::datagram(QStringLiteral("0012345678"), QStringLiteral("127.0.0.1"), 7779),
        QByteArray("SN:0012345678;IP:127.0.0.1; port:7779"));
    // Besides its configured endpoints each device answers at the address of its network
    // tables (127.0.0.1:7779 by default).
    ASSERT_EQ(announcer.announceNow(), 4);

    QStringList heard;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Each poll drains every pending datagram, and the wait ends once four have parsed.
            while (receiver.hasPendingDatagrams()) {
                const QNetworkDatagram datagram = receiver.receiveDatagram();
                EXPECT_TRUE(datagram.senderAddress().isLoopback());
                const auto parsed = ParseTCPAnnouncement(datagram.data());
                EXPECT_TRUE(parsed);
                if (parsed)
                    heard << QStringLiteral("%1 %2:%3").arg(parsed->Serial, parsed->IP).arg(parsed->Port);
            }
            return heard.size() >= 4;
        },
        5000));
    // Sorted because the order in which the datagrams arrive is not fixed.
    heard.sort();
    EXPECT_EQ(heard,
        QStringList({"0012345678 127.0.0.1:7779", "0098765432 127.0.0.1:7779", "0098765432 127.0.0.2:7780",
            "0098765432 localhost:7781"}));
}
