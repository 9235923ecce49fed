#pragma once
// Reading one marking notification from the fiscal storage, block by block.
#include <QByteArray>

#include <optional>

class TDriver;

struct TReadNotification {
    int number = 0;
    QByteArray data;
};

// The next notification; none when the storage has no more (result 8) or the read does not
// start at the beginning of a notification. Other non-zero results end the handler (Check);
// a stated size beyond 65535 bytes, or blocks that overshoot it, raise an error.
std::optional<TReadNotification> ReadNotification(TDriver& driver);
