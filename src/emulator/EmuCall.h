#pragma once
// One method call as its handler sees it: the calling object's inputs, its outputs (written
// without journaling), the device (for register methods), the password used and the bytes
// of the synthetic frame shown in ECRInput and ECROutput.
#include "emulator/EmuBackend.h"
#include "emulator/EmuDevice.h"
#include "emulator/EmuErrors.h"

class TEmuCall {
public:
    TEmuCall(TEmuBackend& object, TFendrixMember method, TEmuDevice* device, int password);

    TEmuBackend& object() const { return FObject; }
    TFendrixMember method() const { return FMethod; }
    // The linked device of a register method.
    TEmuDevice& device() const;

    // Inputs (the object's properties as the caller left them).
    template <typename T> T in(TFendrixMember member) const { return FendrixValue<T>(FObject.value(member)); }
    int inInt(TFendrixMember member) const { return in<int>(member); }
    bool inBool(TFendrixMember member) const { return in<bool>(member); }
    QString inString(TFendrixMember member) const { return in<QString>(member); }
    // Of two inputs, true when the caller wrote `first` after `second` (or only `first`).
    bool writtenLater(TFendrixMember first, TFendrixMember second) const;
    bool wasWritten(TFendrixMember member) const;

    // Outputs.
    void out(TFendrixMember member, const QVariant& value) { FObject.store(member, value); }

    // The password the call uses (Password unless the handler says otherwise) and the
    // operator it stands for: k for operator k (1-29), 30 for the administrator, else 0.
    int password() const { return FPassword; }
    void usePassword(int password) { FPassword = password; }
    static int operatorOf(int password);

    // Frame bytes: the input bytes the handler declares and the answer bytes.
    void input(const QByteArray& bytes) { FInput += bytes; }
    // A number's `size` (1..8) low bytes, least significant first, written in place.
    void inputInt(qint64 value, int size);
    void answer(const QByteArray& bytes) { FAnswer += bytes; }
    const QByteArray& inputBytes() const { return FInput; }
    const QByteArray& answerBytes() const { return FAnswer; }
    // The real bytes of a raw exchange, shown as they are.
    void rawFrame(const QByteArray& sent, const QByteArray& received);
    bool hasRawFrame() const { return FRaw; }

    // A description other than the code's own.
    void describe(const QString& text) { FDescription = text; }
    const QString& description() const { return FDescription; }

private:
    TEmuBackend& FObject;
    TFendrixMember FMethod;
    TEmuDevice* FDevice;
    int FPassword;
    QByteArray FInput;
    QByteArray FAnswer;
    bool FRaw = false;
    QString FDescription;
};

// Bytes from small numbers: EmuBytes({0x13, 0, 30}).
inline QByteArray EmuBytes(std::initializer_list<int> bytes)
{
    QByteArray result;
    for (int b : bytes)
        result.append(char(b & 0xFF));
    return result;
}
