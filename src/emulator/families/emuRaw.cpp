// The raw command family: ExchangeBytes with the built-in command table; other families add
// their raw commands with TEmuMethodTable::addRawCommand.
#include "emulator/families/emuRaw.h"

#include "common/numbers/Hex.h"
#include "common/text/CodePage.h"
#include "emulator/EmuCall.h"
#include "emulator/EmuMethods.h"
#include "emulator/EmuRecordFields.h"
#include "emulator/families/emuPaper.h"

using enum TFendrixMember;

namespace {

bool IsHexText(const QString& text)
{
    // Whitespace is skipped anywhere, and any other character that is not a Latin hex digit
    // refuses the text. Text made only of spaces, or empty text, gives false, because `any` stays
    // false.
    bool any = false;
    for (QChar c : text) {
        if (c.isSpace())
            continue;
        if (!isxdigit(c.toLatin1()))
            return false;
        any = true;
    }
    return any;
}

QByteArray CodeBytes(const QByteArray& command)
{
    // Commands starting with FE or FF have a two-byte code; all others have a one-byte code. A
    // lone FE byte has no second byte, so its code is that single byte.
    const bool prefixed = !command.isEmpty() && (quint8(command[0]) == 0xFE || quint8(command[0]) == 0xFF);
    // For example, FE E2 … gives FE E2, and 13 … gives 13. The answers below echo this code,
    // followed by a result byte.
    return command.left(prefixed && command.size() > 1 ? 2 : 1);
}

int RawBeep(TEmuCall& call, const QByteArray& command, QByteArray& answer)
{
    const int password = int(BinToInt(command, 2, 4));
    call.usePassword(password);
    // With password checking on, a password that maps to operator 0 is refused. The answer still
    // carries the command code and the error byte.
    if (call.device().config().passwordChecking && TEmuCall::operatorOf(password) == 0) {
        answer = EmuBytes({0x13, EmuCode::WrongPassword});
        return EmuCode::WrongPassword;
    }
    ++call.device().state<TEmuPaperState>().beeps;
    // A success answer holds the code, a zero result and the operator number that the password
    // maps to.
    answer = EmuBytes({0x13, 0, TEmuCall::operatorOf(password)});
    return EmuCode::Ok;
}

int RawOkpUpdate(TEmuCall& call, const QByteArray&, QByteArray& answer)
{
    // The answer is only the configured byte, with no command code in front of it.
    answer = QByteArray(1, char(call.device().config().okpAnswer));
    return EmuCode::Ok;
}

int RawDfu(TEmuCall& call, const QByteArray& command, QByteArray& answer)
{
    TEmuDevice& device = call.device();
    ++device.state<TEmuRawState>().dfuRequests;
    // The reboot is started before the object disconnects. The command is still answered as a
    // success, with its code and a zero byte.
    device.startReboot(device.config().rebootCalls);
    call.object().disconnect();
    answer = CodeBytes(command) + QByteArray(1, 0);
    return EmuCode::Ok;
}

int RawLastDocumentDate(TEmuCall& call, const QByteArray& command, QByteArray& answer)
{
    // The four bytes after the two-byte code are kept. QByteArray::mid returns fewer bytes when
    // the command is shorter.
    call.device().state<TEmuRawState>().lastDocumentDate = command.mid(2, 4);
    answer = CodeBytes(command) + QByteArray(1, 0);
    return EmuCode::Ok;
}

int RawEthernet(TEmuCall& call, const QByteArray& command, QByteArray& answer)
{
    // The command needs its code, the sub-command byte 01 and a value byte. Any nonzero value sets
    // ethernet100, and anything shorter or different is refused.
    if (command.size() < 4 || command[2] != 1)
        return EmuCode::BadValue;
    call.device().state<TEmuRawState>().ethernet100 = command[3] != 0;
    answer = CodeBytes(command) + QByteArray(1, 0);
    return EmuCode::Ok;
}

int RawBoardVersion(TEmuCall&, const QByteArray&, QByteArray& answer)
{
    // The answer is the code EB and a zero result, followed by the version text encoded in
    // Windows-1251.
    answer = EmuBytes({0xEB, 0}) + StringToWin1251(EmuRaw::BoardVersion());
    return EmuCode::Ok;
}

int DoExchangeBytes(TEmuCall& call)
{
    const QString text = call.inString(TransferBytes);
    QByteArray command;
    // BinaryConversion 1 means TransferBytes holds hex digits. Any other value takes the text
    // itself, encoded as Windows-1251 bytes.
    if (call.inInt(BinaryConversion) == 1) {
        if (!IsHexText(text))
            return EmuCode::BadArgument;
        command = HexToBytes(text);
    } else {
        command = StringToWin1251(text);
    }
    // An empty command is refused here, so CommandKey below never returns -1.
    if (command.isEmpty())
        return EmuCode::BadArgument;
    QByteArray answer;
    int result = EmuCode::Ok;
    const int key = EmuRaw::CommandKey(command);
    // Codes listed as unsupported in the configuration win over any handler. They answer with the
    // code and the NotSupported byte, and the call returns NotSupported.
    if (call.device().config().unsupportedRawCodes.contains(key)) {
        result = EmuCode::NotSupported;
        answer = CodeBytes(command) + QByteArray(1, char(result));
    } else if (TEmuRawHandler handler = EmuMethods().rawCommand(key)) {
        result = handler(call, command, answer);
    } else {
        // A code with no handler still answers as a success, with its code and a zero byte.
        answer = CodeBytes(command) + QByteArray(1, 0);
    }
    // The answer goes back as hex text in the same property that brought the command. The
    // exchanged frame is recorded whatever the result.
    call.out(TransferBytes, BytesToHex(answer));
    call.rawFrame(command, answer);
    return result;
}

} // namespace

namespace EmuRaw {

int CommandKey(const QByteArray& command)
{
    if (command.isEmpty())
        return -1;
    const int first = quint8(command[0]);
    // For example, FE E1 gives 0xFEE1 and 13 gives 0x13. A lone FE has no second byte and gives
    // 0xFE.
    if ((first == 0xFE || first == 0xFF) && command.size() > 1)
        return (first << 8) | quint8(command[1]);
    return first;
}

QString BoardVersion() { return QStringLiteral("UM 2.04 12.05.2023"); }

} // namespace EmuRaw

// ---- Saved fields (EmuRecordFields.h) ----

template <typename Io> void Fields(Io& io, TEmuRawState& x) { io(x.lastDocumentDate, x.ethernet100, x.dfuRequests); }

void RegisterEmuRaw(TEmuMethodTable& table)
{
    // Registers the codec for this family's state, which saves the fields that Fields lists.
    EmuAddStateCodec<TEmuRawState>(table, "raw commands");
    // The built-in commands: the status beep and the service commands of the upgrade board.
    static const std::pair<int, TEmuRawHandler> Commands[] = {
        {0x13, RawBeep},
        {0xFEE1, RawOkpUpdate},
        {0xFEED, RawDfu},
        {0xFEE2, RawLastDocumentDate},
        {0xFE0E, RawEthernet},
        {0xFEEB, RawBoardVersion},
    };
    table.addRegister("raw", ExchangeBytes, DoExchangeBytes, 0);
    // Each built-in code goes into the raw table. DoExchangeBytes looks handlers up there by
    // CommandKey.
    for (const auto& [code, handler] : Commands)
        table.addRawCommand(code, handler);
}
