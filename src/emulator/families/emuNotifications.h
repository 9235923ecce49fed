#pragma once
// Notifications about the sale of marked goods kept by the emulated fiscal storage: a queue
// of (number, bytes), read block by block and removed when their reading is confirmed.
#include "emulator/EmuDevice.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

struct TEmuNotification {
    int number = 0;
    QByteArray data; // bytes 3 and 4: CRC-16/CCITT-FALSE of the other bytes
    QDateTime created;
};

struct TEmuNotificationsState : TEmuFamilyState {
    explicit TEmuNotificationsState(TEmuDevice&) { }
    QList<TEmuNotification> queue;
    int nextNumber = 1;
    int blockSize = 32; // bytes per FNReadNotificationBlock
    bool reading = false; // FNBeginReadNotifications called
    int readIndex = 0; // notification and offset of the next block
    int readOffset = 0;
    int extraBlockBytes = 0; // test: the next blocks carry that many extra bytes
    bool emptyBlocks = false; // test: the blocks carry no bytes
    int statedSize = 0; // test: the size the blocks state instead of the real one (0: real)
};

namespace EmuNotifications {
// Appends a notification of `size` bytes (at least 4) with a correct check value; returns its number.
int Add(TEmuDevice& device, int size);
// The check value of notification data: CRC-16/CCITT-FALSE without the third and fourth byte.
quint16 CheckValue(const QByteArray& data);
int Count(TEmuDevice& device);
} // namespace EmuNotifications
