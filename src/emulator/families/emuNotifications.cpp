// The notification family: reading notifications block by block and confirming them (the
// state of their exchange with the server is the OFD family's).
#include "emulator/families/emuNotifications.h"

#include "common/numbers/Crc16.h"
#include "emulator/EmuCall.h"
#include "emulator/EmuMethods.h"
#include "emulator/EmuRecordFields.h"
#include "emulator/families/emuDateTime.h"

using enum TFendrixMember;

namespace {

TEmuNotificationsState& State(TEmuCall& call) { return call.device().state<TEmuNotificationsState>(); }

// Restarts the read cursor at the first queued notification. Number and size report 0 when the
// queue is empty.
int DoBeginRead(TEmuCall& call)
{
    auto& s = State(call);
    s.reading = true;
    s.readIndex = 0;
    s.readOffset = 0;
    call.out(NotificationCount, int(s.queue.size()));
    call.out(NotificationNumber, s.queue.isEmpty() ? 0 : s.queue.first().number);
    call.out(NotificationSize, s.queue.isEmpty() ? 0 : int(s.queue.first().data.size()));
    call.out(MessageState, 1);
    return EmuCode::Ok;
}

// FNBeginReadNotifications must come first. FNNoData is returned once the cursor has passed the
// last notification.
int DoReadBlock(TEmuCall& call)
{
    auto& s = State(call);
    if (!s.reading)
        return EmuCode::FNWrongState;
    if (s.readIndex >= s.queue.size())
        return EmuCode::FNNoData;
    const TEmuNotification& n = s.queue.at(s.readIndex);
    // Up to blockSize bytes are taken from the cursor. Test flags can empty the block, append 0xEE
    // filler or misstate the size.
    QByteArray block = s.emptyBlocks ? QByteArray() : n.data.mid(s.readOffset, s.blockSize);
    block += QByteArray(s.extraBlockBytes, '\xEE');
    call.out(NotificationNumber, n.number);
    call.out(DataOffset, s.readOffset);
    call.out(NotificationSize, s.statedSize ? s.statedSize : int(n.data.size()));
    call.out(DataBlock, block);
    // With blockSize 32, a 70-byte notification is served at offsets 0, 32 and 64 (32, 32 and 6
    // bytes). Offset 96 is at least 70, so the cursor moves to the next notification.
    s.readOffset += s.blockSize;
    if (s.readOffset >= n.data.size()) {
        ++s.readIndex;
        s.readOffset = 0;
    }
    return EmuCode::Ok;
}

// A notification is removed only when its number is found and the checksum matches. An unknown
// number or a wrong checksum returns FNBadParameter and leaves the queue unchanged.
int DoConfirm(TEmuCall& call)
{
    auto& s = State(call);
    const int number = call.inInt(NotificationNumber);
    const int checkSum = call.inInt(CheckSum);
    call.inputInt(quint32(number), 4);
    for (int i = 0; i < s.queue.size(); ++i) {
        if (s.queue.at(i).number != number)
            continue;
        if (EmuNotifications::CheckValue(s.queue.at(i).data) != checkSum)
            return EmuCode::FNBadParameter;
        s.queue.removeAt(i);
        // Removing an earlier notification shifts the list, so readIndex is lowered to stay on the
        // same notification.
        if (s.readIndex > i)
            --s.readIndex;
        return EmuCode::Ok;
    }
    return EmuCode::FNBadParameter;
}

} // namespace

namespace EmuNotifications {

// Bytes at indexes 2 and 3 are skipped because Add stores the CRC there; this keeps the stored
// value out of its own computation.
quint16 CheckValue(const QByteArray& data) { return CRCCITT16(data.left(2) + data.mid(4)); }

// Numbers come from nextNumber. The data is at least 4 bytes so the CRC slots exist, and it is
// filled with a pattern: for number 1, index 0 holds 31 and index 1 holds 38.
int Add(TEmuDevice& device, int size)
{
    TEmuDeviceLock lock(device.mutex());
    auto& s = device.state<TEmuNotificationsState>();
    TEmuNotification n;
    n.number = s.nextNumber++;
    n.data = QByteArray(qMax(size, 4), '\0');
    for (int i = 0; i < n.data.size(); ++i)
        n.data[i] = char((n.number * 31 + i * 7) & 0xFF);
    const quint16 crc = CheckValue(n.data);
    // The CRC is stored low byte first.
    n.data[2] = char(crc & 0xFF);
    n.data[3] = char(crc >> 8);
    n.created = EmuDateTime::Now(device);
    s.queue.append(n);
    return n.number;
}

int Count(TEmuDevice& device)
{
    TEmuDeviceLock lock(device.mutex());
    return int(device.state<TEmuNotificationsState>().queue.size());
}

} // namespace EmuNotifications

// ---- Saved fields (EmuRecordFields.h) ----

template <typename Io> void Fields(Io& io, TEmuNotification& x) { io(x.number, x.data, x.created); }

template <typename Io> void Fields(Io& io, TEmuNotificationsState& x)
{
    io(x.queue, x.nextNumber, x.blockSize, x.reading, x.readIndex, x.readOffset);
}

// readIndex may equal the queue size only with offset 0. Otherwise the offset must lie inside the
// current notification, with size treated as at least 1 for empty data.
bool Valid(const TEmuNotificationsState& x)
{
    return x.nextNumber >= 0 && x.blockSize >= 0 && x.readIndex >= 0 && x.readIndex <= x.queue.size()
        && x.readOffset >= 0
        && (x.readIndex == x.queue.size() ? x.readOffset == 0
                                          : x.readOffset < qMax<qsizetype>(1, x.queue[x.readIndex].data.size()));
}

void RegisterEmuNotifications(TEmuMethodTable& table)
{
    EmuAddStateCodec<TEmuNotificationsState>(table, "notifications");
    constexpr const char* family = "notifications";
    table.addRegister(family, FNBeginReadNotifications, DoBeginRead, 0xFF3D);
    table.addRegister(family, FNReadNotificationBlock, DoReadBlock, 0xFF3E);
    // Beginning, block reading and confirming have their own command codes.
    table.addRegister(family, FNConfirmNotificationRead, DoConfirm, 0xFF3F);
}
