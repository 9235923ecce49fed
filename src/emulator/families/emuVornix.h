#pragma once
// The payment service fake of the emulated world (no network): payments created for an amount
// or for a register's payment link code, their status moved along a script by each status
// request, cancel and refund, and the register payment link codes it has issued.
#include "common/numbers/Currency.h"
#include "emulator/EmuDevice.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <mutex>

class TEmuWorld;

struct TEmuPayment {
    QString serverId;
    QString clientId;
    Currency sum;
    Currency refunded;
    int status = 1;
    int step = 0; // position in the status script
    int pendingStatus = 0; // a refund completes to this status at the next request
};

struct TEmuVornixState : TEmuFamilyState {
    explicit TEmuVornixState(TEmuWorld& world);
    std::mutex lock;
    QList<int> script = {1, 2, 3, 4};
    QMap<QString, TEmuPayment> payments;
    QString last; // server id of the payment the status requests follow
    QSet<QString> codes; // issued register payment link codes
    int counter = 0;
};

namespace EmuVornix {
// The host of the payloads (reserved, never resolvable).
inline constexpr char PayHost[] = "pay.vornix.invalid";
// Statuses a payment ends in.
bool IsFinal(int status);
// Test face: the statuses a new payment passes through on status requests.
void SetStatusScript(TEmuWorld& world, const QList<int>& script);
TEmuPayment Payment(TEmuWorld& world, const QString& serverId);
} // namespace EmuVornix
