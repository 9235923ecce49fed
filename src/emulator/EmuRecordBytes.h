#pragma once
// How a family's state record is written to the store and read back: its fields in one blob,
// which the store keeps (EmuStoreTables.h: whole, or in pieces so that a call rewrites only the
// pieces whose bytes it changed). Records of cursors, of the paper printed in this program and
// of test knobs have no codec and are not kept.
//
// The encoding is this program's own, plain and typed: numbers are 8 bytes little-endian, a
// Boolean one byte (0 or 1), a text or a byte string its length (8 bytes) and its bytes (texts
// in UTF-8, read back only when they are UTF-8 whole), a date its Julian day, a date and time its kind, milliseconds
// since the epoch and offset; a list or a map its count and its elements; a variant a type tag and one of these plain
// values (never a list or another variant). Nothing read is trusted: every length and count is checked against the
// bytes left before anything is allocated, every value against its type's range, and a record is decoded into an object
// of its own, used only when whole.
//
// Layout 1 wrote its records in Qt's data stream encoding (version 6.4: big-endian numbers,
// texts in UTF-16 with a 4-byte length). They are read here too, by this code and with the same
// checks (TEmuEncoding::DataStream), so that the upgrade of such a file reads exactly the types
// it wrote; nothing writes them any more.
#include "emulator/EmuDevice.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringDecoder>
#include <QtEndian>

#include <memory>
#include <optional>
#include <typeindex>
#include <typeinfo>
#include <vector>

// Bytes being written. A writer made by shapeOnly() writes no values, only what kind each one is
// (the fingerprint of a record's field list: the same for every state of the record). Values are
// put straight into a buffer that grows by doubling (a record of a thousand values is written
// on every call that touches it): `expected` is the length it is likely to reach.
class TEmuBytesOut {
public:
    explicit TEmuBytesOut(qsizetype expected = 0)
    {
        if (expected > 0)
            grow(expected);
    }
    static TEmuBytesOut shapeOnly()
    {
        TEmuBytesOut out;
        out.FShape = true;
        return out;
    }
    bool shape() const { return FShape; }
    // A mark of the shape (nothing in a writer of values).
    void mark(const char* text)
    {
        if (FShape)
            put(text, qstrlen(text));
    }
    void u8(quint8 v) { *room(1) = FShape ? 'b' : char(v); }
    void i64(qint64 v)
    {
        if (FShape) {
            put("n", 1);
            return;
        }
        Number(room(8), v);
    }
    // Numbers in a row, `count` of them, the n-th being `value(n)` (one check of room for all).
    template <typename Fn> void i64s(qsizetype count, Fn&& value)
    {
        if (FShape) {
            for (qsizetype n = 0; n < count; ++n)
                put("n", 1);
            return;
        }
        char* at = room(8 * count);
        for (qsizetype n = 0; n < count; ++n, at += 8)
            Number(at, value(n));
    }
    // Numbers in a row as i64s() writes them, from values whose bytes in memory are those bytes
    // (8 bytes each, least significant first): copied in one go.
    void i64Block(const void* values, qsizetype count)
    {
        static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the numbers are copied as they are in memory");
        if (FShape) {
            for (qsizetype n = 0; n < count; ++n)
                put("n", 1);
            return;
        }
        if (count > 0)
            memcpy(room(8 * count), values, size_t(8 * count));
    }
    void bytes(const QByteArray& v)
    {
        if (FShape) {
            put("s", 1);
            return;
        }
        i64(v.size());
        put(v.constData(), v.size());
    }
    // A text as bytes() writes its UTF-8.
    void text(const QString& v)
    {
        if (FShape) {
            put("s", 1);
            return;
        }
        // Written here when it is plain: no surrogate, whose encoding toUtf8() alone decides.
        char* const length = room(8 + 3 * v.size());
        char* at = length + 8;
        for (const QChar c : v) {
            const char16_t u = c.unicode();
            if (u < 0x80) {
                *at++ = char(u);
            } else if (u < 0x800) {
                *at++ = char(0xC0 | (u >> 6));
                *at++ = char(0x80 | (u & 0x3F));
            } else if (!c.isSurrogate()) {
                *at++ = char(0xE0 | (u >> 12));
                *at++ = char(0x80 | ((u >> 6) & 0x3F));
                *at++ = char(0x80 | (u & 0x3F));
            } else {
                FSize = length - FData;
                bytes(v.toUtf8());
                return;
            }
        }
        Number(length, at - length - 8);
        FSize = at - FData;
    }
    // The bytes written so far.
    const QByteArray& result() const
    {
        FBytes.truncate(FSize);
        FData = nullptr;
        FCapacity = 0;
        return FBytes;
    }

private:
    static void Number(char* at, qint64 v) { qToLittleEndian<qint64>(v, at); }
    // Room for `size` bytes more: where they go (written from there; counted as written).
    char* room(qsizetype size)
    {
        if (FSize + size > FCapacity)
            grow(qMax(FSize + size, qMax<qsizetype>(64, 2 * FCapacity)));
        char* at = FData + FSize;
        FSize += size;
        return at;
    }
    void put(const char* data, qsizetype size)
    {
        if (size > 0)
            memcpy(room(size), data, size_t(size));
    }
    void grow(qsizetype capacity)
    {
        FBytes.resize(capacity);
        FData = FBytes.data();
        FCapacity = capacity;
    }
    // The bytes, with room beyond the FSize written (taken off when the result is asked for),
    // and where they are while they are written.
    mutable QByteArray FBytes;
    mutable char* FData = nullptr;
    mutable qsizetype FCapacity = 0;
    qsizetype FSize = 0;
    bool FShape = false;
};

// The encodings a record may be read in: this program's, or layout 1's (read only).
enum class TEmuEncoding { Plain, DataStream };

// Bytes being read: every read checks what is left; after the first failure every read fails
// and gives zeros.
class TEmuBytesIn {
public:
    explicit TEmuBytesIn(QByteArrayView bytes, TEmuEncoding encoding = TEmuEncoding::Plain)
        : FData(bytes), FEncoding(encoding)
    { }
    TEmuEncoding encoding() const { return FEncoding; }
    bool dataStream() const { return FEncoding == TEmuEncoding::DataStream; }
    bool ok() const { return FOk; }
    bool atEnd() const { return FPos == FData.size(); }
    qsizetype left() const { return FData.size() - FPos; }
    void fail() { FOk = false; }
    // False (and failed) unless `condition` holds.
    bool check(bool condition)
    {
        if (!condition)
            FOk = false;
        return FOk;
    }
    quint8 u8()
    {
        if (!need(1))
            return 0;
        return quint8(FData[FPos++]);
    }
    qint64 i64() { return qint64(number(8)); }
    // Layout 1's numbers of four bytes (big-endian).
    quint32 u32() { return quint32(number(4)); }
    qint32 i32() { return qint32(quint32(number(4))); }
    // A count of elements that take at least `minSize` bytes each: never more than the bytes left allow.
    qsizetype count(qsizetype minSize = 1)
    {
        const qint64 n = i64();
        if (!check(n >= 0 && n <= left() / qMax<qsizetype>(1, minSize)))
            return 0;
        return qsizetype(n);
    }
    bool raw(char* data, qsizetype size)
    {
        if (!need(size))
            return false;
        memcpy(data, FData.data() + FPos, size_t(size));
        FPos += size;
        return true;
    }
    QByteArray bytes()
    {
        if (dataStream())
            return streamBytes(1).value_or(QByteArray());
        const qsizetype n = count();
        if (!FOk)
            return {};
        return take(n);
    }
    // A text of this program's encoding: its bytes, which must be UTF-8 (a BOM at its start is
    // a character of the text).
    QString text()
    {
        const QByteArray utf8 = bytes();
        if (!FOk)
            return {};
        QStringDecoder decoder(
            QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        QString text = decoder(utf8);
        check(!decoder.hasError());
        return FOk ? text : QString();
    }
    // Layout 1's byte string: a 4-byte length (all ones: a null one), then the bytes; null when
    // it is a null string. Lengths are a multiple of `unit` (2 for a text in UTF-16).
    std::optional<QByteArray> streamBytes(qsizetype unit)
    {
        const quint32 n = u32();
        if (!FOk || n == 0xFFFFFFFFu)
            return std::nullopt;
        if (!check(qsizetype(n) <= left() && n % unit == 0))
            return QByteArray();
        return take(n);
    }

private:
    bool need(qsizetype n) { return check(n >= 0 && n <= left()); }
    QByteArray take(qsizetype n)
    {
        QByteArray v(FData.data() + FPos, n);
        FPos += n;
        return v;
    }
    // A number of `size` bytes: little-endian in this program's encoding, big-endian in layout 1's.
    quint64 number(int size)
    {
        if (!need(size))
            return 0;
        quint64 v = 0;
        for (int n = 0; n < size; ++n) {
            const quint64 byte = quint8(FData[FPos + n]);
            v |= dataStream() ? byte << (8 * (size - 1 - n)) : byte << (8 * n);
        }
        FPos += size;
        return v;
    }
    QByteArrayView FData;
    TEmuEncoding FEncoding;
    qsizetype FPos = 0;
    bool FOk = true;
};

// The bytes `write` makes (`expected`: the length they are likely to have).
template <typename Fn> QByteArray EmuEncode(Fn&& write, qsizetype expected = 0)
{
    TEmuBytesOut out(expected);
    write(out);
    return out.result();
}

// Reads bytes written by EmuEncode (or by layout 1); false when `read` failed or did not take them all.
template <typename Fn> bool EmuDecode(QByteArrayView bytes, Fn&& read, TEmuEncoding encoding = TEmuEncoding::Plain)
{
    TEmuBytesIn in(bytes, encoding);
    const bool done = read(in);
    return done && in.ok() && in.atEnd();
}

// The configuration of a device as a state record of its own (kept like the families').
struct TEmuConfigRecord : TEmuFamilyState {
    explicit TEmuConfigRecord(TEmuDeviceConfig value) : config(std::move(value)) { }
    TEmuDeviceConfig config;
};

class TEmuStateWriter {
public:
    explicit TEmuStateWriter(TEmuBytesOut& data) : data(data) { }
    TEmuBytesOut& data;
};

class TEmuStateReader {
public:
    explicit TEmuStateReader(TEmuBytesIn& data) : data(data) { }
    TEmuBytesIn& data;
};

struct TEmuFieldsKept;

struct TEmuStateCodec {
    const char* family;
    const std::type_info* type;
    // Encoding only reads the state.
    void (*save)(const TEmuFamilyState& state, TEmuStateWriter& out);
    // False when the record fails decoding or validation (the state is then half-read: drop it).
    bool (*load)(TEmuFamilyState& state, TEmuStateReader& in);
    // A new state of the family to decode into: as the family makes it, or a copy of `like`
    // (so that what the record does not hold, this program's paper for one, is kept).
    std::unique_ptr<TEmuFamilyState> (*make)(TEmuDevice& device, const TEmuFamilyState* like);
    // Moves a whole decoded state into the one in use (references to it stay valid).
    void (*assign)(TEmuFamilyState& to, TEmuFamilyState&& from);
    // For a record of plain fields (null otherwise): copies of its fields as the store took them,
    // and whether a state is proved to hold exactly those (true only when encoding it would give
    // the bytes they gave; see TEmuFieldsKept).
    std::shared_ptr<const TEmuFieldsKept> (*keep)(const TEmuFamilyState& state) = nullptr;
    bool (*same)(const TEmuFamilyState& state, const TEmuFieldsKept& kept) = nullptr;
};

// The codecs of the registers' families (a reset to a new register clears each of them).
const std::vector<TEmuStateCodec>& EmuStateCodecs();
// The codec of a record type in a set of codecs (the registers' by default); null for records
// that are not kept.
const TEmuStateCodec* EmuStateCodecOf(std::type_index type, const std::vector<TEmuStateCodec>* codecs = nullptr);
// The codec of a family by its name in the store; null for a name this program does not know.
const TEmuStateCodec* EmuStateCodecNamed(const QString& family, const std::vector<TEmuStateCodec>* codecs = nullptr);
