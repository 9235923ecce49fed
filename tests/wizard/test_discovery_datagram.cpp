/*
 * Tests the reading of device announcements and the listener that collects them.
 * ParseTCPAnnouncement is checked in three ways: against a table of fixed cases, on a raw buffer
 * whose bytes run past the datagram, and against random datagrams, both well formed and salted
 * with key pieces. TTCPDeviceSearch is then started on a port of its own choice and flooded over
 * loopback by a TEmuAnnouncer. StaysAsItIs, from NothingMoreHappens.h, confirms that the
 * listener's count stops growing once its list is full.
 */
#include "NothingMoreHappens.h"
#include "emulator/EmuAnnouncer.h"
#include "wizard/discovery/TCPAnnouncement.h"
#include "wizard/discovery/TCPDeviceSearch.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>
#include <random>

namespace {
// One table row: a datagram and whether it is accepted. Serial, address and port are checked only
// for rows that are accepted.
struct TDatagramCase {
    const char* name;
    QByteArray datagram;
    bool accepted;
    QString serial;
    QString ip;
    int port;
};

// Builds an expected text with one character per byte, the way the reader turns bytes 0x80 to 0xFF
// into characters.
QString Latin1(const char* text) { return QString::fromLatin1(text); }
} // namespace

TEST(DiscoveryDatagram, ReadsAnnouncementsByTheFixedRules)
{
    // Each row's name states the rule it pins down. The expected values are exactly what the
    // reader gives, odd ones included, such as the address ":77" when IP comes before SN.
    const TDatagramCase cases[] = {
        {"default device", "SN:0012345678;IP:127.0.0.1; port:7779", true, "0012345678", "127.0.0.1", 7779},
        {"other separators", "SN=42;IP 10.0.0.5;xport=80", true, "42", "10.0.0.5", 80},
        {"port text trimmed", "SN:1;IP:h; port: \t 81 \r\n", true, "1", "h", 81},
        {"signed port is an integer", "SN:1;IP:h; port:-5", true, "1", "h", -5},
        {"empty serial and address", "SN:;IP:; port:1", true, "", "", 1},
        {"serial to the end without a separator", "SN:77IP port:5", true, "77IP port:5", "port:5", 5},
        {"keys out of order", "IP:1.2.3.4;SN:77; port:5", true, "77", ":77", 5},
        {"high bytes kept one per character", "SN:\xC0\xFF;IP:a; port:2", true, Latin1("\xC0\xFF"), "a", 2},
        {"no port key", "SN:0012345678;IP:127.0.0.1; prt:7779", false, {}, {}, 0},
        {"no IP key", "SN:0012345678;ip:127.0.0.1; port:7779", false, {}, {}, 0},
        {"no SN key", "sn:0012345678;IP:127.0.0.1; port:7779", false, {}, {}, 0},
        {"port not an integer", "SN:1;IP:h; port:77a", false, {}, {}, 0},
        {"port empty", "SN:1;IP:h; port:", false, {}, {}, 0},
        {"port beyond 32 bits", "SN:1;IP:h; port:4294967296", false, {}, {}, 0},
        {"skipped key still read at its offset", "SN:1;IP:h;port:7", true, "1", "h", 7},
        {"no separators at all", "SN IP port", false, {}, {}, 0},
        {"empty datagram", "", false, {}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = ParseTCPAnnouncement(c.datagram);
        // ASSERT rather than EXPECT, so that an accepted row is never dereferenced when the reader
        // refused it.
        ASSERT_EQ(parsed.has_value(), c.accepted);
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->Serial, c.serial);
        EXPECT_EQ(parsed->IP, c.ip);
        EXPECT_EQ(parsed->Port, c.port);
    }
}

TEST(DiscoveryDatagram, ReadsNothingBeyondTheDatagramsLastByte)
{
    // The buffer goes on after the datagram; the port ends with the datagram's last byte.
    static const char buffer[] = "SN:5;IP:127.0.0.1; port:7779";
    // sizeof counts the closing null, so subtracting 3 drops the null and the last two digits. The
    // datagram ends at "...port:77", and the reader must give 77, not 7779 from the bytes that
    // follow.
    const QByteArray datagram = QByteArray::fromRawData(buffer, int(sizeof(buffer)) - 3);
    const auto parsed = ParseTCPAnnouncement(datagram);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->Port, 77);
}

TEST(DiscoveryDatagram, RandomAnnouncementsReadBackAndRandomBytesNeverBreakTheReader)
{
    // A fixed seed makes every run draw the same bytes, so a failure can be repeated.
    std::mt19937 random(20240607);
    const auto byte = [&](int lo, int hi) { return char(std::uniform_int_distribution<int>(lo, hi)(random)); };
    // A field is 0 to 24 bytes of any value. A ';' is replaced by ':' so that the field cannot end
    // before the next key.
    const auto fieldText = [&] {
        QByteArray text;
        for (int n = std::uniform_int_distribution<int>(0, 24)(random); n > 0; --n) {
            char c = byte(0, 255);
            text += c == ';' ? ':' : c;
        }
        return text;
    };
    // A separator can be any byte except ';', for the same reason.
    const auto separator = [&] {
        char c = byte(0, 255);
        return c == ';' ? '=' : c;
    };

    // Well-formed announcements with any bytes in serial, address and separators.
    for (int i = 0; i < 5000; ++i) {
        const QByteArray serial = fieldText(), ip = fieldText();
        // The default distribution spans 0 to INT_MAX. On even rounds 2^30 is subtracted, so
        // negative ports down to -1073741824 are drawn as well.
        const int port = std::uniform_int_distribution<int>()(random) - (i % 2 ? 0 : 1 << 30);
        // The layout of the default announcement, with every free byte random: the separator after
        // SN, the one after IP, the byte before "port" and the one after it.
        const QByteArray datagram = "SN" + QByteArray(1, separator()) + serial + ";IP" + QByteArray(1, separator()) + ip
            + ";" + QByteArray(1, byte(0, 255)) + "port" + QByteArray(1, separator()) + QByteArray::number(port);
        const auto parsed = ParseTCPAnnouncement(datagram);
        ASSERT_TRUE(parsed) << datagram.toHex().constData();
        ASSERT_EQ(parsed->Serial, QString::fromLatin1(serial));
        ASSERT_EQ(parsed->IP, QString::fromLatin1(ip));
        ASSERT_EQ(parsed->Port, port);

        // Every prefix is read without touching bytes past it; one that ends inside the
        // port digits gives the digits it holds.
        const qsizetype digitsAt = datagram.size() - QByteArray::number(port).size();
        for (qsizetype n = 0; n <= datagram.size(); ++n) {
            const QByteArray prefix(datagram.constData(), n); // a copy: nothing beyond n exists
            const auto cut = ParseTCPAnnouncement(prefix);
            const QByteArray digits = datagram.mid(digitsAt, n - digitsAt);
            // A prefix that ends inside the port must give the digits it holds. For a port of
            // -123, the prefix ending at "-1" gives -1. A prefix holding only the "-" is not
            // required to be accepted.
            if (n > digitsAt && digits != "-") {
                ASSERT_TRUE(cut);
                ASSERT_EQ(cut->Port, digits.toInt());
            }
        }
    }

    // Random bytes salted with the keys: whatever is accepted follows the rules' shape.
    static const QByteArray pieces[] = {"SN", "IP", "port", ";", " ", ":", "7", "-", QByteArray(1, '\0'), "\xFF"};
    // Up to 40 parts per datagram. Two parts in three are taken from the key pieces, so the keys
    // appear often enough for the reader to accept some datagrams.
    for (int i = 0; i < 20000; ++i) {
        QByteArray datagram;
        for (int n = std::uniform_int_distribution<int>(0, 40)(random); n > 0; --n)
            datagram += random() % 3 ? pieces[random() % std::size(pieces)] : QByteArray(1, byte(0, 255));
        const auto parsed = ParseTCPAnnouncement(datagram);
        if (!parsed)
            continue;
        // Nothing is accepted without all three keys, and neither the serial nor the address ever
        // runs across a ';'.
        ASSERT_TRUE(datagram.contains("SN") && datagram.contains("IP") && datagram.contains("port"));
        ASSERT_FALSE(parsed->Serial.contains(u';'));
        ASSERT_FALSE(parsed->IP.contains(u';'));
    }
}

TEST(DiscoveryListener, IgnoresUnreachableAnnouncementsAndKeepsTheListBounded)
{
    TTCPDeviceSearch search;
    // The announcer below is aimed at search.Port(), the port the listener actually uses after
    // Start.
    search.setPort(0);
    ASSERT_TRUE(search.Start());
    TEmuAnnouncer announcer(search.Port());
    const QByteArray longSerial(100, '7');
    for (const QByteArray& datagram : {
             QByteArray("SN:0001;IP:999.1.1.1; port:7000"), // no address
             QByteArray("SN:0002;IP:host.example; port:7000"), // a name, not an address
             QByteArray("SN:0003;IP:127.0.0.3; port:0"),
             QByteArray("SN:0004;IP:127.0.0.4; port:70000"),
             QByteArray("SN:" + longSerial + ";IP:127.0.0.5; port:7000"),
         })
        ASSERT_TRUE(announcer.sendRaw(datagram));
    // A flood of distinct registers, each announced twice.
    const int flood = TTCPDeviceSearch::MaxItems + 100;
    // Each serial is sent twice, so repeats must not take extra places. processEvents every 50
    // rounds lets the listener read while the flood goes on.
    for (int i = 0; i < flood; ++i) {
        const QByteArray datagram = "SN:" + QByteArray::number(100000 + i) + ";IP:127.0.0.1; port:7779";
        ASSERT_TRUE(announcer.sendRaw(datagram));
        ASSERT_TRUE(announcer.sendRaw(datagram));
        if (i % 50 == 49)
            QCoreApplication::processEvents();
    }
    // Waits up to ten seconds for the list to reach MaxItems. It must then hold exactly MaxItems,
    // and StaysAsItIs checks that the last 100 serials never add to it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return search.Items().Count() >= TTCPDeviceSearch::MaxItems; }, 10000));
    EXPECT_EQ(search.Items().Count(), TTCPDeviceSearch::MaxItems);
    EXPECT_TRUE(StaysAsItIs([&] { return search.Items().Count(); })) << "the rest of the flood is not listed";
    for (int i = 0; i < search.Items().Count(); ++i) {
        EXPECT_EQ(search.Items().Items(i).IP, "127.0.0.1");
        EXPECT_EQ(search.Items().Items(i).Port, 7779);
    }
}
