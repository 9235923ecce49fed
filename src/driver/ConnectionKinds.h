#pragma once
// The driver's ConnectionType: how the driver reaches the register.

namespace ConnectionKind {
constexpr int Serial = 0; // a serial port of this computer
constexpr int RemoteSerial = 1; // a serial port of another computer, through its print server
constexpr int RemoteSerial2 = 2; // the same, the other way of reaching that server
constexpr int TCPSocket = 6;
} // namespace ConnectionKind
