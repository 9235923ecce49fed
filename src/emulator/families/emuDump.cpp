// The dump family: DampRequest, GetData and InterruptDataStream.
#include "emulator/families/emuDump.h"

#include "emulator/EmuCall.h"
#include "emulator/EmuMethods.h"
#include "emulator/EmuWorld.h"

using enum TFendrixMember;

namespace {

// Only codes accepted by ValidCode reach this; any other code gives an empty text.
QString CodeDescription(int code)
{
    switch (code) {
    case 0: return QStringLiteral("Стационарная проверка ФП");
    case 1: return QStringLiteral("Накопитель ФП1");
    case 2: return QStringLiteral("Накопитель ФП2");
    case 3: return QStringLiteral("Часы");
    case 4: return QStringLiteral("Энергонезависимая память");
    case 5: return QStringLiteral("Процессор ФП / Память программ ФП");
    case 6: return QStringLiteral("Память программ");
    case 7: return QStringLiteral("Оперативная память");
    case 8: return QStringLiteral("Образ файловой системы");
    case 9: return QStringLiteral("Образ uLinux");
    case 10: return QStringLiteral("Исполняемый файл ПО");
    case 134: return QStringLiteral("Память программ КЯ");
    default: return QString();
    }
}

// Codes never given a size by SetSize use DefaultSize.
int Size(TEmuDevice& device, int code) { return device.state<TEmuDumpState>().sizes.value(code, EmuDump::DefaultSize); }

// Rounds up, so a partial last block counts. For example, were the block size 64, 130 bytes would
// take 3 blocks; size 0 takes none.
int BlockCount(int size) { return (size + EmuDump::BlockSize - 1) / EmuDump::BlockSize; }

// Starts a stream at block 0, replacing any stream already open. The block count is answered as
// two bytes, low byte first.
int DoDampRequest(TEmuCall& call)
{
    const int code = call.inInt(DeviceCode);
    call.input(EmuBytes({code}));
    if (!EmuDump::ValidCode(code))
        return EmuCode::OutOfRange;
    TEmuDevice& device = call.device();
    const int blocks = BlockCount(Size(device, code));
    device.state<TEmuDumpState>().stream = TEmuDumpState::TStream {code, 0};
    call.out(DataBlockNumber, blocks);
    call.out(DeviceCodeDescription, CodeDescription(code));
    call.answer(EmuBytes({blocks & 0xFF, (blocks >> 8) & 0xFF}));
    return EmuCode::Ok;
}

// The image is rebuilt on each call; it is the same each time for the same seed, code and size, so
// blocks stay consistent across calls. Block numbers go out 1-based, and the last block may be
// short. Once every block is read, further calls give OutOfRange and the stream stays open until
// InterruptDataStream or a new DampRequest.
int DoGetData(TEmuCall& call)
{
    TEmuDevice& device = call.device();
    auto& state = device.state<TEmuDumpState>();
    if (!state.stream)
        return EmuCode::WrongState;
    const QByteArray image = EmuDump::Image(device, state.stream->code);
    const int block = state.stream->nextBlock;
    if (block >= BlockCount(int(image.size())))
        return EmuCode::OutOfRange;
    const QByteArray data = image.mid(qsizetype(block) * EmuDump::BlockSize, EmuDump::BlockSize);
    ++state.stream->nextBlock;
    call.out(DataBlockNumber, block + 1);
    call.out(DataBlock, data);
    call.answer(EmuBytes({(block + 1) & 0xFF, ((block + 1) >> 8) & 0xFF}) + data);
    return EmuCode::Ok;
}

int DoInterruptDataStream(TEmuCall& call)
{
    auto& state = call.device().state<TEmuDumpState>();
    if (!state.stream)
        return EmuCode::WrongState;
    state.stream.reset();
    return EmuCode::Ok;
}

} // namespace

namespace EmuDump {

// Codes 0 to 10 and 134, the same set CodeDescription names.
bool ValidCode(int code) { return (code >= 0 && code <= 10) || code == 134; }

QByteArray Image(TEmuDevice& device, int code)
{
    TEmuDeviceLock lock(device.mutex());
    const int size = Size(device, code);
    QByteArray image(size, Qt::Uninitialized);
    // A small xorshift generator seeded by the world's seed and the code.
    quint32 x = (EmuWorld().seed() * 2654435761u) ^ (quint32(code + 1) * 40503u) ^ 0x9E3779B9u;
    // A zero state would make every shift-and-xor give zero, so it is forced non-zero.
    if (x == 0)
        x = 1;
    for (int i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        image[i] = char(x & 0xFF);
    }
    return image;
}

// A negative size is stored as 0, which gives an empty image and 0 blocks.
void SetSize(TEmuDevice& device, int code, int size)
{
    TEmuDeviceLock lock(device.mutex());
    device.state<TEmuDumpState>().sizes[code] = qMax(0, size);
}

bool StreamOpen(TEmuDevice& device)
{
    TEmuDeviceLock lock(device.mutex());
    return device.state<TEmuDumpState>().stream.has_value();
}

} // namespace EmuDump

void RegisterEmuDump(TEmuMethodTable& table)
{
    constexpr const char* family = "dump";
    table.addRegister(family, DampRequest, DoDampRequest, 0x01);
    table.addRegister(family, GetData, DoGetData, 0x02);
    table.addRegister(family, InterruptDataStream, DoInterruptDataStream, 0x03);
}
