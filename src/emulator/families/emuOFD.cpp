/*
 * Answers the fiscal storage's queries about its exchange with the fiscal data operator. These
 * cover the queue of documents still waiting for a ticket, one document's ticket, a printed
 * operator confirmation and the marking-server exchange status. The handlers read the queue
 * through EmuFN and keep the rest in a per-device TEmuOFDState. The status query also delivers
 * tickets after it answers, shortening the queue by deliveryPerExchange unless
 * OFDExchangeSuspended is set. Nothing about a ticket is stored: its time is a minute after the
 * document, and its operator's sign is a SHA-1 of the world seed, document number and fiscal sign,
 * cut to 18 bytes. The EmuOFD setters change the state under the device mutex, and RegisterEmuOFD
 * binds the handlers and the state codec into the method table.
 */
#include "emulator/families/emuOFD.h"

#include "common/numbers/Hex.h"
#include "emulator/EmuCall.h"
#include "emulator/EmuMethods.h"
#include "emulator/EmuRecordFields.h"
#include "emulator/EmuWorld.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuPaper.h"

#include <QCryptographicHash>

#include <limits>

using enum TFendrixMember;

namespace {

// Reaches the state without taking the device mutex, unlike WithState, which the setters use.
TEmuOFDState& State(TEmuCall& call) { return call.device().state<TEmuOFDState>(); }

void OutDateTime(TEmuCall& call, const QDateTime& value)
{
    // An invalid value gives the zero date-time in both fields. A valid one is split: Date carries
    // midnight of its day, and Time carries its time of day on the zero date.
    const QDateTime zero = FendrixZeroDateTime();
    call.out(Date, value.isValid() ? QDateTime(value.date(), QTime(0, 0)) : zero);
    call.out(Time, value.isValid() ? QDateTime(zero.date(), value.time()) : zero);
}

// The documents that wait for the operator's ticket: how many, and the first of them.
int DoGetInfoExchangeStatus(TEmuCall& call)
{
    TEmuDevice& device = call.device();
    const TEmuOFDState& s = State(call);
    const int queue = EmuFN::UnconfirmedCount(device);
    const TEmuFNFound first = EmuFN::FirstUnconfirmed(device);
    // An empty queue (FNNoData) is not an error; the answer then reports document number 0 and the
    // zero date-time.
    if (!first && first.code() != EmuCode::FNNoData)
        return first.refuse(call);
    // Bit 1 is set only here, from the queue, which is why SetExchangeState masks it out. For
    // example, statusBits 0x01 with three queued documents gives 0x03.
    const int status = s.statusBits | (queue > 0 ? 0x02 : 0);
    call.out(InfoExchangeStatus, status);
    call.out(MessageState, s.messageState);
    call.out(MessageCount, queue);
    call.out(DocumentNumber, first ? first->number : 0);
    OutDateTime(call, first ? first->dateTime : QDateTime());
    call.answer(IntToBin(status, 1) + IntToBin(s.messageState, 1) + IntToBin(queue, 2)
        + IntToBin(first ? first->number : 0, 4));
    // The register talks to the operator after it has described the queue.
    if (!call.inBool(OFDExchangeSuspended) && !EmuFN::ConfirmFirst(device, s.deliveryPerExchange))
        return EmuCode::FNFailure;
    return EmuCode::Ok;
}

int DoGetUnconfirmedDocCount(TEmuCall& call)
{
    const int count = EmuFN::UnconfirmedCount(call.device());
    call.out(DocumentCount, count);
    call.answer(IntToBin(count, 2));
    return EmuCode::Ok;
}

// The document of DocumentNumber when it has its ticket.
TEmuFNFound TicketedDocument(TEmuCall& call)
{
    const int number = call.inInt(DocumentNumber);
    // The number is echoed into the call's input as four bytes before the lookup, so the input
    // shows it even when the lookup fails.
    call.inputInt(quint32(number), 4);
    TEmuFNFound doc = EmuFN::Document(call.device(), number);
    // A found document without a ticket is reported as missing, while a failed lookup keeps its
    // own code for refuse().
    return !doc || doc->ticket ? doc : TEmuFNFound::missing();
}

int DoGetOFDTicketByDocNumber(TEmuCall& call)
{
    const TEmuFNFound doc = TicketedDocument(call);
    if (!doc)
        return doc.refuse(call);
    const QByteArray sign = EmuOFD::FiscalSignOFD(doc->number, doc->fiscalSign);
    OutDateTime(call, EmuOFD::TicketDateTime(doc->dateTime));
    call.out(FiscalSignOFD, sign);
    call.out(DocumentNumber, doc->number);
    call.answer(sign + IntToBin(doc->number, 4));
    return EmuCode::Ok;
}

int DoPrintOperatorConfirm(TEmuCall& call)
{
    TEmuDevice& device = call.device();
    const TEmuFNFound doc = TicketedDocument(call);
    if (!doc)
        return doc.refuse(call);
    // Paper is checked only after the document is found, so an unknown document is refused even
    // when the paper is out.
    if (const int paper = EmuPaper::CheckPaper(device))
        return paper;
    const QStringList lines = {
        QStringLiteral("ПОДТВЕРЖДЕНИЕ ОПЕРАТОРА"),
        QStringLiteral("ФД: %1").arg(doc->number),
        QStringLiteral("ДАТА: %1")
            .arg(EmuOFD::TicketDateTime(doc->dateTime).toString(QStringLiteral("dd.MM.yyyy HH:mm"))),
        QStringLiteral("ФПО: %1").arg(StrToHex(EmuOFD::FiscalSignOFD(doc->number, doc->fiscalSign), false)),
    };
    EmuPaper::PrintDocument(device, EmuPaper::Stations(call), lines);
    return EmuCode::Ok;
}

int DoGetKMServerExchangeStatus(TEmuCall& call)
{
    const TEmuOFDState& s = State(call);
    // A negative marking fill is reported as 0; the answer packs it into one byte.
    const int fill = std::max(0, call.device().state<TEmuFNState>().markingFill);
    call.out(MessageState, s.kmMessageState);
    call.out(MessageCount, s.kmMessageCount);
    call.out(MessageNumber, s.kmMessageNumber);
    OutDateTime(call, s.kmDateTime);
    call.out(FreeMemorySize, fill);
    call.answer(IntToBin(s.kmMessageState, 1) + IntToBin(s.kmMessageCount, 2) + IntToBin(s.kmMessageNumber, 4)
        + IntToBin(fill, 1));
    return EmuCode::Ok;
}

template <typename Fn> void WithState(TEmuDevice& device, Fn fn)
{
    TEmuDeviceLock lock(device.mutex());
    fn(device.state<TEmuOFDState>());
}

} // namespace

namespace EmuOFD {

QDateTime TicketDateTime(const QDateTime& document) { return document.addSecs(60); }

QByteArray FiscalSignOFD(int documentNumber, quint32 fiscalSign)
{
    QByteArray data = IntToBin(EmuWorld().seed(), 4) + IntToBin(documentNumber, 4) + IntToBin(fiscalSign, 4);
    return QCryptographicHash::hash(data, QCryptographicHash::Sha1).left(18);
}

void SetDeliveryPerExchange(TEmuDevice& device, int count)
{
    WithState(device, [&](TEmuOFDState& s) { s.deliveryPerExchange = count; });
}

void SetExchangeState(TEmuDevice& device, int statusBits, int messageState)
{
    WithState(device, [&](TEmuOFDState& s) {
        // Bit 1 is derived from the queue on each query, so a caller cannot force it on.
        s.statusBits = statusBits & ~0x02;
        s.messageState = messageState;
    });
}

void SetKMExchange(TEmuDevice& device, int messageState, int count, int number, const QDateTime& dateTime)
{
    WithState(device, [&](TEmuOFDState& s) {
        s.kmMessageState = messageState;
        s.kmMessageCount = count;
        s.kmMessageNumber = number;
        s.kmDateTime = dateTime;
    });
}

void Deliver(TEmuDevice& device, int count) { EmuFN::ConfirmUpTo(device, std::numeric_limits<int>::max(), count); }

} // namespace EmuOFD

// ---- Saved fields (EmuRecordFields.h) ----

template <typename Io> void Fields(Io& io, TEmuOFDState& x)
{
    // Records are read and written in this order, so changing it changes which saved value lands
    // in which field.
    io(x.deliveryPerExchange, x.statusBits, x.messageState, x.kmMessageState, x.kmMessageCount, x.kmMessageNumber,
        x.kmDateTime);
}

void RegisterEmuOFD(TEmuMethodTable& table)
{
    EmuAddStateCodec<TEmuOFDState>(table, "ofd");
    constexpr const char* family = "ofd";
    table.addRegister(family, FNGetInfoExchangeStatus, DoGetInfoExchangeStatus, 0xFF50);
    table.addRegister(family, FNGetUnconfirmedDocCount, DoGetUnconfirmedDocCount, 0xFF51);
    table.addRegister(family, FNGetOFDTicketByDocNumber, DoGetOFDTicketByDocNumber, 0xFF52);
    table.addRegister(family, FNPrintOperatorConfirm, DoPrintOperatorConfirm, 0xFF53);
    table.addRegister(family, FNGetKMServerExchangeStatus, DoGetKMServerExchangeStatus, 0xFF54);
}
