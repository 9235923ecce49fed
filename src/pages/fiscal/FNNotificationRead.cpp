/*
 * Assembles one notification from successive block reads. Each FNReadNotificationBlock call leaves
 * a block, the stated total size and the notification number in the driver. Blocks are appended
 * until the data reaches that size. A first block that does not start at offset 0, or an empty
 * block before completion, gives no notification.
 */
#include "FNNotificationRead.h"

#include "common/errors/Errors.h"
#include "driver/Driver.h"
#include "driver/ResultCodes.h"

namespace {

// A notification's length is a two-byte field wherever it is stored.
constexpr int MaxNotificationSize = 65535;

} // namespace

std::optional<TReadNotification> ReadNotification(TDriver& driver)
{
    TReadNotification result;
    int expectedSize = 0;
    do {
        const int code = driver.FNReadNotificationBlock();
        if (code == ResultCodes::NoMoreData)
            return std::nullopt;
        Check(code);
        // Only the first block is checked for offset 0; later blocks are appended without
        // comparing DataOffset with the bytes already held.
        if (result.data.isEmpty() && driver.DataOffset() != 0)
            return std::nullopt;
        // Size and number are read again on every block, so the last block's values are the ones
        // that count.
        expectedSize = driver.NotificationSize();
        result.number = driver.NotificationNumber();
        if (expectedSize < 0 || expectedSize > MaxNotificationSize)
            RaiseError(QStringLiteral("Уведомление %1: недопустимый размер %2 байт (не более %3)")
                           .arg(result.number)
                           .arg(expectedSize)
                           .arg(MaxNotificationSize));
        const QByteArray block = driver.DataBlock();
        // A block that adds nothing would repeat forever: the notification is incomplete.
        if (block.isEmpty() && result.data.size() < expectedSize)
            return std::nullopt;
        result.data += block;
    } while (result.data.size() < expectedSize);
    // Data that overshoots is an error rather than being cut: for example 600 bytes read against a
    // stated 512.
    if (result.data.size() > expectedSize)
        RaiseError(QStringLiteral("Уведомление %1: прочитано %2 байт при размере %3 байт")
                       .arg(result.number)
                       .arg(result.data.size())
                       .arg(expectedSize));
    return result;
}
