#pragma once
// How a family's state record is written to the store and read back: its fields in one blob,
// and lists that only grow between clears (the fiscal archive, the session's receipts) row by
// row, so that a call adding a document writes that document and not the whole archive.
// Records of cursors, of the paper printed in this program and of test knobs have no codec
// and are not kept.
#include "emulator/EmuDevice.h"

#include <QDataStream>
#include <QIODevice>
#include <functional>
#include <typeindex>
#include <vector>

// The bytes of a record as the store keeps them: `write` fills a data stream in the store's
// stream version held in memory (nothing here touches a file).
template <typename Fn>
QByteArray EmuEncode(Fn&& write)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_6_4);
    write(stream);
    return bytes;
}

// Reads bytes written by EmuEncode; false when they were unreadable.
template <typename Fn>
bool EmuDecode(const QByteArray& bytes, Fn&& read)
{
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_6_4);
    read(stream);
    return stream.status() == QDataStream::Ok;
}

// The configuration of a device as a state record of its own (kept like the families').
struct TEmuConfigRecord : TEmuFamilyState {
    explicit TEmuConfigRecord(TEmuDeviceConfig value) : config(std::move(value)) {}
    TEmuDeviceConfig config;
};

class TEmuStateWriter {
public:
    explicit TEmuStateWriter(QDataStream& data) : data(data) {}
    // A growing list: its length, a number that tells each element apart (so that a list
    // cleared and grown again is recognised) and each element's bytes.
    struct TList {
        qsizetype count = 0;
        std::function<quint64(qsizetype)> identity;
        std::function<QByteArray(qsizetype)> row;
    };
    QDataStream& data;
    std::vector<TList> lists;
};

class TEmuStateReader {
public:
    TEmuStateReader(QDataStream& data, std::function<QList<QByteArray>(int)> rows)
        : data(data), FRows(std::move(rows)) {}
    QDataStream& data;
    // The rows of the next growing list, in order.
    QList<QByteArray> nextList() { return FRows ? FRows(FNext++) : QList<QByteArray>{}; }

private:
    std::function<QList<QByteArray>(int)> FRows;
    int FNext = 0;
};

struct TEmuStateCodec {
    const char* family;
    void (*save)(const TEmuFamilyState& state, TEmuStateWriter& out);
    // False when the record fails decoding or validation.
    bool (*load)(TEmuFamilyState& state, TEmuStateReader& in);
};

// The codec of a record type; null for records that are not kept.
const TEmuStateCodec* EmuStateCodecOf(std::type_index type);
// Every codec (a reset to a new register clears each of them).
const std::vector<TEmuStateCodec>& EmuStateCodecs();
