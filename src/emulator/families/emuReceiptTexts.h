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

// An amount in roubles and kopecks, "1234.50".
inline QString Money(Currency amount)
{
    const qint64 kopecks = std::llround(double(amount.raw()) / 100.0);
    return QStringLiteral("%1%2.%3")
        .arg(kopecks < 0 ? QStringLiteral("-") : QString())
        .arg(std::abs(kopecks) / 100)
        .arg(std::abs(kopecks) % 100, 2, 10, QLatin1Char('0'));
}

inline QString QuantityText(double quantity) { return QString::number(quantity, 'f', 3); }

inline Currency Kopecks(qint64 kopecks) { return Currency::fromRaw(kopecks * 100); }
inline Currency Add(Currency a, Currency b) { return Currency::fromRaw(a.raw() + b.raw()); }
inline Currency Sub(Currency a, Currency b) { return Currency::fromRaw(a.raw() - b.raw()); }
inline Currency Neg(Currency a) { return Currency::fromRaw(-a.raw()); }

inline QList<TEmuStation> Stations(TEmuCall& call) { return EmuPaper::Stations(call); }

} // namespace EmuReceipts
