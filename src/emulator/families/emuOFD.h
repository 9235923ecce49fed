#pragma once
// The data exchange of the fiscal storage with the fiscal data operator (OFD): the queue of
// documents without the operator's ticket, its delivery on status queries, the tickets, and
// the state of the marking-notification exchange with the marking server.
#include "emulator/EmuDevice.h"

#include <QByteArray>
#include <QDateTime>

struct TEmuOFDState : TEmuFamilyState {
    explicit TEmuOFDState(TEmuDevice&) { }
    // Documents that get their ticket after each exchange status query of an object whose
    // OFDExchangeSuspended is false: -1 all of the queue, 0 none.
    int deliveryPerExchange = -1;
    // InfoExchangeStatus bits besides bit 1 (a message for the OFD), and MessageState.
    int statusBits = 0;
    int messageState = 0;
    // The marking-notification exchange: MessageState, the queued notifications, the number
    // of the current one and its date (invalid: every notification has its ticket).
    int kmMessageState = 0;
    int kmMessageCount = 0;
    int kmMessageNumber = 0;
    QDateTime kmDateTime;
};

namespace EmuOFD {
// The ticket of a document: received a minute after the document, with an 18-byte operator's
// fiscal sign derived from the world's seed and the document.
QDateTime TicketDateTime(const QDateTime& document);
QByteArray FiscalSignOFD(int documentNumber, quint32 fiscalSign);

// Test face.
void SetDeliveryPerExchange(TEmuDevice& device, int count);
void SetExchangeState(TEmuDevice& device, int statusBits, int messageState);
void SetKMExchange(TEmuDevice& device, int messageState, int count, int number, const QDateTime& dateTime);
// Gives the first `count` documents of the queue their tickets.
void Deliver(TEmuDevice& device, int count);
} // namespace EmuOFD
