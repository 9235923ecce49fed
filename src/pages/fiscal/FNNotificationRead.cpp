#include "FNNotificationRead.h"

#include "driver/Driver.h"

namespace {

constexpr int NoMoreData = 8;

} // namespace

std::optional<TReadNotification> ReadNotification()
{
    TReadNotification result;
    int expectedSize = 0;
    do {
        const int code = Driver().FNReadNotificationBlock();
        if (code == NoMoreData)
            return std::nullopt;
        Check(code);
        if (result.data.isEmpty() && Driver().DataOffset() != 0)
            return std::nullopt;
        expectedSize = Driver().NotificationSize();
        result.number = Driver().NotificationNumber();
        const QByteArray block = Driver().DataBlock();
        // A block that adds nothing would repeat forever: the notification is incomplete.
        if (block.isEmpty() && result.data.size() < expectedSize)
            return std::nullopt;
        result.data += block;
    } while (result.data.size() < expectedSize);
    return result;
}
