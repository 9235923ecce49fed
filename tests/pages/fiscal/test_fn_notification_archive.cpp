/*
 * Builds a notification archive from notifications that carry a valid stored check value, saves
 * it, and reads the file back byte by byte. The file has a fixed 375-byte header with padded text
 * fields, the FFD version byte, the first and last notification numbers, the count and a CRC-32
 * field, followed by one tag-length-data record per notification. Helpers build such
 * notifications, read little-endian 32-bit fields and turn a thrown EError into its message.
 * Further cases cover the refusals (no notifications, a wrong check value, over-long data), the
 * two check values of TNotification and the byte order and size limits of Int2ValueTLV.
 */
#include "common/errors/Errors.h"
#include "common/numbers/Crc16.h"
#include "pages/fiscal/FNNotificationArchive.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// A notification whose third and fourth byte hold the check value of the other bytes.
QByteArray Notification(int size, char fill)
{
    // Byte 0 is fixed and byte 1 holds the low byte of the size. Bytes 2 and 3 are left out of the
    // CRC-CCITT16 so that the stored value does not feed into itself, and it is stored low byte
    // first.
    QByteArray data(size, fill);
    data[0] = 0x01;
    data[1] = char(size & 0xFF);
    const quint16 crc = CRCCITT16(data.left(2) + data.mid(4));
    data[2] = char(crc & 0xFF);
    data[3] = char(crc >> 8);
    return data;
}

QByteArray ReadFile(const QString& name)
{
    QFile file(name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Bytes are read from offset+3 down to offset, so the first byte is the least significant: 07 00
// 00 00 gives 7.
quint32 Le32(const QByteArray& bytes, int offset)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | quint8(bytes.at(offset + i));
    return v;
}

// Returns an empty string when no EError is thrown; any other exception type passes through to the
// test.
QString ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EError& e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(NotificationArchive, FileHeaderRecordsAndCrc)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("n.crpt2");
    TFNNotificationArchive archive("Lumidor: Tavrin 1.2.3.4", "0000000001012345", "9999078900001234", 0x104);
    archive.Add(7, Notification(300, 'a'));
    archive.Add(9, Notification(4, 'b'));
    archive.SaveToFile(name);
    const QByteArray file = ReadFile(name);

    // 375 header bytes, 300 + 4 data bytes and two 4-byte record heads.
    ASSERT_EQ(file.size(), 375 + 304 + 8);
    // Title in code page 866, padded with blanks to 66 characters.
    EXPECT_EQ(file.left(8), QByteArray::fromHex("8EE2E7A5E220AE20")); // "Отчет о "
    EXPECT_EQ(file.mid(40, 26), QByteArray(26, ' '));
    EXPECT_EQ(file.mid(66, 23), QByteArray("Lumidor: Tavrin 1.2.3.4"));
    EXPECT_EQ(file.mid(89, 233), QByteArray(233, ' '));
    EXPECT_EQ(file.mid(322, 20), QByteArray("0000000001012345    "));
    EXPECT_EQ(file.mid(342, 16), QByteArray("9999078900001234"));
    // The version 0x104 keeps only its low byte, 0x04.
    EXPECT_EQ(quint8(file.at(358)), 0x04); // low byte of the FFD version
    // First number 7, last number 9 and count 2, in the order the notifications were added; the
    // CRC follows at 371 and the header ends at 375.
    EXPECT_EQ(Le32(file, 359), 7u);
    EXPECT_EQ(Le32(file, 363), 9u);
    EXPECT_EQ(Le32(file, 367), 2u);
    // Records: tag 201, the length, the data.
    EXPECT_EQ(file.mid(375, 4), QByteArray::fromHex("C9002C01"));
    EXPECT_EQ(file.mid(379, 300), Notification(300, 'a'));
    EXPECT_EQ(file.mid(679, 4), QByteArray::fromHex("C9000400"));
    // CRC-32 of every byte but its own field.
    QByteArray withoutCrc = file;
    // The CRC field is cut out before the CRC-32 is computed, so the value does not cover itself.
    withoutCrc.remove(371, 4);
    EXPECT_EQ(Le32(file, 371),
        quint32(crc32(0, reinterpret_cast<const Bytef*>(withoutCrc.constData()), uInt(withoutCrc.size()))));

    // The same archive again gives the same file, whatever the file held before.
    QFile::resize(name, 1000);
    archive.SaveToFile(name);
    EXPECT_EQ(ReadFile(name), file);
}

TEST(NotificationArchive, HeaderFieldsAreCutOrPadded)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("one.crpt2");
    // The title field is 256 bytes wide (66 to 322), so only the 256 'x' survive and the Ж is cut.
    // The serial field keeps the first 20 characters, and the last field is padded with 15 blanks.
    TFNNotificationArchive archive(QString(300, 'x') + "Ж", "123456789012345678901234", "1", 2);
    archive.Add(-5, Notification(10, 'c'));
    archive.SaveToFile(name);
    const QByteArray file = ReadFile(name);
    EXPECT_EQ(file.mid(66, 256), QByteArray(256, 'x'));
    EXPECT_EQ(file.mid(322, 20), QByteArray("12345678901234567890"));
    EXPECT_EQ(file.mid(342, 16), QByteArray("1") + QByteArray(15, ' '));
    // One notification: first and last are the same, the count is 1.
    EXPECT_EQ(qint32(Le32(file, 359)), -5);
    EXPECT_EQ(qint32(Le32(file, 363)), -5);
    EXPECT_EQ(Le32(file, 367), 1u);
}

TEST(NotificationArchive, RefusalsAndCheckValues)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("none.crpt2");
    TFNNotificationArchive archive("p", "r", "s", 4);
    // The empty archive is refused before any file is created.
    EXPECT_EQ(ErrorOf([&] { archive.SaveToFile(name); }), "Нет ни одного уведомления");
    EXPECT_FALSE(QFile::exists(name));

    QByteArray broken = Notification(20, 'd');
    // Changing one byte after the check value was set makes the stored and the computed CRC
    // differ; this message is in English and names the notification number.
    broken[10] = 'e';
    EXPECT_EQ(ErrorOf([&] { archive.Add(3, broken); }), "Notification 3: Invalid CRC");
    EXPECT_EQ(
        ErrorOf([&] { archive.Add(4, Notification(0x10000, 'f')); }), "Уведомление 4: длина данных больше 65535 байт");
    // Short data has the check value 0 stored.
    const TNotification shortOne(1, "ab");
    EXPECT_EQ(shortOne.StoredCRC(), 0);
    EXPECT_EQ(shortOne.GetCRC(), CRCCITT16("ab"));
    EXPECT_EQ(TNotification(2, Notification(50, 'g')).GetCRC(), TNotification(2, Notification(50, 'g')).StoredCRC());

    // The value is written least significant byte first; lengths of 0 and 9 are refused.
    EXPECT_EQ(Int2ValueTLV(0x0102030405060708ull, 8), QByteArray::fromHex("0807060504030201"));
    EXPECT_EQ(ErrorOf([] { Int2ValueTLV(1, 9); }), "to large data");
    EXPECT_EQ(ErrorOf([] { Int2ValueTLV(1, 0); }), "to large data");

    // Saving into a folder that does not exist must raise an EError; only a non-empty message is
    // checked.
    EXPECT_NE(ErrorOf([&] {
        TFNNotificationArchive one("p", "r", "s", 4);
        one.Add(1, Notification(8, 'h'));
        one.SaveToFile(dir.filePath("missing/folder/x.crpt2"));
    }),
        QString());
}
