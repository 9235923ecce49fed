#pragma once
// What every fuzz target shares: the programs' surroundings made once per process (a Qt
// application on the offscreen platform, the user's folders in a temporary folder, scripted
// dialogs that record what they would show, the emulated register behind every driver
// object), the check that stops the run when a property does not hold, and a reader of the
// fuzzer's bytes.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

// Makes the surroundings on the first call; later calls do nothing.
void FuzzEnvironment();
// The texts of the message boxes shown since the last call.
QStringList TakeFuzzMessages();

// Stops the run: says which property did not hold, where and with what, and aborts, so that
// the fuzzer keeps the input and the replay fails.
[[noreturn]] void FuzzFailed(const char* file, int line, const char* condition, const QString& detail);
#define FUZZ_CHECK(condition, detail)                                                                                  \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            FuzzFailed(__FILE__, __LINE__, #condition, (detail));                                                      \
    } while (false)

// The fuzzer's bytes taken a piece at a time. Past their end every number is 0 and every
// piece empty, so that any input is a complete run.
class TFuzzBytes {
public:
    TFuzzBytes(const uint8_t* data, size_t size) : FData(reinterpret_cast<const char*>(data), qsizetype(size)) { }

    bool atEnd() const { return FAt >= FData.size(); }
    quint8 byte() { return atEnd() ? 0 : quint8(FData[FAt++]); }
    quint16 word() { return quint16(byte() | (byte() << 8)); }
    quint32 dword() { return quint32(word()) | (quint32(word()) << 16); }
    qint64 int64() { return qint64(quint64(dword()) | (quint64(dword()) << 32)); }
    bool flag() { return (byte() & 1) != 0; }
    // A number from `low` to `high`.
    int pick(int low, int high) { return low + int(dword() % quint32(high - low + 1)); }
    // The next `count` bytes (fewer at the end).
    QByteArray take(qsizetype count)
    {
        const QByteArray piece = FData.mid(FAt, qMax<qsizetype>(0, count));
        FAt += piece.size();
        return piece;
    }
    // A piece as long as the byte before it says.
    QByteArray piece() { return take(byte()); }
    // Everything not taken yet.
    QByteArray rest() { return take(FData.size() - FAt); }

private:
    QByteArray FData;
    qsizetype FAt = 0;
};
