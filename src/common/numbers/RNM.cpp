/*
 * Builds a register's RNM by padding three fields to fixed widths and appending the CRC of their
 * bytes.
 */
#include "RNM.h"

#include "Crc16.h"

namespace {

QString Field(const QString& text, int width, TRNMFieldFit fit)
{
    if (text.size() >= width)
        return fit == TRNMFieldFit::Cut ? text.left(width) : text;
    return text.rightJustified(width, u'0');
}

} // namespace

QString BuildRNM(
    const QString& number, const QString& inn, const QString& serial, TRNMFieldFit fit, TRNMCharBytes toBytes)
{
    const QString n = Field(number, 10, fit);
    const QByteArray data = toBytes(n) + toBytes(Field(inn, 12, fit)) + toBytes(Field(serial, 20, fit));
    // The CRC, at most 65535, is padded to six decimal digits: 4660 gives "004660".
    return n + QString::number(CRCCITT16(data)).rightJustified(6, u'0');
}
