/*
 * Emulates the driver's backend: a store of one value per driver member, guarded by FLock, answers
 * property reads and writes, and invoke answers method calls. Caller writes and method calls are
 * recorded in the world's journal, and reads are too while the journal records them. A call is
 * answered by the world's script when one applies, otherwise by runMethod, which dispatches on the
 * method's side: dialog, driver or register. Register calls reach a device through link(), which
 * caches the device found for the current connection settings and world generation. Every answer
 * ends in fillFrame, which sets the result code, description, hex frames and operator number.
 */
#include "EmuBackend.h"

#include "common/errors/Errors.h"
#include "common/numbers/Hex.h"
#include "driver/ConnectionKinds.h"
#include "driver/Fendrix.h"
#include "emulator/EmuCall.h"
#include "emulator/EmuMethods.h"
#include "emulator/EmuStore.h"
#include "emulator/EmuStoreNotices.h"
#include "emulator/EmuUi.h"
#include "emulator/EmuWorld.h"

using enum TFendrixMember;

namespace {

// A command's code as the frame carries it: one byte, or two with the high one first.
void AppendCommand(QByteArray& to, quint16 command)
{
    // A code above 0xFF takes two bytes: 0xFF4A becomes FF 4A, and 0x10 stays the single byte 10.
    if (command > 0xFF)
        to.append(char(command >> 8));
    to.append(char(command & 0xFF));
}

// The bytes the driver sends: the command, the password and the call's input.
QByteArray FrameInput(quint16 command, int password, const QByteArray& input)
{
    QByteArray bytes;
    // Two bytes at most for the command, four for the password.
    bytes.reserve(2 + 4 + input.size());
    AppendCommand(bytes, command);
    AppendIntBin(bytes, quint32(password), 4);
    bytes += input;
    return bytes;
}

// The bytes the register answers: the command, the result and, on success, the answer.
QByteArray FrameOutput(quint16 command, int result, const QByteArray& answer)
{
    QByteArray bytes;
    // A failed result carries only the command and the low byte of the result; a result of 93 adds
    // the single byte 0x5D.
    bytes.reserve(2 + 1 + (result == 0 ? answer.size() : 0));
    AppendCommand(bytes, command);
    bytes.append(char(result & 0xFF));
    if (result == 0)
        bytes += answer;
    return bytes;
}

[[noreturn]] void WrongKind(TFendrixMember member, bool wantMethod)
{
    // wantMethod picks the message: a method was asked for but the member is a property, or the
    // reverse.
    throw EError(wantMethod ? QStringLiteral("Член драйвера %1 не является методом").arg(FendrixMemberName(member))
                            : QStringLiteral("Член драйвера %1 не является свойством").arg(FendrixMemberName(member)));
}

// The address a TCP connection goes to: "localhost" is 127.0.0.1.
QString TcpAddress(const QString& computerName)
{
    const QString host = computerName.trimmed();
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ? QStringLiteral("127.0.0.1") : host;
}

} // namespace

std::unique_ptr<IFendrixBackend> CreateEmulatorBackend()
{
    const QString failure = EmuWorld().config().creationFailure;
    // A non-empty creation failure in the world's configuration refuses creation by throwing it as
    // an EError.
    if (!failure.isEmpty())
        throw EError(failure);
    return std::make_unique<TEmuBackend>();
}

// dynamic_cast gives null when the driver's backend is not an emulator one; EmuObjectId then
// answers -1.
TEmuBackend* EmuBackendOf(const TFendrix& driver) { return dynamic_cast<TEmuBackend*>(&driver.backend()); }

int EmuObjectId(const TFendrix& driver)
{
    const TEmuBackend* backend = EmuBackendOf(driver);
    return backend ? backend->id() : -1;
}

TEmuBackend::TEmuBackend(bool dialog)
    : FWorld(EmuWorldPtr()), FId(FWorld->newObjectId()), FDialog(dialog), FStore(size_t(FendrixMemberCount)),
      FWriteMarks(size_t(FendrixMemberCount), 0)
{
    // Properties start at their type's default; method slots stay as empty QVariants.
    for (int i = 0; i < FendrixMemberCount; ++i) {
        const auto& info = FendrixMemberInfo(TFendrixMember(i));
        if (!info.isMethod)
            FStore[size_t(i)] = FendrixDefaultValue(info.type);
    }
    const TEmuWorldConfig config = FWorld->config();
    const TEmuConnectionSettings settings = FWorld->storedSettings();
    auto init = [this](TFendrixMember member, const QVariant& value) { store(member, value); };
    // The order sets what wins: type defaults, then both passwords at 30, then the stored
    // connection settings, then the world's stored values over all of these, and finally the
    // driver-version members and the description of code 0 over the stored values. init goes
    // through store, so none of it is journalled and no write hooks run.
    init(Password, 30);
    init(SysAdminPassword, 30);
    setConnectionSettings(settings, false);
    const auto stored = FWorld->storedValues();
    for (auto it = stored.begin(); it != stored.end(); ++it)
        init(it.key(), it.value());
    init(DriverMajorVersion, config.driverMajorVersion);
    init(DriverMinorVersion, config.driverMinorVersion);
    init(DriverRelease, config.driverRelease);
    init(DriverBuild, config.driverBuild);
    init(DriverVersion,
        QStringLiteral("%1.%2.%3.%4")
            .arg(config.driverMajorVersion)
            .arg(config.driverMinorVersion)
            .arg(config.driverRelease)
            .arg(config.driverBuild));
    init(ResultCodeDescription, EmuErrorDescription(0));
}

TEmuBackend::~TEmuBackend() { FWorld->releasePorts(FId); }

QList<TFendrixSerialPort> TEmuBackend::serialPorts() const
{
    QList<TFendrixSerialPort> ports;
    for (const TEmuPortRecord& port : FWorld->serialPorts())
        ports.append({port.friendlyName, port.hardwareId});
    return ports;
}

QVariant TEmuBackend::value(TFendrixMember member) const
{
    std::lock_guard guard(FLock);
    // A plain store read: no live reader and no journal entry, unlike getProperty.
    return FStore[size_t(member)];
}

void TEmuBackend::store(TFendrixMember member, const QVariant& value)
{
    const auto& info = FendrixMemberInfo(member);
    if (info.isMethod)
        WrongKind(member, false);
    std::lock_guard guard(FLock);
    // The value is normalized to the member's type, so the store only ever holds typed values.
    FStore[size_t(member)] = FendrixNormalize(info.type, value);
}

quint64 TEmuBackend::writeMark(TFendrixMember member) const
{
    std::lock_guard guard(FLock);
    // The mark is what the journal gave the last setProperty of the member; it stays 0 for a
    // member set only through store.
    return FWriteMarks[size_t(member)];
}

TEmuConnectionSettings TEmuBackend::connectionSettings() const
{
    std::lock_guard guard(FLock);
    TEmuConnectionSettings s;
    s.connectionType = FStore[size_t(ConnectionType)].toInt();
    s.comNumber = FStore[size_t(ComNumber)].toInt();
    s.baudRate = FStore[size_t(BaudRate)].toInt();
    s.computerName = FStore[size_t(ComputerName)].toString();
    s.tcpPort = FStore[size_t(TCPPort)].toInt();
    s.timeout = FStore[size_t(Timeout)].toInt();
    return s;
}

void TEmuBackend::setConnectionSettings(const TEmuConnectionSettings& settings, bool asCaller)
{
    const std::pair<TFendrixMember, QVariant> values[] = {
        {ConnectionType, settings.connectionType},
        {ComNumber, settings.comNumber},
        {BaudRate, settings.baudRate},
        {ComputerName, settings.computerName},
        {TCPPort, settings.tcpPort},
        {Timeout, settings.timeout},
    };
    for (const auto& [member, value] : values) {
        // As the caller, each value goes through setProperty and is journalled and hooked;
        // otherwise it is stored silently.
        if (asCaller)
            setProperty(member, value);
        else
            store(member, value);
    }
    // The address of a TCP connection is known as soon as it is chosen.
    if (!asCaller && settings.connectionType == ConnectionKind::TCPSocket)
        store(IPAddress, TcpAddress(settings.computerName));
}

QVariant TEmuBackend::getProperty(TFendrixMember member)
{
    if (IsFendrixMethod(member))
        WrongKind(member, false);
    std::lock_guard guard(FLock);
    const TEmuLiveRead* live = EmuMethods().live(member);
    // A member with a live reader is computed from the backend's state and normalized, leaving the
    // stored value untouched; any other member answers its stored value.
    QVariant result = live ? FendrixNormalize(FendrixMemberInfo(member).type, (*live)(*this)) : FStore[size_t(member)];
    if (FWorld->journal().recordsReads())
        FWorld->journal().recordRead(FId, FDialog, member, result, FWorld->clock()->stamp());
    return result;
}

void TEmuBackend::setProperty(TFendrixMember member, const QVariant& value)
{
    const auto& info = FendrixMemberInfo(member);
    if (info.isMethod)
        WrongKind(member, false);
    std::lock_guard guard(FLock);
    QVariant normal = FendrixNormalize(info.type, value);
    // The journal entry is made before the store changes, and its mark is kept per member.
    FWriteMarks[size_t(member)] = FWorld->journal().recordWrite(FId, FDialog, member, normal, FWorld->clock()->stamp());
    FStore[size_t(member)] = normal;
    // The hook runs after the new value is stored, with FLock still held and the normalized value.
    if (const TEmuWriteHook* hook = EmuMethods().writeHook(member))
        (*hook)(*this, normal);
}

int TEmuBackend::invoke(TFendrixMember member)
{
    if (!IsFendrixMethod(member))
        WrongKind(member, true);
    TEmuWorld& world = *FWorld;
    // The call's journal entry opens before the script is taken and any delay runs, so it spans
    // both.
    const quint64 seq = world.journal().beginCall(FId, FDialog, member, world.clock()->stamp());
    TEmuScriptTake script;
    if (world.scripts().active()) {
        const auto device = target();
        // The script is told the target device's id, or -1 when no device is resolved.
        script = world.scripts().take(member, FId, device ? device->id() : -1);
    }
    if (script.delayMs > 0)
        world.clock()->sleep(script.delayMs);
    int result = 0;
    // A raising answer throws its description before any frame or result member is filled.
    if (script.answer && script.answer->raise)
        throw EError(script.answer->description);
    if (script.answer) {
        std::lock_guard guard(FLock);
        result = script.answer->code;
        const TEmuMethod* entry = EmuMethods().method(member);
        const quint16 command = entry ? entry->command : 0;
        const int password = FStore[size_t(Password)].toInt();
        // A scripted answer is framed only for a nonnegative code of a register-side or unmodelled
        // method: the input is the command and password with no data, and the output is the
        // command alone.
        const bool answered = result >= 0 && (!entry || entry->side == TEmuSide::Register);
        QByteArray output;
        if (answered)
            AppendCommand(output, command);
        fillFrame(result, script.answer->description, password,
            answered ? FrameInput(command, password, {}) : QByteArray(), output, answered);
    } else {
        result = runMethod(member);
    }
    world.journal().endCall(seq, result);
    // A register's memory that could not be kept is told once, with no emulator lock held; a
    // damaged or replaced file is put aside and the registers start on a new one.
    if (const auto store = world.store()) {
        if (const QString kept = store->takeKeptLog(); !kept.isEmpty())
            EmuUi().showStoreNotice(EmuStoreNotices::LogKept(store->fileName(), kept));
        if (store->damaged() || store->replaced())
            world.replaceStore(store);
        else if (const QString failure = store->takeFailure(); !failure.isEmpty())
            EmuUi().showStoreNotice(QStringLiteral("%1.\nПока причина не устранена, ККТ отвечает на вызовы ошибкой; "
                                                   "документы, о которых она ответила успехом, сохранены.")
                                        .arg(failure));
    }
    return result;
}

int TEmuBackend::runMethod(TFendrixMember member)
{
    const TEmuMethod* entry = EmuMethods().method(member);
    if (!entry) {
        // Not modelled: refused, so that nothing passes for a success that never happened.
        std::lock_guard guard(FLock);
        fillFrame(EmuCode::NotModelled, {}, FStore[size_t(Password)].toInt(), {}, {}, false);
        return EmuCode::NotModelled;
    }
    if (entry->side == TEmuSide::Dialog) {
        // No emulator lock is held while a dialog is open.
        TEmuCall call(*this, member, nullptr, value(Password).toInt());
        const int result = entry->handler(call);
        std::lock_guard guard(FLock);
        fillFrame(result, call.description(), call.password(), {}, {}, false);
        return result;
    }
    std::lock_guard guard(FLock);
    const int password = FStore[size_t(Password)].toInt();
    if (entry->side == TEmuSide::Driver) {
        TEmuCall call(*this, member, nullptr, password);
        int result = entry->handler(call);
        // Contributors run in order after the handler, each only while the result is still 0; the
        // first nonzero code stops the chain.
        for (TEmuHandler contributor : EmuMethods().contributors(member)) {
            if (result != 0)
                break;
            result = contributor(call);
        }
        fillFrame(result, call.description(), call.password(), {}, {}, false);
        return result;
    }
    int code = 0;
    const auto device = link(code);
    if (!device || device->unavailable()) {
        // No device resolved keeps link's NoAnswer; a resolved but unavailable device answers
        // NoAnswer too.
        code = device ? EmuCode::NoAnswer : code;
        fillFrame(code, {}, password, {}, {}, false);
        return code;
    }
    // The device lock is held together with FLock for the rest of the call.
    TEmuDeviceLock deviceLock(device->mutex());
    // What another program changed is taken in first; what this call changes is kept before
    // it returns.
    TEmuDeviceCall memory(*device);
    if (!memory.ok()) {
        // The handler never runs when the device's memory could not be taken in.
        fillFrame(EmuCode::MemoryFailed, memory.error(), password, {}, {}, false);
        return EmuCode::MemoryFailed;
    }
    TEmuCall call(*this, member, device.get(), password);
    int result = 0;
    // Only passwords 1 to 30 count as known. With checking on for both the method and the device,
    // an unknown one answers WrongPassword without the handler, and the nonzero code skips every
    // contributor.
    const bool known = call.password() >= 1 && call.password() <= 30;
    if (entry->checkPassword && device->config().passwordChecking && !known)
        result = EmuCode::WrongPassword;
    else
        result = entry->handler(call);
    for (TEmuHandler contributor : EmuMethods().contributors(member)) {
        if (result != 0)
            break;
        result = contributor(call);
    }
    // What the driver learns on connecting comes after the first call has read its inputs, so
    // that a value the caller set for this call is not overwritten before it is used.
    learn(*device);
    // The answer is what was kept: a call whose changes could not be committed answers why (a
    // refusal that found the memory damaged stays the answer: a damaged store commits nothing).
    if (!memory.finish() && (result == 0 || !device->store() || !device->store()->stoppedByDamage())) {
        fillFrame(EmuCode::MemoryFailed, memory.error(), call.password(), {}, {}, false);
        return EmuCode::MemoryFailed;
    }
    // While a change is refused for want of space, a refusal of the register comes of what could
    // not be kept (a receipt whose closing was refused is still open): the call answers that cause.
    if (result != 0 && device->store()) {
        if (const QString cause = device->store()->wantsRoom(); !cause.isEmpty()) {
            fillFrame(EmuCode::MemoryFailed, cause, call.password(), {}, {}, false);
            return EmuCode::MemoryFailed;
        }
    }
    if (call.hasRawFrame()) {
        // A handler that built its own frame bytes has them stored as they are, with no command or
        // password added.
        fillFrame(result, call.description(), call.password(), call.inputBytes(), call.answerBytes(), result >= 0);
        return result;
    }
    // A negative result leaves both frames empty and the operator at 0.
    const bool answered = result >= 0;
    fillFrame(result, call.description(), call.password(),
        answered ? FrameInput(entry->command, call.password(), call.inputBytes()) : QByteArray(),
        answered ? FrameOutput(entry->command, result, call.answerBytes()) : QByteArray(), answered);
    return result;
}

void TEmuBackend::fillFrame(int result, const QString& description, int password, const QByteArray& input,
    const QByteArray& answer, bool registerAnswer)
{
    // Called with the lock held; each value is already of its member's type (numbers and texts).
    FStore[size_t(ResultCode)] = result;
    // An empty description falls back to the emulator's description of the code.
    FStore[size_t(ResultCodeDescription)] = description.isEmpty() ? EmuErrorDescription(result) : description;
    FStore[size_t(ECRInput)] = BytesToHex(input);
    FStore[size_t(ECROutput)] = BytesToHex(answer);
    // The operator is derived from the password only when the register itself answered.
    FStore[size_t(OperatorNumber)] = registerAnswer ? TEmuCall::operatorOf(password) : 0;
}

TEmuConnectionSettings TEmuBackend::linkKey() const
{
    // The time-out does not choose the link.
    TEmuConnectionSettings key = connectionSettings();
    key.timeout = 0;
    return key;
}

std::shared_ptr<TEmuDevice> TEmuBackend::resolve(const TEmuConnectionSettings& key) const
{
    switch (key.connectionType) {
    // Type 0 is a serial link found by port number and speed.
    case 0: return FWorld->findSerial(key.comNumber, key.baudRate);
    case 1:
    case 2:
        // Through a print server on this computer: the link is then serial.
        return TEmuWorld::isLocalName(key.computerName) ? FWorld->findSerial(key.comNumber, key.baudRate) : nullptr;
    case 6: return FWorld->findTcp(key.computerName, key.tcpPort);
    // Any other connection type finds no device, which link answers with NoAnswer.
    default: return nullptr;
    }
}

std::shared_ptr<TEmuDevice> TEmuBackend::currentLink() const
{
    std::lock_guard guard(FLock);
    // The cached device is reused only while the world's generation is unchanged and the settings
    // key still matches; changing the port, address, speed or connection type, but not the
    // time-out, forces a new resolve.
    if (FLink && FLinkGeneration == FWorld->generation() && FLinkKey == linkKey())
        return FLink;
    return nullptr;
}

std::shared_ptr<TEmuDevice> TEmuBackend::connect(int& code)
{
    std::lock_guard guard(FLock);
    auto device = link(code);
    // Unlike runMethod, connect runs the connect hooks at once rather than after a first call.
    if (device)
        learn(*device);
    return device;
}

void TEmuBackend::learn(TEmuDevice& device)
{
    std::lock_guard guard(FLock);
    // FLearnPending is set only by onConnected, so the connect hooks run once for each newly made
    // link.
    if (!FLearnPending)
        return;
    FLearnPending = false;
    TEmuDeviceLock lock(device.mutex());
    for (TEmuConnectHook hook : EmuMethods().connectHooks())
        hook(*this, device);
}

std::shared_ptr<TEmuDevice> TEmuBackend::link(int& code)
{
    std::lock_guard guard(FLock);
    code = 0;
    if (auto link = currentLink())
        return link;
    // The stale link is dropped before resolving, so a failed resolve leaves none cached.
    FLink.reset();
    const TEmuConnectionSettings key = linkKey();
    auto device = resolve(key);
    if (!device) {
        code = EmuCode::NoAnswer;
        return nullptr;
    }
    FLink = device;
    FLinkGeneration = FWorld->generation();
    FLinkKey = key;
    // onConnected runs only for a newly resolved link, not for a cached one.
    onConnected(*device, key);
    return device;
}

void TEmuBackend::onConnected(TEmuDevice& device, const TEmuConnectionSettings& key)
{
    TEmuDeviceConfig config;
    {
        TEmuDeviceLock lock(device.mutex());
        // The device's configuration is copied under its lock and the lock released before the
        // stores.
        config = device.config();
    }
    FLearnPending = true;
    store(UDescription, config.uDescription);
    store(UModel, config.uModel);
    // A model index of 0 is reported as 1.
    store(ModelIndex, config.modelIndex != 0 ? config.modelIndex : 1);
    if (key.connectionType == ConnectionKind::TCPSocket)
        store(IPAddress, TcpAddress(key.computerName));
}

void TEmuBackend::disconnect()
{
    std::lock_guard guard(FLock);
    // The next link() resolves again and runs onConnected and the connect hooks anew.
    FLink.reset();
}

bool TEmuBackend::connected() const { return currentLink() != nullptr; }

std::shared_ptr<TEmuDevice> TEmuBackend::target() const
{
    if (auto link = currentLink())
        return link;
    // Without a cached link, the device is resolved for its id but neither cached nor connected.
    return resolve(linkKey());
}
