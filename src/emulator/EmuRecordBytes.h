#pragma once
// How a family's state record is written to the store and read back: its fields in one blob,
// and lists that only grow between clears (the session's receipts) row by row, so that a call
// adding an element writes that element and not the whole list. Records of cursors, of the
// paper printed in this program and of test knobs have no codec and are not kept.
//
// The encoding is this program's own, plain and typed: numbers are 8 bytes little-endian, a
// Boolean one byte (0 or 1), a text or a byte string its length (8 bytes) and its bytes (texts
// in UTF-8), a date its Julian day, a date and time its kind, milliseconds since the epoch and
// offset; a list or a map its count and its elements; a variant a type tag and one of these
// plain values (never a list or another variant). Nothing read is trusted: every length and
// count is checked against the bytes left before anything is allocated, every value against
// its type's range, and a record is decoded into an object of its own, used only when whole.
#include "emulator/EmuDevice.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <vector>

// Bytes being written.
class TEmuBytesOut {
public:
    void u8(quint8 v) { FBytes.append(char(v)); }
    void i64(qint64 v)
    {
        char bytes[8];
        for (int n = 0; n < 8; ++n)
            bytes[n] = char(quint64(v) >> (8 * n) & 0xFF);
        FBytes.append(bytes, 8);
    }
    void raw(const char* data, qsizetype size) { FBytes.append(data, size); }
    void bytes(const QByteArray& v)
    {
        i64(v.size());
        FBytes.append(v);
    }
    const QByteArray& result() const { return FBytes; }

private:
    QByteArray FBytes;
};

// Bytes being read: every read checks what is left; after the first failure every read fails
// and gives zeros.
class TEmuBytesIn {
public:
    explicit TEmuBytesIn(QByteArrayView bytes) : FData(bytes) { }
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
    qint64 i64()
    {
        if (!need(8))
            return 0;
        quint64 v = 0;
        for (int n = 0; n < 8; ++n)
            v |= quint64(quint8(FData[FPos + n])) << (8 * n);
        FPos += 8;
        return qint64(v);
    }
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
        const qsizetype n = count();
        if (!FOk)
            return {};
        QByteArray v(FData.data() + FPos, n);
        FPos += n;
        return v;
    }

private:
    bool need(qsizetype n) { return check(n >= 0 && n <= left()); }
    QByteArrayView FData;
    qsizetype FPos = 0;
    bool FOk = true;
};

// The bytes `write` makes.
template <typename Fn>
QByteArray EmuEncode(Fn&& write)
{
    TEmuBytesOut out;
    write(out);
    return out.result();
}

// Reads bytes written by EmuEncode; false when `read` failed or did not take them all.
template <typename Fn>
bool EmuDecode(QByteArrayView bytes, Fn&& read)
{
    TEmuBytesIn in(bytes);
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
    // A growing list: its length, a number that tells each element apart (so that a list
    // cleared and grown again is recognised) and each element's bytes. Its length is also
    // written in the record, so that a row more or less is seen when it is read back.
    struct TList {
        qsizetype count = 0;
        std::function<quint64(qsizetype)> identity;
        std::function<QByteArray(qsizetype)> row;
    };
    TEmuBytesOut& data;
    std::vector<TList> lists;
};

class TEmuStateReader {
public:
    // `rows` gives the rows of a list as the store holds them: (index, bytes) in index order.
    using TRows = QList<QPair<qint64, QByteArray>>;
    TEmuStateReader(TEmuBytesIn& data, std::function<bool(int, TRows&)> rows) : data(data), FRows(std::move(rows)) { }
    TEmuBytesIn& data;
    // The rows of the next growing list, in order; false when they could not be read.
    bool nextList(TRows& rows)
    {
        rows.clear();
        return !FRows || FRows(FNext++, rows);
    }

private:
    std::function<bool(int, TRows&)> FRows;
    int FNext = 0;
};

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
};

// The codec of a record type; null for records that are not kept.
const TEmuStateCodec* EmuStateCodecOf(std::type_index type);
// Every codec (a reset to a new register clears each of them).
const std::vector<TEmuStateCodec>& EmuStateCodecs();
// The codec of a family by its name in the store; null for a name this program does not know.
const TEmuStateCodec* EmuStateCodecNamed(const QString& family);
