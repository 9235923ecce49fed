/*
 * Builds the archive of marked-goods notifications. Add checks each notification and keeps it in
 * order. Header lays out fixed-width fields from the constructor values, the first and last
 * notification numbers and the count. SaveToFile appends one TLV record per notification, writes
 * the CRC-32 into the header and saves the bytes. At least one Add must come before SaveToFile.
 */
#include "FNNotificationArchive.h"

#include "common/errors/Errors.h"
#include "common/numbers/Crc16.h"
#include "common/numbers/Hex.h"
#include "common/platform/TextFile.h"
#include "common/text/CodePage.h"

#include <zlib.h>

namespace {

constexpr int NotificationTag = 201;
constexpr int MaxRecordData = 0xFFFF;

// Cuts the bytes to size or pads them on the right with blanks, so each header field keeps its
// fixed width; for example "AB" with size 4 gives "AB  ".
QByteArray Fit(QByteArray bytes, int size)
{
    bytes.truncate(size);
    return bytes.leftJustified(size, ' ');
}

} // namespace

// Values wider than n bytes lose their high bytes; for example 0x1234 with n = 1 gives the single
// byte 0x34.
QByteArray Int2ValueTLV(quint64 value, int n)
{
    if (n < 1 || n > 8)
        RaiseError(QStringLiteral("to large data"));
    return IntToBin(qint64(value), n);
}

// For 10 bytes of data the sum covers bytes 0, 1 and 4 to 9, which leaves out the stored check
// value.
quint16 TNotification::GetCRC() const { return CRCCITT16(FData.left(2) + FData.mid(4)); }

// Data shorter than 4 bytes has no stored field, so Add rejects it unless its computed CRC also
// comes out as 0.
quint16 TNotification::StoredCRC() const { return FData.size() < 4 ? 0 : quint16(BinToInt(FData, 3, 2)); }

QByteArray TNotification::GetData() const
{
    // Add limits data to 65535 bytes, so the two-byte length always fits.
    return Int2ValueTLV(NotificationTag, 2) + Int2ValueTLV(quint64(FData.size()), 2) + FData;
}

TFNNotificationArchive::TFNNotificationArchive(
    QString progName, QByteArray rnm, QByteArray fnSerial, quint32 ffdVersion)
    : FProgName(std::move(progName)), FRNM(std::move(rnm)), FFNSerial(std::move(fnSerial)), FFFDVersion(ffdVersion)
{ }

void TFNNotificationArchive::Add(qint32 number, const QByteArray& data)
{
    // The record's length field is two bytes wide, so oversized data is refused before anything is
    // stored.
    if (data.size() > MaxRecordData)
        RaiseError(QStringLiteral("Уведомление %1: длина данных больше %2 байт").arg(number).arg(MaxRecordData));
    FNotifications.InsertItem(TNotification(number, data));
    // The check reads the stored last item because InsertItem takes its argument by value.
    const TNotification& item = FNotifications.Items(FNotifications.Count() - 1);
    if (item.GetCRC() != item.StoredCRC())
        RaiseError(QStringLiteral("Notification %1: Invalid CRC").arg(number));
}

QByteArray TFNNotificationArchive::Header() const
{
    // Items(0) and Items(count - 1) need at least one notification; SaveToFile makes sure there is
    // one before it calls Header.
    const int count = FNotifications.Count();
    QByteArray header;
    header += Fit(StringTo866(QStringLiteral("Отчет о реализации маркированного товара")), TitleSize);
    header += Fit(StringTo866(FProgName), ProgNameSize);
    header += Fit(FRNM, RNMSize);
    header += Fit(FFNSerial, FNSerialSize);
    // The version takes one byte, so any higher bits of the constructor value are dropped.
    header += Int2ValueTLV(FFFDVersion, 1);
    // Widening through qint64 keeps the low four bytes of a negative number in two's complement.
    header += Int2ValueTLV(quint64(qint64(FNotifications.Items(0).Number())), 4);
    header += Int2ValueTLV(quint64(qint64(FNotifications.Items(count - 1).Number())), 4);
    header += Int2ValueTLV(quint64(count), 4);
    header += QByteArray(4, '\0'); // CRC-32, written last
    return header;
}

void TFNNotificationArchive::SaveToFile(const QString& fileName) const
{
    if (FNotifications.Count() == 0)
        RaiseError(QStringLiteral("Нет ни одного уведомления"));
    QByteArray content = Header();
    for (int i = 0; i < FNotifications.Count(); ++i)
        content += FNotifications.Items(i).GetData();

    // The CRC-32 of the file's bytes without its own field.
    const auto* bytes = reinterpret_cast<const Bytef*>(content.constData());
    // The two crc32 calls chain into one pass over the file with the CRC field cut out. With
    // CRCOffset 371 and HeaderSize 375, a 400-byte file is summed over bytes 0 to 370 and 375 to
    // 399.
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, bytes, uInt(qMin<qsizetype>(content.size(), CRCOffset)));
    if (content.size() > HeaderSize)
        crc = crc32(crc, bytes + HeaderSize, uInt(content.size() - HeaderSize));
    // The field is filled in only after the sum is taken, least significant byte first.
    content.replace(CRCOffset, 4, Int2ValueTLV(crc, 4));
    // Written whole through a temporary file: a failed write keeps the previous archive.
    SaveBytesToFile(fileName, content);
}
