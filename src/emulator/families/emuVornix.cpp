// The payment service family (driver side, the world's fake service): VornixCreatePayData,
// VornixCreatePayDataByCode, VornixGetPayStatus, VornixCancel, VornixRefund and
// VornixCreateCashRegisterCode; SaveParams keeps the register's payment link code.
#include "emulator/families/emuVornix.h"

#include "emulator/EmuCall.h"
#include "emulator/EmuMethods.h"
#include "emulator/EmuWorld.h"

#include <QUrl>

#include <utility>

using enum TFendrixMember;

namespace {

// IsFinal treats 4 to 8 as final. Status 9 (a refund in progress) and statuses below 4 are not
// final.
constexpr int StatusSucceeded = 4;
constexpr int StatusCancelled = 6;
constexpr int StatusPartlyRefunded = 7;
constexpr int StatusRefunded = 8;
constexpr int StatusRefunding = 9;

using TGuard = std::lock_guard<std::mutex>;

TEmuVornixState& Service() { return EmuWorld().state<TEmuVornixState>(); }

// The part of the identifiers that comes from the world's seed.
quint32 SeedPart() { return EmuWorld().seed() * 2246822519u + 0x5EEDu; }

// Raw values carry four decimal places. 123.45 (raw 1,234,500) gives "12345"; anything finer than
// a kopeck is dropped.
QString Kopecks(Currency sum) { return QString::number(sum.raw() / 100); }

void OutStatus(TEmuCall& call, const TEmuPayment& payment)
{
    call.out(VornixPayStatus, payment.status);
    call.out(VornixIsStatusFinal, EmuVornix::IsFinal(payment.status));
    call.out(VornixProcessingResponse,
        QStringLiteral("{\"paymentId\":\"%1\",\"status\":%2}").arg(payment.serverId).arg(payment.status));
}

int Create(TEmuCall& call, const QString& code)
{
    const Currency sum = call.in<Currency>(Summ1);
    if (sum <= Currency())
        return EmuCode::BadValue;
    // Computed outside the lock, since it depends only on the world's seed.
    const quint32 base = SeedPart();
    auto& service = Service();
    TGuard guard(service.lock);
    TEmuPayment payment;
    // This counter is shared with DoCreateCashRegisterCode, so payment ids and link codes are
    // numbered from one sequence.
    ++service.counter;
    // With base 7 and counter 3, this is "7003".
    payment.serverId = QString::number(quint64(base) * 1000 + quint64(service.counter));
    // Eight hex digits of the base, a dash and a six-digit counter, e.g. "00001A2B-000003";
    // uppercasing affects only the hex part.
    payment.clientId = QStringLiteral("%1-%2")
                           .arg(base, 8, 16, QLatin1Char('0'))
                           .arg(service.counter, 6, 10, QLatin1Char('0'))
                           .toUpper();
    payment.sum = sum;
    // A new payment starts at the first status in the script, or at 1 if the script is empty.
    payment.status = service.script.value(0, 1);
    service.payments.insert(payment.serverId, payment);
    // Status requests and cancels act on the newest payment from here on.
    service.last = payment.serverId;
    call.out(VornixServerPaymentID, payment.serverId);
    call.out(VornixClientPaymentID, payment.clientId);
    QString payload = QStringLiteral("https://%1/pay/%2?sum=%3")
                          .arg(QLatin1String(EmuVornix::PayHost), payment.serverId, Kopecks(sum));
    if (!code.isEmpty())
        payload += QStringLiteral("&link=") + QString::fromLatin1(QUrl::toPercentEncoding(code));
    call.out(BarCode, payload);
    call.out(VornixProcessingResponse,
        QStringLiteral("{\"paymentId\":\"%1\",\"clientId\":\"%2\",\"status\":%3}")
            .arg(payment.serverId, payment.clientId)
            .arg(payment.status));
    return EmuCode::Ok;
}

int DoCreatePayData(TEmuCall& call) { return Create(call, {}); }

int DoCreatePayDataByCode(TEmuCall& call)
{
    const QString code = call.inString(VornixCashRegisterCode);
    {
        auto& service = Service();
        TGuard guard(service.lock);
        if (code.isEmpty())
            return EmuCode::BadValue;
        if (!service.codes.contains(code))
            return EmuCode::NoSuchItem;
    }
    return Create(call, code);
}

// The payment the status requests follow; null before the first payment.
TEmuPayment* LastPayment(TEmuVornixState& service)
{
    const auto it = service.payments.find(service.last);
    // The pointer points into the map and is only valid while the caller holds service.lock.
    return it == service.payments.end() ? nullptr : &it.value();
}

int DoGetPayStatus(TEmuCall& call)
{
    auto& service = Service();
    TGuard guard(service.lock);
    TEmuPayment* payment = LastPayment(service);
    if (!payment)
        return EmuCode::WrongState;
    // A pending refund result takes priority over the script. Otherwise the payment moves one
    // script step per request, stopping at a final status or at the script's end. With {1,2,3,4},
    // successive requests give 2, 3, 4, then 4 again.
    if (payment->pendingStatus) {
        payment->status = std::exchange(payment->pendingStatus, 0);
    } else if (!EmuVornix::IsFinal(payment->status) && payment->step + 1 < service.script.size()) {
        payment->status = service.script.at(++payment->step);
    }
    OutStatus(call, *payment);
    return EmuCode::Ok;
}

int DoCancel(TEmuCall& call)
{
    auto& service = Service();
    TGuard guard(service.lock);
    TEmuPayment* payment = LastPayment(service);
    // Cancelling needs a payment that is not final and has no refund still completing.
    if (!payment || EmuVornix::IsFinal(payment->status) || payment->pendingStatus)
        return EmuCode::WrongState;
    payment->status = StatusCancelled;
    OutStatus(call, *payment);
    return EmuCode::Ok;
}

// Refunds take an explicit payment id, unlike the status and cancel requests, which follow the
// last payment.
int DoRefund(TEmuCall& call)
{
    const QString id = call.inString(VornixServerPaymentID);
    const Currency sum = call.in<Currency>(Summ1);
    auto& service = Service();
    TGuard guard(service.lock);
    const auto it = service.payments.find(id);
    if (it == service.payments.end())
        return EmuCode::NoSuchItem;
    TEmuPayment& payment = it.value();
    // Only a succeeded or partly refunded payment can be refunded, and only when no earlier refund
    // is still pending.
    if ((payment.status != StatusSucceeded && payment.status != StatusPartlyRefunded) || payment.pendingStatus)
        return EmuCode::WrongState;
    const Currency left = Currency::fromRaw(payment.sum.raw() - payment.refunded.raw());
    if (sum <= Currency() || sum > left)
        return EmuCode::BadValue;
    // For a payment of 100, a refund of 40 reports status 9 now and 7 at the next status request.
    // A further 60 then makes the pending status 8.
    payment.refunded = Currency::fromRaw(payment.refunded.raw() + sum.raw());
    payment.status = StatusRefunding;
    payment.pendingStatus = payment.refunded == payment.sum ? StatusRefunded : StatusPartlyRefunded;
    // Points status requests at this payment so the next request completes the refund.
    service.last = id;
    OutStatus(call, payment);
    return EmuCode::Ok;
}

int DoCreateCashRegisterCode(TEmuCall& call)
{
    const quint32 base = SeedPart();
    auto& service = Service();
    TGuard guard(service.lock);
    ++service.counter;
    // The link is the host, "/link/", the uppercased eight-hex-digit seed part and a four-digit
    // counter.
    const QString code = QStringLiteral("https://%1/link/%2%3")
                             .arg(QLatin1String(EmuVornix::PayHost))
                             .arg(QStringLiteral("%1").arg(base, 8, 16, QLatin1Char('0')).toUpper())
                             .arg(service.counter, 4, 10, QLatin1Char('0'));
    // Only codes recorded here are accepted by DoCreatePayDataByCode.
    service.codes.insert(code);
    call.out(VornixCashRegisterCode, code);
    call.out(VornixProcessingResponse, QStringLiteral("{\"cashRegisterCode\":\"%1\"}").arg(code));
    return EmuCode::Ok;
}

// SaveParams keeps the register's payment link code for new driver objects.
int SaveCode(TEmuCall& call)
{
    // The code is stored with the world's values, not in the payment service's set of issued
    // codes.
    EmuWorld().setStoredValue(VornixCashRegisterCode, call.inString(VornixCashRegisterCode));
    return EmuCode::Ok;
}

} // namespace

TEmuVornixState::TEmuVornixState(TEmuWorld&) { }

namespace EmuVornix {

bool IsFinal(int status) { return status >= StatusSucceeded && status <= StatusRefunded; }

void SetStatusScript(TEmuWorld& world, const QList<int>& script)
{
    auto& service = world.state<TEmuVornixState>();
    TGuard guard(service.lock);
    // An empty script is replaced by {1}, so new payments start at 1 and stay there.
    service.script = script.isEmpty() ? QList<int> {1} : script;
}

TEmuPayment Payment(TEmuWorld& world, const QString& serverId)
{
    auto& service = world.state<TEmuVornixState>();
    TGuard guard(service.lock);
    // For an unknown id, QMap::value gives a default payment: empty ids and status 1.
    return service.payments.value(serverId);
}

} // namespace EmuVornix

void RegisterEmuVornix(TEmuMethodTable& table)
{
    constexpr const char* family = "payment service";
    table.addDriver(family, VornixCreatePayData, DoCreatePayData);
    table.addDriver(family, VornixCreatePayDataByCode, DoCreatePayDataByCode);
    table.addDriver(family, VornixGetPayStatus, DoGetPayStatus);
    table.addDriver(family, VornixCancel, DoCancel);
    table.addDriver(family, VornixRefund, DoRefund);
    table.addDriver(family, VornixCreateCashRegisterCode, DoCreateCashRegisterCode);
    // SaveCode runs as part of SaveParams rather than as a payment service method of its own.
    table.addContributor(SaveParams, SaveCode);
}
