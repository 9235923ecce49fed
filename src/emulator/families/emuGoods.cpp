// The goods family: ReadWare, UpdateWare, RemoveWare and GetWareBaseCashRegs over the device's
// goods base. Closing a receipt moves its goods registers into the session's, cancelling it
// drops them, and the Z report clears the session's.
#include "emulator/families/emuGoods.h"

#include "common/numbers/Hex.h"
#include "emulator/EmuCall.h"
#include "emulator/EmuMethods.h"
#include "emulator/EmuRecordFields.h"

#include <algorithm>

using enum TFendrixMember;

namespace {

// Codes from 0 up to this value are accepted by DoUpdateWare; anything outside is refused with
// OutOfRange.
constexpr int MaxWareCode = 99999999;
constexpr int MaxDepartment = 16;
constexpr int TaxGroups = 4;
// Index i of this table is the member read or written for ware.taxes[i], so the order ties each
// tax member to its array slot.
constexpr TFendrixMember TaxMembers[] = {Tax1, Tax2, Tax3, Tax4};
// The order matches TEmuWare::registers: slots 0-3 are the open receipt and 4-7 the session, so
// DoGetWareBaseCashRegs can walk both arrays with one index.
constexpr TFendrixMember RegisterMembers[] = {RegSaleRec, RegBuyRec, RegSaleReturnRec, RegBuyReturnRec, RegSaleSession,
    RegBuySession, RegSaleReturnSession, RegBuyReturnSession};

TEmuGoodsState& Goods(TEmuCall& call) { return call.device().state<TEmuGoodsState>(); }

// The goods code of the call, declared in the frame; null when the base has no such record.
TEmuWare* FindWare(TEmuCall& call, int& code)
{
    // The code is stored in the out parameter and echoed as a 4-byte input before the lookup, so
    // callers can still use it when no record is found.
    code = call.inInt(WareCode);
    call.inputInt(quint32(code), 4);
    auto& wares = Goods(call).wares;
    const auto it = wares.find(code);
    return it == wares.end() ? nullptr : &it.value();
}

int DoReadWare(TEmuCall& call)
{
    int code = 0;
    const TEmuWare* ware = FindWare(call, code);
    if (!ware)
        return EmuCode::NoSuchItem;
    call.out(StringForPrinting, ware->name);
    call.out(Price, QVariant::fromValue(ware->price));
    call.out(Department, ware->department);
    for (int i = 0; i < TaxGroups; ++i)
        call.out(TaxMembers[i], ware->taxes[size_t(i)]);
    // The answer carries the price's raw value divided by 100 in a 5-byte field, an integer
    // division, so raw 12345 answers 123.
    call.answer(IntToBin(ware->price.raw() / 100, 5));
    return EmuCode::Ok;
}

int DoUpdateWare(TEmuCall& call)
{
    const int code = call.inInt(WareCode);
    call.inputInt(quint32(code), 4);
    // The record is built fresh from the inputs, with all eight registers zero until the existing
    // record's sums are copied in below.
    TEmuWare ware;
    ware.name = call.inString(StringForPrinting);
    ware.price = call.in<Currency>(Price);
    ware.department = call.inInt(Department);
    for (int i = 0; i < TaxGroups; ++i)
        ware.taxes[size_t(i)] = call.inInt(TaxMembers[i]);
    // Each tax value must be 0 through 4; for example, taxes {0, 4, 1, 0} pass and a 5 in any slot
    // refuses the update.
    const bool taxesValid
        = std::all_of(ware.taxes.begin(), ware.taxes.end(), [](int tax) { return tax >= 0 && tax <= TaxGroups; });
    // All inputs are read and echoed before any check, so the frame is complete even when the
    // update is refused.
    if (code < 0 || code > MaxWareCode || ware.price < Currency() || ware.department < 0
        || ware.department > MaxDepartment || !taxesValid)
        return EmuCode::OutOfRange;
    auto& wares = Goods(call).wares;
    // Updating an existing code keeps its accumulated receipt and session sums. A new code starts
    // with all registers at zero.
    if (const auto it = wares.find(code); it != wares.end())
        ware.registers = it->registers;
    wares.insert(code, ware);
    return EmuCode::Ok;
}

int DoRemoveWare(TEmuCall& call)
{
    int code = 0;
    if (!FindWare(call, code))
        return EmuCode::NoSuchItem;
    // Removing a record drops its register sums with it.
    Goods(call).wares.remove(code);
    return EmuCode::Ok;
}

int DoGetWareBaseCashRegs(TEmuCall& call)
{
    int code = 0;
    const TEmuWare* ware = FindWare(call, code);
    if (!ware)
        return EmuCode::NoSuchItem;
    call.out(WareCode, code);
    // Each of the eight registers is written to its member and also appended to the answer as a
    // 6-byte field, in slot order.
    for (size_t i = 0; i < std::size(RegisterMembers); ++i) {
        call.out(RegisterMembers[i], QVariant::fromValue(ware->registers[i]));
        call.answer(IntToBin(ware->registers[i].raw() / 100, 6));
    }
    return EmuCode::Ok;
}

// A closed receipt: its goods sums go to the session's registers.
int ReceiptClosed(TEmuCall& call)
{
    for (TEmuWare& ware : Goods(call).wares) {
        for (size_t i = 0; i < 4; ++i) {
            // For each of the four receipt kinds, the receipt slot i is added into session slot
            // i+4 and then cleared. For example, a receipt sale of raw 150 on a session sale of
            // raw 1000 leaves the session at 1150 and the receipt at 0.
            ware.registers[i + 4] = Currency::fromRaw(ware.registers[i + 4].raw() + ware.registers[i].raw());
            ware.registers[i] = Currency();
        }
    }
    return EmuCode::Ok;
}

int ReceiptCancelled(TEmuCall& call)
{
    // Only the four open-receipt slots are zeroed; the session sums stay as they were.
    for (TEmuWare& ware : Goods(call).wares)
        std::fill(ware.registers.begin(), ware.registers.begin() + 4, Currency());
    return EmuCode::Ok;
}

int SessionClosed(TEmuCall& call)
{
    // Only the session slots 4-7 are zeroed; the open-receipt slots are left unchanged.
    for (TEmuWare& ware : Goods(call).wares)
        std::fill(ware.registers.begin() + 4, ware.registers.end(), Currency());
    return EmuCode::Ok;
}

} // namespace

namespace EmuGoods {

int Sell(TEmuDevice& device, int wareCode, int checkType, Currency sum)
{
    TEmuDeviceLock lock(device.mutex());
    auto& wares = device.state<TEmuGoodsState>().wares;
    const auto it = wares.find(wareCode);
    if (it == wares.end())
        return EmuCode::NoSuchItem;
    // The enum values 0..3 are also the open-receipt slot indices, so the check type indexes the
    // slot directly.
    if (checkType < Sale || checkType > BuyReturn)
        return EmuCode::OutOfRange;
    Currency& slot = it->registers[size_t(checkType)];
    slot = Currency::fromRaw(slot.raw() + sum.raw());
    return EmuCode::Ok;
}

std::optional<TEmuWare> Ware(TEmuDevice& device, int wareCode)
{
    TEmuDeviceLock lock(device.mutex());
    const auto& wares = device.state<TEmuGoodsState>().wares;
    const auto it = wares.find(wareCode);
    // The record is copied while the device lock is held, and the copy is returned.
    return it == wares.end() ? std::nullopt : std::optional<TEmuWare>(*it);
}

void SetWare(TEmuDevice& device, int wareCode, const TEmuWare& ware)
{
    TEmuDeviceLock lock(device.mutex());
    // The whole record is replaced, registers included, and a new code is inserted.
    device.state<TEmuGoodsState>().wares.insert(wareCode, ware);
}

} // namespace EmuGoods

// ---- Saved fields (EmuRecordFields.h) ----

template <typename Io> void Fields(Io& io, TEmuWare& x) { io(x.name, x.price, x.department, x.taxes, x.registers); }

template <typename Io> void Fields(Io& io, TEmuGoodsState& x) { io(x.wares); }

void RegisterEmuGoods(TEmuMethodTable& table)
{
    EmuAddStateCodec<TEmuGoodsState>(table, "goods");
    constexpr const char* family = "goods";
    table.addRegister(family, ReadWare, DoReadWare, 0x6E);
    table.addRegister(family, UpdateWare, DoUpdateWare, 0x6F);
    table.addRegister(family, RemoveWare, DoRemoveWare, 0x70);
    table.addRegister(family, GetWareBaseCashRegs, DoGetWareBaseCashRegs, 0x71);
    // Every receipt-closing member listed here gets ReceiptClosed, so each close moves the receipt
    // sums into the session.
    for (TFendrixMember close : {CloseCheck, CloseCheckEx, CloseCheckWithKPK, CloseCheckBel, FNCloseCheckEx})
        table.addContributor(close, ReceiptClosed);
    for (TFendrixMember cancel : {CancelCheck, SysAdminCancelCheck})
        table.addContributor(cancel, ReceiptCancelled);
    table.addContributor(PrintReportWithCleaning, SessionClosed);
}
