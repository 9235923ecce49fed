/*
 * Out-of-line parts of a call: the device accessor, write-order checks from the object's write
 * marks, the password-to-operator mapping and the frame byte builders.
 */
#include "EmuCall.h"

#include "common/numbers/Hex.h"

TEmuCall::TEmuCall(TEmuBackend& object, TFendrixMember method, TEmuDevice* device, int password)
    : FObject(object), FMethod(method), FDevice(device), FPassword(password)
{
    // Room for the input of most calls, which append their numbers a few bytes at a time.
    FInput.reserve(64);
}

TEmuDevice& TEmuCall::device() const
{
    Q_ASSERT(FDevice);
    return *FDevice;
}

bool TEmuCall::writtenLater(TFendrixMember first, TFendrixMember second) const
{
    // An unwritten `first` (mark 0) gives false; an unwritten `second` has mark 0, so marks 5 and
    // 0 give true.
    const quint64 a = FObject.writeMark(first);
    return a != 0 && a > FObject.writeMark(second);
}

bool TEmuCall::wasWritten(TFendrixMember member) const { return FObject.writeMark(member) != 0; }

int TEmuCall::operatorOf(int password) { return password >= 1 && password <= 30 ? password : 0; }

void TEmuCall::inputInt(qint64 value, int size) { AppendIntBin(FInput, value, size); }

void TEmuCall::rawFrame(const QByteArray& sent, const QByteArray& received)
{
    FRaw = true;
    FInput = sent;
    FAnswer = received;
}
