#pragma once
// The goods base of an emulated device: records of a goods code with a name, price,
// department and four tax groups, and eight money registers per record (sales, buys and
// their returns, in the open receipt and in the session). Receipts that sell by goods code
// move them through EmuGoods::Sell.
#include "common/numbers/Currency.h"
#include "emulator/EmuDevice.h"

#include <QMap>
#include <QString>

#include <array>
#include <optional>

struct TEmuWare {
    QString name;
    Currency price;
    int department = 0;
    std::array<int, 4> taxes {};
    // Sale, buy, sale return, buy return in the open receipt, then the same for the session.
    std::array<Currency, 8> registers {};
};

struct TEmuGoodsState : TEmuFamilyState {
    explicit TEmuGoodsState(TEmuDevice&) { }
    QMap<int, TEmuWare> wares;
};

namespace EmuGoods {
// Receipt types (CheckType) as the registers count them.
enum TOperation { Sale = 0, Buy = 1, SaleReturn = 2, BuyReturn = 3 };

// Adds a line sum of the goods code to its register of the open receipt; refused (its code)
// for an unknown code or a receipt type outside 0..3.
int Sell(TEmuDevice& device, int wareCode, int checkType, Currency sum);

// Test face.
std::optional<TEmuWare> Ware(TEmuDevice& device, int wareCode);
void SetWare(TEmuDevice& device, int wareCode, const TEmuWare& ware);
} // namespace EmuGoods
