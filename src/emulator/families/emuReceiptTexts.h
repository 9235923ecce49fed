#pragma once
// What the receipts and the session reports share: the family's state, amounts and their
// arithmetic, the texts both print (receipt types, amounts, quantities), the stations they print
// on, and whether the register has a fiscal storage.
#include "emulator/EmuCall.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuPaper.h"
#include "emulator/families/emuReceipts.h"

#include <cmath>
#include <cstdlib>

namespace EmuReceipts {

inline TEmuReceiptState& State(TEmuDevice& device) { return device.state<TEmuReceiptState>(); }
inline TEmuReceiptState& State(TEmuCall& call) { return State(call.device()); }
inline TEmuFNState& FN(TEmuCall& call) { return call.device().state<TEmuFNState>(); }

inline bool HasFN(TEmuDevice& device) { return device.config().preset != TEmuPreset::Legacy; }

inline QString TypeName(int checkType)
{
    static const char* const names[] = {"ПРИХОД", "РАСХОД", "ВОЗВРАТ ПРИХОДА", "ВОЗВРАТ РАСХОДА"};
    return QString::fromUtf8(names[checkType & 3]);
}

// An amount in roubles and kopecks, "1234.50", written digit by digit from the end (a receipt
// prints one for every line and total).
inline QString Money(Currency amount)
{
    const qint64 kopecks = std::llround(double(amount.raw()) / 100.0);
    quint64 rest = kopecks < 0 ? 0 - quint64(kopecks) : quint64(kopecks);
    char text[24];
    char* const end = text + sizeof text;
    char* at = end;
    for (int n = 0; n < 2; ++n, rest /= 10)
        *--at = char('0' + rest % 10);
    *--at = '.';
    do {
        *--at = char('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (kopecks < 0)
        *--at = '-';
    return QString::fromLatin1(at, end - at);
}

inline QString QuantityText(double quantity) { return QString::number(quantity, 'f', 3); }

inline Currency Kopecks(qint64 kopecks) { return Currency::fromRaw(kopecks * 100); }
inline Currency Add(Currency a, Currency b) { return Currency::fromRaw(a.raw() + b.raw()); }
inline Currency Sub(Currency a, Currency b) { return Currency::fromRaw(a.raw() - b.raw()); }
inline Currency Neg(Currency a) { return Currency::fromRaw(-a.raw()); }

inline QList<TEmuStation> Stations(TEmuCall& call) { return EmuPaper::Stations(call); }

} // namespace EmuReceipts
