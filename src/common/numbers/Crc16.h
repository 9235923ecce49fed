#pragma once
// CRC-16 over bytes, MSB first (with the defaults: CRC-16/CCITT-FALSE).
#include <QByteArray>
#include <QtGlobal>

quint16 CRCCITT16(const QByteArray& data, quint16 polynomial = 0x1021, quint16 initial = 0xFFFF);
