#pragma once
// The connection family's device state: the exchange parameters of the register's interfaces
// (RS-232 0, Bluetooth 1, USB 2, Wi-Fi 3, TCP socket 128).
#include "emulator/EmuDevice.h"

#include <QMap>

struct TEmuExchangeParams {
    int baudRate = 6;
    int timeout = 100;
    int tcpPort = 7779;
};

struct TEmuConnectionState : TEmuFamilyState {
    explicit TEmuConnectionState(TEmuDevice& device);
    QMap<int, TEmuExchangeParams> exchange;
};

namespace EmuConnection {
// PingResult for a host that does not answer.
constexpr int PingUnreachable = 11003;
TEmuExchangeParams ExchangeParams(TEmuDevice& device, int interfaceCode);
} // namespace EmuConnection
