/*
 * Converts byte strings to hex text and back, and reads or writes little-endian integers in byte
 * strings; the public hex functions share one formatter and one digit parser from the anonymous
 * namespace.
 */
#include "Hex.h"

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

QString Hex(const QByteArray& bytes, bool separate, bool trailing)
{
    if (bytes.isEmpty())
        return {};
    const qsizetype width = separate ? 3 : 2;
    // The length is known in advance: three characters per byte when separated, less one unless
    // the last blank trails; 3 bytes give "01 0A FF" (8 characters) or 9 with the trailing blank.
    QString text(bytes.size() * width - (separate && !trailing ? 1 : 0), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<quint8>(bytes[i]);
        *out++ = QLatin1Char(HexDigits[b >> 4]);
        *out++ = QLatin1Char(HexDigits[b & 0x0F]);
        if (separate && (trailing || i + 1 < bytes.size()))
            *out++ = u' ';
    }
    return text;
}

int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

} // namespace

QString StrToHex(const QByteArray& bytes) { return Hex(bytes, true, false); }

QString StrToHex(const QByteArray& bytes, bool spaces) { return Hex(bytes, spaces, spaces); }

QByteArray HexToStr(QStringView text)
{
    QByteArray result;
    result.reserve(text.size() / 2 + 1);
    QChar group[2];
    int count = 0;
    // Appends the collected group as one byte; false when it is no hex number.
    auto flush = [&]() {
        int value = 0;
        for (int i = 0; i < count; ++i) {
            const int digit = HexValue(group[i]);
            if (digit < 0)
                return false;
            value = value * 16 + digit;
        }
        result.append(static_cast<char>(value));
        count = 0;
        return true;
    };
    // Every character up to U+0020 is skipped, but only a blank also closes a one-digit group: "A
    // B" gives 0x0A 0x0B, while "A", a tab and "B" give 0xAB.
    for (const QChar c : text) {
        if (c.unicode() <= u' ') {
            if (c == u' ' && count == 1 && !flush())
                return result;
            continue;
        }
        group[count++] = c;
        if (count == 2 && !flush())
            return result;
    }
    if (count == 1)
        flush();
    return result;
}

qint64 BinToInt(const QByteArray& data, int offset, int size)
{
    // The offset is 1-based: data 34 12 with offset 1 and size 2 gives 0x1234.
    if (offset < 1 || offset > data.size() || size < 1)
        return 0;
    const int count = size < 8 ? size : 8;
    // A size above 8 reads 8 bytes and needs only those 8 to be present.
    if (data.size() - (offset - 1) < count)
        return 0;
    quint64 value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | static_cast<quint8>(data[offset - 1 + i]);
    return static_cast<qint64>(value);
}

QByteArray IntToBin(qint64 value, int count)
{
    QByteArray bytes;
    AppendIntBin(bytes, value, count);
    return bytes;
}

void AppendIntBin(QByteArray& to, qint64 value, int count)
{
    if (count < 1 || count > 8)
        return;
    char bytes[8];
    auto v = static_cast<quint64>(value);
    // A negative value gives its two's-complement low bytes: -1 with count 2 gives FF FF.
    for (int i = 0; i < count; ++i, v >>= 8)
        bytes[i] = static_cast<char>(v & 0xFF);
    to.append(bytes, count);
}
