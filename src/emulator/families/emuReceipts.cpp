// The receipts family: legacy receipts (items, storno, discounts, charges, excise operations,
// the four closings), fiscal storage receipts (FNOperation, FNCloseCheckEx), corrections,
// cancelling, cash in and out. The session reports are in emuSessionReports.cpp.
#include "emulator/families/emuReceipts.h"

#include "common/numbers/Hex.h"
#include "common/text/Texts.h"
#include "driver/RegisterMode.h"
#include "emulator/EmuCall.h"
#include "emulator/EmuMethods.h"
#include "emulator/EmuRecordFields.h"
#include "emulator/EmuWorld.h"
#include "emulator/families/emuGoods.h"
#include "emulator/families/emuPaper.h"
#include "emulator/families/emuReceiptTexts.h"
#include "emulator/families/emuRegisters.h"
#include "emulator/families/emuStatus.h"

#include <QSet>

#include <cmath>

using enum TFendrixMember;
using namespace EmuReceipts;

namespace {

// The operation type of the fiscal storage (1 income, 2 income return, 3 expense, 4 expense
// return) of a legacy receipt type, and back.
int OperationOf(int checkType)
{
    // Maps the legacy types to the fiscal storage's operation types: 0 (income) to 1, 1 (expense)
    // to 3, 2 (income return) to 2, and 3 (expense return) to 4. Any other type falls back to 1.
    static const int types[] = {1, 3, 2, 4};
    return checkType >= 0 && checkType < 4 ? types[checkType] : 1;
}

int CheckTypeOf(int operation)
{
    // The inverse mapping: 1 gives 0, 2 gives 2, 3 gives 1 and 4 gives 3. Index 0 lies outside the
    // range check, so 0 and every other value give -1.
    static const int types[] = {0, 0, 2, 1, 3};
    return operation >= 1 && operation <= 4 ? types[operation] : -1;
}

// The largest amount the register holds: five bytes of kopecks (what its memory reads back).
constexpr qint64 MaxKopecks = EmuFN::MaxKopecks;

// An amount a call brings, or a sum it makes, past what the register holds: refused before
// anything changes. Every amount is held before amounts are added, so that no sum overflows.
int AmountRefused(TEmuCall& call)
{
    // The description is set before BadValue is returned, so callers see why the amount was
    // refused.
    call.describe(QStringLiteral("Сумма вне допустимых пределов"));
    return EmuCode::BadValue;
}

// Price times quantity, rounded to kopecks with halves away from zero; false (and no sum) when
// the register cannot hold the amount.
bool LineSum(Currency price, double quantity, Currency& sum)
{
    // A Currency raw value is a hundred times its kopecks, because Kopecks(k) is fromRaw(k * 100).
    // For example, price 12.34 (raw 123400) times 1.5 gives 1851 kopecks. Long double keeps the
    // product exact before rounding.
    const long double kopecks = static_cast<long double>(price.raw()) * quantity / 100.0L;
    // The negated comparison also refuses NaN and infinity, since every comparison with NaN is
    // false.
    if (!(std::fabs(kopecks) <= static_cast<long double>(MaxKopecks))) // NaN too
        return false;
    // std::llround rounds halves away from zero. For example, 1850.5 kopecks becomes 1851 and
    // -1850.5 becomes -1851.
    sum = Kopecks(std::llround(static_cast<double>(kopecks)));
    return true;
}

Currency ItemsTotal(const TEmuReceiptState& s)
{
    Currency total;
    for (const TEmuReceiptItem& line : s.items)
        total = Add(total, line.item.sum);
    return Sub(Add(total, s.charges), s.discounts);
}

void Print(TEmuCall& call, const QString& line) { EmuPaper::PrintLine(call.device(), Stations(call), line); }

// The tax register (0-5) of a tax code 1-6: 20%, 10%, 0%, none, 20/120, 10/110; -1 for others.
int TaxRegister(int tax)
{
    // Tax codes map to registers as 1 to 0, 2 to 1, 3 to 2, 4 to 5, 5 to 3 and 6 to 4. Code 0 and
    // any other code give -1, which moves no tax register.
    static const int registers[] = {-1, 0, 1, 2, 5, 3, 4};
    return tax >= 1 && tax <= 6 ? registers[tax] : -1;
}

// ---- Opening --------------------------------------------------------------------------------

// Opens a receipt of the legacy type: refused while one is open, outside the fiscal mode or
// with another fiscal document open; a closed session is opened first.
int OpenReceipt(TEmuCall& call, int checkType, int correction = 0)
{
    TEmuDevice& device = call.device();
    TEmuReceiptState& s = State(call);
    // The checks run in this order: type, no receipt open, paper, fiscal storage state, then
    // session. A refusal at any step leaves the state unchanged.
    if (checkType < 0 || checkType > 3)
        return EmuCode::OutOfRange;
    if (s.open)
        return EmuCode::WrongReceiptState;
    if (const int paper = EmuPaper::CheckPaper(device))
        return paper;
    TEmuFNState& fn = FN(call);
    // Without a fiscal storage (the Legacy preset) the phase and open-document checks are skipped.
    // The session checks below still use the same state.
    if (HasFN(device) && (fn.phase != TEmuFNPhase::Fiscalised || fn.openDocument != 0))
        return EmuCode::FNWrongState;
    // A closed session is opened by the receipt. An open session past 24 hours refuses the receipt
    // instead.
    if (!fn.sessionOpen) {
        if (const int code = EmuFN::OpenSession(device))
            return code;
    } else if (EmuFN::SessionOver24h(device)) {
        return EmuCode::FNSessionOver24h;
    }
    if (HasFN(device)) {
        // Marks a fiscal receipt as open, so other fiscal documents are refused until Close or
        // DoCancelCheck clears the mark.
        fn.openDocument = EmuFN::DocReceipt;
        fn.openTags.clear();
    }
    s.open = true;
    s.checkType = checkType;
    s.correction = correction;
    s.items.clear();
    s.discounts = Currency();
    s.charges = Currency();
    // Clears the receipt's sixteen department registers for this type. Each department has four
    // registers, one per type, at base + department * 4 + type. For example, department 3 (d = 2)
    // of type 1 is base + 9.
    for (int d = 0; d < 16; ++d)
        EmuRegisters::SetCash(device, CashDepartmentReceipt + d * 4 + checkType, Currency());
    const QString title = correction ? QStringLiteral("КАССОВЫЙ ЧЕК КОРРЕКЦИИ") : QStringLiteral("КАССОВЫЙ ЧЕК");
    // The document begins before its title is printed, so the title belongs to the document.
    EmuPaper::BeginDocument(device, title);
    Print(call, title);
    Print(call, TypeName(checkType));
    return EmuCode::Ok;
}

// The open receipt, opening one of the type when none is open; refused in a receipt of
// another type.
int EnsureReceipt(TEmuCall& call, int checkType)
{
    const TEmuReceiptState& s = State(call);
    if (!s.open)
        return OpenReceipt(call, checkType);
    // An item of another type than the open receipt is refused. It does not close the open receipt
    // or open a new one.
    return s.checkType == checkType ? EmuCode::Ok : EmuCode::WrongReceiptState;
}

int DoOpenCheck(TEmuCall& call)
{
    const int type = call.inInt(CheckType);
    call.inputInt(quint32(type), 1);
    return OpenReceipt(call, type);
}

int DoOpenCorrection(TEmuCall& call)
{
    const int type = call.inInt(CheckType);
    call.inputInt(quint32(type), 1);
    return OpenReceipt(call, type, 1);
}

// ---- Items ----------------------------------------------------------------------------------

// Registers a line in the open receipt and prints it.
int AddLine(TEmuCall& call, TEmuReceiptItem line)
{
    TEmuDevice& device = call.device();
    TEmuReceiptState& s = State(call);
    // Departments 0 to 16 are accepted, and 0 counts as department 1.
    if (line.department < 0 || line.department > 16)
        return EmuCode::OutOfRange;
    if (line.department == 0)
        line.department = 1;
    // What the register takes is what its memory reads back.
    if (!EmuFN::ItemInRange(line.item)) {
        call.describe(QStringLiteral("Значения позиции вне допустимых пределов"));
        return EmuCode::BadValue;
    }
    // The total with the new line must not go negative, as it would for a storno larger than what
    // was sold. It also must not pass what the register holds. Both checks come before the line is
    // stored or anything is printed.
    const Currency total = Add(ItemsTotal(s), line.item.sum);
    if (total < Currency())
        return EmuCode::BadValue;
    if (!EmuFN::AmountInRange(total))
        return AmountRefused(call);
    s.items << line;
    // Uses the same department register that OpenReceipt cleared, so it holds this receipt's sums
    // for the department.
    EmuRegisters::AddCash(device, CashDepartmentReceipt + (line.department - 1) * 4 + s.checkType, line.item.sum);
    if (line.storno)
        Print(call, QStringLiteral("СТОРНО"));
    Print(call, line.item.name);
    Print(call,
        QStringLiteral("%1 x %2 = %3")
            .arg(Money(line.item.price), QuantityText(line.item.quantity), Money(line.item.sum)));
    return EmuCode::Ok;
}

// A legacy item: Price, Quantity, Department, Tax1 and the name in StringForPrinting.
int LegacyItem(TEmuCall& call, int checkType, bool storno = false)
{
    TEmuReceiptItem line;
    line.item.name = call.inString(StringForPrinting);
    line.item.price = call.in<Currency>(Price);
    line.item.quantity = call.in<double>(Quantity);
    line.item.tax = call.inInt(Tax1);
    line.department = call.inInt(Department);
    line.storno = storno;
    call.inputInt(qint64(std::llround(line.item.quantity * 1000)), 5);
    call.inputInt(line.item.price.raw() / 100, 5);
    call.inputInt(quint32(line.department), 1);
    // Price must not be negative, quantity must be above zero (NaN fails the negated test), and
    // tax must be 0 to 6.
    if (line.item.price < Currency() || !(line.item.quantity > 0) || line.item.tax < 0 || line.item.tax > 6)
        return EmuCode::BadValue;
    // The sum is computed before any receipt is opened, so an overflowing item leaves no receipt
    // behind.
    if (!LineSum(line.item.price, line.item.quantity, line.item.sum))
        return EmuCode::MultiplicationOverflow;
    // A storno needs an open receipt and never opens one. Its sum is negated, so AddLine subtracts
    // it from the total.
    if (storno) {
        if (!State(call).open)
            return EmuCode::WrongReceiptState;
        line.item.sum = Neg(line.item.sum);
    } else if (const int code = EnsureReceipt(call, checkType)) {
        return code;
    }
    return AddLine(call, line);
}

int DoSale(TEmuCall& call) { return LegacyItem(call, 0); }

// A sale that may name a ware of the goods base: an unknown code is refused before anything
// is added, and the line moves the ware's registers of the open receipt.
int DoSaleEx(TEmuCall& call)
{
    const bool byWare = call.in<bool>(UseWareCode);
    const int wareCode = call.inInt(WareCode);
    // The ware is looked up first, so an unknown code is refused before a receipt is opened or a
    // line added.
    if (byWare && !EmuGoods::Ware(call.device(), wareCode))
        return EmuCode::NoSuchItem;
    const int result = LegacyItem(call, 0);
    if (result != EmuCode::Ok || !byWare)
        return result;
    Currency sum; // the line's, which the item took
    // LegacyItem returned Ok, so LineSum succeeded there with the same inputs. It gives the same
    // sum here.
    LineSum(call.in<Currency>(Price), call.in<double>(Quantity), sum);
    // The goods base's answer becomes the call's result. The line is already in the receipt by
    // this point.
    return EmuGoods::Sell(call.device(), wareCode, EmuGoods::Sale, sum);
}
int DoBuy(TEmuCall& call) { return LegacyItem(call, 1); }
int DoReturnSale(TEmuCall& call) { return LegacyItem(call, 2); }
int DoReturnBuy(TEmuCall& call) { return LegacyItem(call, 3); }
// DoStorno passes the open receipt's own type. When no receipt is open, LegacyItem refuses the
// storno.
int DoStorno(TEmuCall& call) { return LegacyItem(call, State(call).checkType, true); }

// Discounts and charges on the receipt (Summ1), and their stornos.
int Adjust(TEmuCall& call, bool charge, bool storno)
{
    TEmuReceiptState& s = State(call);
    const Currency amount = call.in<Currency>(Summ1);
    call.inputInt(amount.raw() / 100, 5);
    if (!s.open)
        return EmuCode::WrongReceiptState;
    if (amount < Currency())
        return EmuCode::BadValue;
    Currency& kind = charge ? s.charges : s.discounts;
    // Both the amount and the new running sum are checked before anything is added. This keeps the
    // sums within range.
    if (!EmuFN::AmountInRange(amount) || !EmuFN::AmountInRange(Add(kind, amount)))
        return AmountRefused(call);
    const Currency next = storno ? Sub(kind, amount) : Add(kind, amount);
    // A storno larger than what was given would leave a negative discount or charge, so it is
    // refused.
    if (next < Currency())
        return EmuCode::BadValue;
    const Currency before = kind;
    // The change is applied first and undone if the receipt total would go negative. For example,
    // items 100 with discount 30: a further 80 would make -10, so it is restored.
    kind = next;
    if (ItemsTotal(s) < Currency()) {
        kind = before;
        return EmuCode::BadValue;
    }
    const QString name = charge ? QStringLiteral("НАДБАВКА") : QStringLiteral("СКИДКА");
    Print(call, (storno ? QStringLiteral("СТОРНО ") : QString()) + name + QStringLiteral(": ") + Money(amount));
    return EmuCode::Ok;
}

int DoDiscount(TEmuCall& call) { return Adjust(call, false, false); }
int DoCharge(TEmuCall& call) { return Adjust(call, true, false); }
int DoStornoDiscount(TEmuCall& call) { return Adjust(call, false, true); }
int DoStornoCharge(TEmuCall& call) { return Adjust(call, true, true); }

// An excise item: OperationType 0-3 (the receipt's type) or 16-19 (their storno), ExciseCode,
// Price, Department, Tax1, the name and the barcode.
int DoExcisableOperation(TEmuCall& call)
{
    TEmuReceiptState& s = State(call);
    const int operation = call.inInt(OperationType);
    call.inputInt(quint32(operation), 1);
    if (!s.open)
        return EmuCode::WrongReceiptState;
    // Operations 16 to 19 are stornos. `operation & 3` gives the receipt type, so 17 gives 1.
    const bool storno = operation >= 16 && operation <= 19;
    if (!storno && (operation < 0 || operation > 3))
        return EmuCode::OutOfRange;
    // The operation must match the open receipt's type; an excise operation never opens a receipt.
    if ((operation & 3) != s.checkType)
        return EmuCode::WrongReceiptState;
    TEmuReceiptItem line;
    line.item.name = call.inString(StringForPrinting);
    line.item.price = call.in<Currency>(Price);
    line.item.quantity = 1;
    line.item.tax = call.inInt(Tax1);
    line.department = call.inInt(Department);
    line.storno = storno;
    if (line.item.price < Currency())
        return EmuCode::BadValue;
    // The quantity is fixed at 1, so the sum is the price, negated for a storno. The tax code is
    // not checked here.
    line.item.sum = storno ? Neg(line.item.price) : line.item.price;
    if (const int code = AddLine(call, line))
        return code;
    // The excise line is printed only after AddLine has accepted the item.
    Print(call, QStringLiteral("АКЦИЗ %1: %2").arg(call.inInt(ExciseCode)).arg(call.inString(BarCode)));
    return EmuCode::Ok;
}

// The item operation of the fiscal storage: CheckType 1-4 opens a receipt of that type.
int DoFNOperation(TEmuCall& call)
{
    TEmuDevice& device = call.device();
    if (!HasFN(device))
        return EmuCode::WrongState;
    // Fiscal storage check types 1 to 4 map to legacy types. A 0 or any other value is refused.
    const int checkType = CheckTypeOf(call.inInt(CheckType));
    if (checkType < 0)
        return EmuCode::OutOfRange;
    TEmuReceiptItem line;
    TEmuFNItem& item = line.item;
    item.name = call.inString(StringForPrinting);
    item.price = call.in<Currency>(Price);
    item.quantity = call.in<double>(Quantity);
    if (call.inBool(DivisionalQuantity)) {
        const double numerator = call.inString(Numerator).toDouble();
        const double denominator = call.inString(Denominator).toDouble();
        if (!(numerator > 0) || !(denominator > 0))
            return EmuCode::BadValue;
        item.quantity = numerator / denominator;
    }
    item.tax = call.inInt(Tax1);
    item.paymentTypeSign = call.inInt(PaymentTypeSign);
    item.paymentItemSign = call.inInt(PaymentItemSign);
    line.department = call.inInt(Department);
    call.inputInt(qint64(std::llround(item.quantity * 1000000)), 6);
    call.inputInt(item.price.raw() / 100, 5);
    call.inputInt(quint32(line.department), 1);
    call.inputInt(quint32(item.tax), 1);
    call.inputInt(quint32(item.paymentTypeSign), 1);
    call.inputInt(quint32(item.paymentItemSign), 1);
    // The ranges are: tax 1 to 10, payment type sign 1 to 7, and payment item sign at least 1.
    if (item.price < Currency() || !(item.quantity > 0) || item.tax < 1 || item.tax > 10 || item.paymentTypeSign < 1
        || item.paymentTypeSign > 7 || item.paymentItemSign < 1)
        return EmuCode::BadValue;
    // With Summ1Enabled the given sum replaces price times quantity. Only its sign is checked
    // here; AddLine checks its range through ItemInRange.
    if (call.inBool(Summ1Enabled))
        item.sum = call.in<Currency>(Summ1);
    else if (!LineSum(item.price, item.quantity, item.sum))
        return EmuCode::MultiplicationOverflow;
    if (item.sum < Currency())
        return EmuCode::BadValue;
    // The receipt opens only after every item check has passed.
    if (const int code = EnsureReceipt(call, checkType))
        return code;
    return AddLine(call, line);
}

int DoCheckSubTotal(TEmuCall& call)
{
    const TEmuReceiptState& s = State(call);
    if (!s.open)
        return EmuCode::WrongReceiptState;
    const Currency total = ItemsTotal(s);
    call.out(Summ1, QVariant::fromValue(total));
    // The total in kopecks, as five bytes.
    call.answer(IntToBin(total.raw() / 100, 5));
    return EmuCode::Ok;
}

// ---- Closing --------------------------------------------------------------------------------

// What a closing call gives: the payment sums by number (1-16), a discount and a charge on the
// whole receipt, the rounding and the tax system.
struct TClosing {
    // Payments are indexed by their number 1 to 16, so index 0 is never used.
    std::array<Currency, 17> payments {};
    double discountPercent = 0;
    Currency discount;
    Currency charge;
    Currency rounding;
    int taxSystem = 0;
    QString text;
    bool kpk = false;
};

TClosing ReadPayments(TEmuCall& call, int count)
{
    static const TFendrixMember sums[] = {Summ1, Summ2, Summ3, Summ4, Summ5, Summ6, Summ7, Summ8, Summ9, Summ10, Summ11,
        Summ12, Summ13, Summ14, Summ15, Summ16};
    TClosing closing;
    for (int n = 1; n <= count; ++n) {
        // Only the first `count` sums are read; the others stay zero. The 4-payment closings read
        // Summ1 to Summ4.
        closing.payments[size_t(n)] = call.in<Currency>(sums[n - 1]);
        call.inputInt(closing.payments[size_t(n)].raw() / 100, 5);
    }
    return closing;
}

QString PaymentName(int number)
{
    switch (number) {
    case 1: return QStringLiteral("НАЛИЧНЫМИ");
    case 2: return QStringLiteral("БЕЗНАЛИЧНЫМИ");
    case 14: return QStringLiteral("ПРЕДВАРИТЕЛЬНАЯ ОПЛАТА (АВАНС)");
    case 15: return QStringLiteral("ПОСЛЕДУЮЩАЯ ОПЛАТА (КРЕДИТ)");
    case 16: return QStringLiteral("ИНАЯ ФОРМА ОПЛАТЫ");
    default: return QStringLiteral("ТИП ОПЛАТЫ %1").arg(number);
    }
}

// The payment register kind of a payment number: cash, card, prepayment, credit.
int PaymentKind(int number)
{
    // Payment 1 is cash, 14 is prepayment and 15 is credit. Every other number counts as card.
    switch (number) {
    case 1: return 0;
    case 14: return 2;
    case 15: return 3;
    default: return 1;
    }
}

// Why a receipt's tax system is refused: the code's own text, then what is wrong with it.
QString TaxSystemRefusal(int asked, int registered)
{
    QString wrong;
    // A valid system is a single bit within six bits. `asked & (asked - 1)` is nonzero when more
    // than one bit is set; for example, 6 (binary 110) names two systems.
    if (asked < 0 || asked > 0x3F)
        wrong = QStringLiteral("неизвестная система налогообложения чека (%1)").arg(asked);
    else if ((asked & (asked - 1)) != 0)
        wrong = QStringLiteral("у чека одна система налогообложения, указано несколько (%1)")
                    .arg(TaxSystemNamesOf(asked));
    else
        wrong = QStringLiteral("система налогообложения чека \"%1\" не зарегистрирована").arg(TaxSystemNamesOf(asked));
    return QStringLiteral("%1: %2; зарегистрированы: %3")
        .arg(EmuErrorDescription(EmuCode::FNBadParameter), wrong, TaxSystemNamesOf(registered));
}

// The tax system of the receipt: the one asked for, or the registration's first when none is;
// refused when the registration lacks it.
int ResolveTaxSystem(TEmuCall& call, int asked, int& taxSystem)
{
    // With no registration yet the tax system mask is taken as 1.
    int registered = 1;
    if (EmuFN::RegistrationCount(call.device()) > 0) {
        const TEmuFNFound registration = EmuFN::LastRegistration(call.device());
        if (!registration)
            return registration.refuse(call);
        registered = registration->registration.taxType;
    }
    if (asked == 0) {
        // `registered & -registered` keeps the lowest set bit. For example, mask 0b1010 gives 2.
        taxSystem = registered & -registered;
        return EmuCode::Ok;
    }
    // The asked system must be one bit, no more than 0x3F, and present in the registered mask. For
    // example, with mask 5 (binary 101), 4 is accepted and 2 is refused.
    if ((asked & (asked - 1)) != 0 || (asked & registered) == 0 || asked > 0x3F) {
        call.describe(TaxSystemRefusal(asked, registered));
        return EmuCode::FNBadParameter;
    }
    taxSystem = asked;
    return EmuCode::Ok;
}

QString KpkText(Currency total, int number)
{
    // The code depends only on the world seed, the total and the KPK number, so the same inputs
    // always give the same text. It is reduced to fewer than ten decimal digits.
    const quint32 seed = EmuWorld().seed() * 2654435761u;
    const quint64 code
        = (quint64(seed) ^ quint64(total.raw()) * 40503u ^ quint64(number) * 2246822519u) % 10000000000ull;
    // The code is zero-padded to ten digits, then "#" and the number padded to six digits, as in
    // "0000012345 #000001".
    return QStringLiteral("%1 #%2").arg(code, 10, 10, QLatin1Char('0')).arg(number, 6, 10, QLatin1Char('0'));
}

// Moves the registers for a closed receipt.
void MoveRegisters(TEmuDevice& device, const TEmuReceiptState& s, Currency total, Currency cash,
    const std::array<Currency, 17>& payments)
{
    // `o` is the receipt type. It picks one of the four registers in each group.
    const int o = s.checkType;
    for (const TEmuReceiptItem& line : s.items) {
        const int d = line.department - 1;
        EmuRegisters::AddCash(device, CashDepartmentSession + d * 4 + o, line.item.sum);
        EmuRegisters::AddOperation(device, OpDepartmentSession + d * 4 + o, 1);
        const int tax = TaxRegister(line.item.tax);
        // Lines whose tax has no register (code 0 or out of range) move only the department
        // registers.
        if (tax >= 0)
            EmuRegisters::AddCash(device, CashTaxSession + tax * 4 + o, line.item.sum);
    }
    if (s.discounts != Currency()) {
        EmuRegisters::AddCash(device, CashDiscountSession + o, s.discounts);
        EmuRegisters::AddOperation(device, OpDiscountsSession + o, 1);
    }
    if (s.charges != Currency()) {
        EmuRegisters::AddCash(device, CashChargeSession + o, s.charges);
        EmuRegisters::AddOperation(device, OpChargesSession + o, 1);
    }
    // Payments 2 to 16 go to the card, prepayment or credit registers by PaymentKind. Payment 1 is
    // not added here; the net cash goes to the kind-0 register below instead.
    for (int n = 2; n <= 16; ++n)
        EmuRegisters::AddCash(device, CashPaymentSession + PaymentKind(n) * 4 + o, payments[size_t(n)]);
    EmuRegisters::AddCash(device, CashPaymentSession + o, cash);
    if (s.correction)
        EmuRegisters::AddCash(device, CashCorrectionSession + o, total);
    EmuRegisters::AddCash(device, CashTotalSession + o, total);
    EmuRegisters::AddCash(device, CashNonClearable + o, total);
    // Cash comes into the drawer with an income and an expense return, and goes out otherwise.
    EmuRegisters::AddCash(device, CashInDrawer, o == 0 || o == 3 ? cash : Neg(cash));
    EmuRegisters::AddOperation(device, OpReceiptsSession + o, 1);
    EmuRegisters::AddOperation(device, OpReceiptNumber + o, 1);
    EmuRegisters::AddOperation(device, OpDocumentNumber, 1);
}

// Closes the open receipt: checks the payments against the total, fills Change, moves the
// registers, prints the end of the receipt and makes its fiscal document.
int Close(TEmuCall& call, TClosing closing)
{
    TEmuDevice& device = call.device();
    TEmuReceiptState& s = State(call);
    if (!s.open)
        return EmuCode::WrongReceiptState;
    if (const int paper = EmuPaper::CheckPaper(device))
        return paper;
    // The percent discount must lie in [0, 100). No discount, charge or rounding may be negative.
    if (closing.discountPercent < 0 || closing.discountPercent >= 100 || closing.discount < Currency()
        || closing.charge < Currency() || closing.rounding < Currency())
        return EmuCode::BadValue;
    for (int n = 1; n <= 16; ++n)
        if (closing.payments[size_t(n)] < Currency())
            return EmuCode::BadValue;
    for (int n = 1; n <= 16; ++n)
        if (!EmuFN::AmountInRange(closing.payments[size_t(n)]))
            return AmountRefused(call);
    if (!EmuFN::AmountInRange(closing.discount) || !EmuFN::AmountInRange(closing.charge)
        || !EmuFN::AmountInRange(closing.rounding))
        return AmountRefused(call);
    const Currency subtotal = ItemsTotal(s);
    // Percent of the subtotal, in kopecks. For example, a subtotal of 200.00 (20000 kopecks) with
    // 7.5% gives 1500 kopecks, that is 15.00.
    const Currency percent = Kopecks(std::llround(double(subtotal.raw()) / 100.0 * closing.discountPercent / 100.0));
    // Total is subtotal minus percent, minus discount, plus charge, minus rounding. For example:
    // 200.00 - 15.00 - 5.00 + 0 - 0.50 = 179.50.
    const Currency total = Sub(Add(Sub(Sub(subtotal, percent), closing.discount), closing.charge), closing.rounding);
    if (total < Currency())
        return EmuCode::BadValue;
    Currency paid;
    for (int n = 1; n <= 16; ++n)
        paid = Add(paid, closing.payments[size_t(n)]);
    if (!EmuFN::AmountInRange(subtotal) || !EmuFN::AmountInRange(total) || !EmuFN::AmountInRange(paid))
        return AmountRefused(call);
    // Everything paid except payment 1 (cash).
    const Currency nonCash = Sub(paid, closing.payments[1]);
    if (paid < total) {
        call.describe(QStringLiteral("Сумма оплат меньше итога чека"));
        return EmuCode::BadValue;
    }
    // Non-cash payments may not exceed the total, so change always comes out of cash. For example,
    // with total 179.50, a card payment of 180 is refused, while cash of 200 gives change of
    // 20.50.
    if (nonCash > total) {
        call.describe(QStringLiteral("Сумма безналичных оплат превышает итог чека"));
        return EmuCode::BadValue;
    }
    // Closings that bring no tax system take the registration's lowest one. Legacy-preset receipts
    // keep 0.
    if (HasFN(device) && closing.taxSystem == 0)
        ResolveTaxSystem(call, 0, closing.taxSystem);

    const Currency change = Sub(paid, total);
    // Cash kept is cash paid minus change. For example, 200.00 - 20.50 = 179.50, and this is what
    // the drawer and cash registers get.
    const Currency cash = Sub(closing.payments[1], change);
    // The closing discount and charge are folded into the receipt's sums. MoveRegisters then
    // records them in the discount and charge registers, together with the item-level ones.
    s.discounts = Add(s.discounts, Add(percent, closing.discount));
    s.charges = Add(s.charges, closing.charge);
    // The registers move before anything of the closing is printed and before the fiscal document
    // is made.
    MoveRegisters(device, s, total, cash, closing.payments);

    if (!closing.text.isEmpty())
        Print(call, closing.text);
    if (percent != Currency())
        Print(call, QStringLiteral("СКИДКА %1%: %2").arg(closing.discountPercent).arg(Money(percent)));
    if (closing.discount != Currency())
        Print(call, QStringLiteral("СКИДКА: ") + Money(closing.discount));
    if (closing.charge != Currency())
        Print(call, QStringLiteral("НАДБАВКА: ") + Money(closing.charge));
    if (closing.rounding != Currency())
        Print(call, QStringLiteral("ОКРУГЛЕНИЕ: ") + Money(closing.rounding));
    Print(call, QStringLiteral("ИТОГ: ") + Money(total));
    for (int n = 1; n <= 16; ++n)
        if (closing.payments[size_t(n)] != Currency())
            Print(call, PaymentName(n) + QStringLiteral(": ") + Money(closing.payments[size_t(n)]));
    Print(call, QStringLiteral("СДАЧА: ") + Money(change));

    TEmuFNState& fn = FN(call);
    // The receipt number counts up for every closed receipt, with or without a fiscal storage.
    ++fn.receiptNumber;
    call.out(Change, QVariant::fromValue(change));
    call.out(ReceiptNumber, fn.receiptNumber);
    if (HasFN(device)) {
        TEmuFNDocument doc;
        doc.type = s.correction ? EmuFN::FindCorrectionReceipt : EmuFN::FindReceipt;
        doc.sessionNumber = fn.sessionNumber;
        doc.receiptNumber = fn.receiptNumber;
        doc.operationType = OperationOf(s.checkType);
        doc.sum = total;
        doc.cash = cash;
        doc.electronic = nonCash;
        doc.taxSystem = closing.taxSystem;
        for (const TEmuReceiptItem& line : s.items)
            doc.items << line.item;
        doc.tags = fn.openTags;
        // The open-document mark is cleared before AddDocument, with the collected tags already
        // copied into the document.
        fn.openDocument = 0;
        fn.openTags.clear();
        const TEmuFNFound made = EmuFN::AddDocument(device, doc);
        if (!made)
            return made.refuse(call);
        EmuFN::OutDocumentStamp(call, *made);
        Print(call, QStringLiteral("ФД: ") + QString::number(made->number));
        Print(call, QStringLiteral("ФП: ") + QString::number(made->fiscalSign));
        // The document number and fiscal sign, four bytes each. The change is appended to the
        // answer at the end.
        call.answer(IntToBin(qint64(made->number), 4) + IntToBin(made->fiscalSign, 4));
    }
    if (closing.kpk) {
        // The KPK number is pre-incremented, so a state's first KPK is 1.
        const QString kpk = KpkText(total, ++s.kpkNumber);
        call.out(KPKStr, kpk);
        Print(call, QStringLiteral("КПК: ") + kpk);
    }
    // The document ends after the last line, so every closing line belongs to it.
    EmuPaper::EndDocument(device);
    // The receipt and each of its lines are added to the session totals. The operator comes from
    // the call's password.
    CountReceipt(s.session, EmuFN::Now(device), TEmuCall::operatorOf(call.password()), total);
    for (const TEmuReceiptItem& line : std::as_const(s.items))
        CountLine(s.session, line);
    // The same reset as Drop, done without taking the lock. checkType and kpkNumber are kept.
    s.open = false;
    s.items.clear();
    s.discounts = Currency();
    s.charges = Currency();
    s.correction = 0;
    call.answer(IntToBin(change.raw() / 100, 5));
    return EmuCode::Ok;
}

// The closing the plain, KPK and extended closes share: the payments, the discount in
// percent and the text printed under the receipt.
TClosing ReadTextClosing(TEmuCall& call, int payments)
{
    TClosing closing = ReadPayments(call, payments);
    closing.discountPercent = call.in<double>(DiscountOnCheck);
    closing.text = call.inString(StringForPrinting);
    return closing;
}

// The plain close reads four payments and the extended close reads sixteen. Both also read the
// percent discount and the text.
int DoCloseCheck(TEmuCall& call) { return Close(call, ReadTextClosing(call, 4)); }

int DoCloseCheckWithKPK(TEmuCall& call)
{
    TClosing closing = ReadTextClosing(call, 4);
    closing.kpk = true;
    return Close(call, closing);
}

int DoCloseCheckEx(TEmuCall& call) { return Close(call, ReadTextClosing(call, 16)); }

int DoCloseCheckBel(TEmuCall& call)
{
    // This close reads four payments, a percent discount and fixed discount and charge sums, but
    // no text.
    TClosing closing = ReadPayments(call, 4);
    closing.discountPercent = call.in<double>(DiscountOnCheck);
    closing.discount = call.in<Currency>(DiscountValue);
    closing.charge = call.in<Currency>(ChargeValue);
    return Close(call, closing);
}

int DoFNCloseCheckEx(TEmuCall& call)
{
    if (!HasFN(call.device()))
        return EmuCode::WrongState;
    TClosing closing = ReadPayments(call, 16);
    const int rounding = call.inInt(RoundingSumm);
    // RoundingSumm is taken as kopecks, so 50 gives 0.50.
    closing.rounding = Kopecks(rounding);
    closing.text = call.inString(StringForPrinting);
    const int asked = call.inInt(TaxType);
    call.inputInt(quint32(asked), 1);
    // The open receipt is checked before the tax system, so a closing with no receipt is refused
    // as WrongReceiptState.
    if (!State(call).open)
        return EmuCode::WrongReceiptState;
    if (const int code = ResolveTaxSystem(call, asked, closing.taxSystem))
        return code;
    return Close(call, closing);
}

// Cancels the open receipt: no document, the cancelled-receipt counters move.
int DoCancelCheck(TEmuCall& call)
{
    TEmuDevice& device = call.device();
    TEmuReceiptState& s = State(call);
    if (!s.open)
        return EmuCode::WrongReceiptState;
    // The cancel line is printed and the document ended before the state is dropped.
    Print(call, QStringLiteral("ЧЕК АННУЛИРОВАН"));
    EmuPaper::EndDocument(device);
    EmuRegisters::AddOperation(device, OpCancelledSession + s.checkType, 1);
    EmuRegisters::AddOperation(device, OpCancelledDocuments, 1);
    // Only the receipt's department registers are cleared. The session registers never saw this
    // receipt, because MoveRegisters runs only at a close.
    for (int d = 0; d < 16; ++d)
        EmuRegisters::SetCash(device, CashDepartmentReceipt + d * 4 + s.checkType, Currency());
    EmuReceipts::Drop(device);
    TEmuFNState& fn = FN(call);
    // The open-document mark is cleared only when it is a receipt. Any other open fiscal document
    // stays open.
    if (fn.openDocument == EmuFN::DocReceipt) {
        fn.openDocument = 0;
        fn.openTags.clear();
    }
    return EmuCode::Ok;
}

// ---- Corrections built from their sums ------------------------------------------------------

int DoBeginCorrectionReceipt(TEmuCall& call)
{
    TEmuDevice& device = call.device();
    if (!HasFN(device))
        return EmuCode::WrongState;
    TEmuFNState& fn = FN(call);
    // Refused while a legacy receipt is open or another fiscal document is open.
    if (State(call).open || fn.phase != TEmuFNPhase::Fiscalised || fn.openDocument != 0)
        return EmuCode::FNWrongState;
    if (!fn.sessionOpen) {
        if (const int code = EmuFN::OpenSession(device))
            return code;
    }
    fn.openDocument = EmuFN::DocReceipt;
    fn.openTags.clear();
    // Correction 2 marks a correction built from sums. BuildCorrection requires this mark together
    // with an open fiscal receipt.
    State(call).correction = 2;
    return EmuCode::Ok;
}

// Makes a correction receipt of the sum and the operation type: FD 31.
int BuildCorrection(TEmuCall& call, Currency sum, int operation, int taxSystem, Currency cash, Currency electronic)
{
    TEmuDevice& device = call.device();
    if (!HasFN(device))
        return EmuCode::WrongState;
    TEmuReceiptState& s = State(call);
    TEmuFNState& fn = FN(call);
    if (s.open || fn.phase != TEmuFNPhase::Fiscalised)
        return EmuCode::FNWrongState;
    // A build without its beginning opens the correction itself.
    if (fn.openDocument == 0 && s.correction != 2) {
        if (const int code = DoBeginCorrectionReceipt(call))
            return code;
    }
    if (fn.openDocument != EmuFN::DocReceipt || s.correction != 2)
        return EmuCode::FNWrongState;
    // Only operations 1 (income) and 3 (expense) are accepted. The tax system must fit in six
    // bits, and 0 is allowed.
    if ((operation != 1 && operation != 3) || taxSystem < 0 || taxSystem > 0x3F)
        return EmuCode::FNBadParameter;
    if (sum < Currency())
        return EmuCode::BadValue;
    if (!EmuFN::AmountInRange(sum) || !EmuFN::AmountInRange(cash) || !EmuFN::AmountInRange(electronic))
        return AmountRefused(call);
    if (const int paper = EmuPaper::CheckPaper(device))
        return paper;
    // Operation 1 gives legacy type 0 and operation 3 gives type 1; these index the registers
    // below.
    const int checkType = CheckTypeOf(operation);
    ++fn.receiptNumber;
    TEmuFNDocument doc;
    doc.type = EmuFN::FindCorrectionReceipt;
    doc.sessionNumber = fn.sessionNumber;
    doc.receiptNumber = fn.receiptNumber;
    doc.operationType = operation;
    doc.sum = sum;
    doc.cash = cash;
    doc.electronic = electronic;
    doc.taxSystem = taxSystem;
    doc.tags = fn.openTags;
    // The correction's open state is cleared before AddDocument, whether or not the document is
    // then made.
    fn.openDocument = 0;
    fn.openTags.clear();
    s.correction = 0;
    const TEmuFNFound made = EmuFN::AddDocument(device, doc);
    if (!made)
        return made.refuse(call);
    const int number = made->number;
    EmuRegisters::AddCash(device, CashCorrectionSession + checkType, sum);
    EmuRegisters::AddCash(device, CashNonClearable + checkType, sum);
    EmuRegisters::AddOperation(device, OpDocumentNumber, 1);
    // The correction prints as a whole document of its own, built from these lines.
    const QStringList lines {QStringLiteral("КАССОВЫЙ ЧЕК КОРРЕКЦИИ"), TypeName(checkType),
        QStringLiteral("ИТОГ: ") + Money(sum), QStringLiteral("ФД: ") + QString::number(number),
        QStringLiteral("ФП: ") + QString::number(made->fiscalSign)};
    EmuPaper::PrintDocument(device, Stations(call), lines);
    EmuFN::OutDocumentStamp(call, *made);
    call.out(ReceiptNumber, made->receiptNumber);
    // The answer is the receipt number in two bytes, then the document number and fiscal sign in
    // four bytes each.
    call.answer(IntToBin(qint64(made->receiptNumber), 2) + IntToBin(qint64(number), 4) + IntToBin(made->fiscalSign, 4));
    return EmuCode::Ok;
}

int DoBuildCorrectionReceipt(TEmuCall& call)
{
    const Currency sum = call.in<Currency>(Summ1);
    const int operation = call.inInt(CheckType);
    call.inputInt(quint32(operation), 1);
    call.inputInt(sum.raw() / 100, 5);
    // This builder takes the whole sum as cash, with no electronic part and tax system 0.
    return BuildCorrection(call, sum, operation, 0, sum, Currency());
}

int DoBuildCorrectionReceipt2(TEmuCall& call)
{
    const int correctionType = call.inInt(CorrectionType);
    const int operation = call.inInt(CalculationSign);
    const Currency sum = call.in<Currency>(Summ1);
    const Currency cash = call.in<Currency>(Summ2);
    // Each part is held before they are added (four held amounts add up without overflow).
    Currency electronic;
    bool held = true;
    // Each part is checked before it is added. Once one part is out of range, `held` stays false
    // and electronic stops growing.
    for (const TFendrixMember m : {Summ3, Summ4, Summ5, Summ6}) {
        held = held && EmuFN::AmountInRange(call.in<Currency>(m));
        electronic = held ? Add(electronic, call.in<Currency>(m)) : electronic;
    }
    const int taxType = call.inInt(TaxType);
    call.inputInt(quint32(correctionType), 1);
    call.inputInt(quint32(operation), 1);
    call.inputInt(sum.raw() / 100, 5);
    call.inputInt(quint32(taxType), 1);
    // The correction type is only range-checked (0 or 1); it is not passed to the builder.
    if (correctionType < 0 || correctionType > 1)
        return EmuCode::FNBadParameter;
    if (!held)
        return AmountRefused(call);
    return BuildCorrection(call, sum, operation, taxType, cash, electronic);
}

// ---- Cash in and out ------------------------------------------------------------------------

int CashMove(TEmuCall& call, bool income)
{
    TEmuDevice& device = call.device();
    const Currency amount = call.in<Currency>(Summ1);
    call.inputInt(amount.raw() / 100, 5);
    // Cash moves are refused while a receipt is open.
    if (State(call).open)
        return EmuCode::WrongReceiptState;
    // The amount must be above zero, so zero is refused. The negated test also refuses NaN-like
    // values that fail every comparison.
    if (!(amount > Currency()))
        return EmuCode::BadValue;
    if (!EmuFN::AmountInRange(amount))
        return AmountRefused(call);
    if (const int paper = EmuPaper::CheckPaper(device))
        return paper;
    // A payout may not exceed the cash in the drawer; for example, a drawer of 50.00 refuses a
    // payout of 50.01.
    if (!income && EmuRegisters::Cash(device, CashInDrawer) < amount) {
        call.describe(QStringLiteral("Недостаточно наличности в кассе"));
        return EmuCode::BadValue;
    }
    TEmuFNState& fn = FN(call);
    // A cash move opens a closed session, like a receipt does. No 24-hour check is made here.
    if (!fn.sessionOpen) {
        if (const int code = EmuFN::OpenSession(device))
            return code;
    }
    EmuRegisters::AddCash(device, CashInDrawer, income ? amount : Neg(amount));
    EmuRegisters::AddCash(device, income ? CashIncomeSession : CashOutcomeSession, amount);
    EmuRegisters::AddOperation(device, income ? OpIncomesSession : OpOutcomesSession, 1);
    EmuRegisters::AddOperation(device, income ? OpIncomeNumber : OpOutcomeNumber, 1);
    EmuRegisters::AddOperation(device, OpDocumentNumber, 1);
    const QString title = income ? QStringLiteral("ВНЕСЕНИЕ") : QStringLiteral("ВЫПЛАТА");
    // The drawer cash printed is read after the move, so it shows the new balance.
    EmuPaper::PrintDocument(device, Stations(call),
        {title, QStringLiteral("СУММА: ") + Money(amount),
            QStringLiteral("НАЛИЧНОСТЬ В КАССЕ: ") + Money(EmuRegisters::Cash(device, CashInDrawer))});
    return EmuCode::Ok;
}

int DoCashIncome(TEmuCall& call) { return CashMove(call, true); }
int DoCashOutcome(TEmuCall& call) { return CashMove(call, false); }

// The register's mode while a receipt is open: an open document, with the receipt type as its
// sub-state.
int ReceiptMode(TEmuCall& call)
{
    const TEmuReceiptState& s = State(call);
    // With no receipt open nothing is written, leaving the mode to the other contributors.
    if (s.open) {
        call.out(ECRMode, RegisterMode::OpenDocument);
        call.out(ECRModeDescription, EmuStatus::ModeDescription(RegisterMode::OpenDocument));
        call.out(ECRModeStatus, s.checkType);
    }
    return EmuCode::Ok;
}

} // namespace

namespace EmuReceipts {

namespace {
// The public functions below lock the device mutex through this helper. The internal handlers use
// State directly.
template <typename Fn> auto WithState(TEmuDevice& device, Fn fn)
{
    TEmuDeviceLock lock(device.mutex());
    return fn(State(device));
}
} // namespace

bool IsOpen(TEmuDevice& device)
{
    return WithState(device, [](TEmuReceiptState& s) { return s.open; });
}
Currency Total(TEmuDevice& device)
{
    return WithState(device, [](TEmuReceiptState& s) { return ItemsTotal(s); });
}
QList<TEmuReceiptItem> Items(TEmuDevice& device)
{
    return WithState(device, [](TEmuReceiptState& s) { return s.items; });
}

int AttachToLastItem(TEmuDevice& device, const TEmuFNTag& tag)
{
    return WithState(device, [&](TEmuReceiptState& s) {
        // A tag needs an open receipt with at least one line. It attaches to the last line added.
        if (!s.open || s.items.isEmpty())
            return EmuCode::FNWrongState;
        s.items.last().item.tags << tag;
        return EmuCode::Ok;
    });
}

void Drop(TEmuDevice& device)
{
    WithState(device, [](TEmuReceiptState& s) {
        s.open = false;
        s.items.clear();
        s.discounts = Currency();
        s.charges = Currency();
        s.correction = 0;
    });
}

} // namespace EmuReceipts

// ---- Saved fields (EmuRecordFields.h) ----

template <typename Io> void Fields(Io& io, TEmuReceiptItem& x) { io(x.item, x.department, x.storno); }

template <typename Io> void Fields(Io& io, TEmuSessionTotal& x) { io(x.receipts, x.sum); }

template <typename Io> void Fields(Io& io, TEmuWareTotal& x) { io(x.name, x.quantity, x.sum); }

template <typename Io> void Fields(Io& io, TEmuSessionTotals& x) { io(x.cashiers, x.hours, x.wares); }

// A cashier or hour total with no receipts is not kept, so a record holding one is refused.
bool Valid(const TEmuSessionTotal& x) { return x.receipts > 0; }

// Cashiers and hours the register has, and each ware once.
bool Valid(const TEmuSessionTotals& x)
{
    // Keys must lie in [0, end); an empty map always passes.
    const auto keysWithin = [](const QMap<int, TEmuSessionTotal>& totals, int end) {
        return totals.isEmpty() || (totals.firstKey() >= 0 && totals.lastKey() < end);
    };
    QSet<QString> names;
    for (const TEmuWareTotal& ware : x.wares)
        names.insert(ware.name);
    // Duplicate ware names make the set smaller than the list, so the record is refused.
    return keysWithin(x.cashiers, TEmuSessionTotals::Cashiers) && keysWithin(x.hours, 24)
        && names.size() == x.wares.size();
}

// The receipt state: what changes least first and the open receipt's lines last, so that a line
// added changes the end of the record only.
template <typename Io> void Fields(Io& io, TEmuReceiptState& x)
{
    io(x.open, x.checkType, x.correction, x.discounts, x.charges, x.kpkNumber, x.zBuffer, x.session, x.items);
}

// The receipt type must be 0 to 3, because it indexes registers and names.
bool Valid(const TEmuReceiptState& x) { return x.checkType >= 0 && x.checkType <= 3; }

// ---- The record of layout 2 ----

// A receipt of the session as layout 2 kept it, a row of its own.
struct TEmuLayout2SessionReceipt {
    QDateTime time;
    int operatorNumber = 0;
    int checkType = 0;
    Currency sum;
};

template <typename Io> void Fields(Io& io, TEmuLayout2SessionReceipt& x)
{
    io(x.time, x.operatorNumber, x.checkType, x.sum);
}

namespace {

// Reads the rows of a layout-2 list: each starts with its own index, then the element.
template <typename T, typename Fn>
bool EachLayout2Row(const EmuReceipts::TLayout2Rows& rows, int list, qint64 count, Fn use)
{
    // Rows must arrive numbered 0, 1, 2… with no gap, and each row must repeat its own index. For
    // example, rows 0, 1 and 3 fail at the third.
    qint64 next = 0;
    const bool read = rows(list, [&](qint64 index, const QByteArray& row) {
        T value {};
        const bool whole = index == next && EmuDecode(row, [&](TEmuBytesIn& bytes) {
            TEmuFieldsIn io(bytes);
            qint64 own = -1;
            io.item(own);
            io.item(value);
            return own == index;
        });
        if (!whole)
            return false;
        ++next;
        use(value);
        return true;
    });
    // The read must finish, and the number of rows must equal the count stored in the record.
    return read && next == count;
}

} // namespace

bool EmuReceipts::RecordFromLayout2(const QByteArray& record, const TLayout2Rows& rows, QByteArray& upgraded)
{
    TEmuReceiptState s;
    qint64 receipts = 0, lines = 0;
    const bool whole = EmuDecode(record, [&](TEmuBytesIn& in) {
        TEmuFieldsIn io(in);
        // Layout 2's order: items right after correction, zBuffer before kpkNumber, then the
        // counts of receipt rows and line rows.
        io(s.open, s.checkType, s.correction, s.items, s.discounts, s.charges, s.zBuffer, s.kpkNumber);
        receipts = in.i64();
        lines = in.i64();
        return in.ok() && receipts >= 0 && lines >= 0 && Valid(s);
    });
    if (!whole)
        return false;
    bool counted = true;
    if (!EachLayout2Row<TEmuLayout2SessionReceipt>(rows, 0, receipts,
            [&](const TEmuLayout2SessionReceipt& r) {
                // Once one receipt fails to count, `counted` stays false and the upgrade is
                // refused.
                counted = counted && CountReceipt(s.session, r.time, r.operatorNumber, r.sum);
            })
        || !counted)
        return false;
    if (!EachLayout2Row<TEmuReceiptItem>(
            rows, 1, lines, [&](const TEmuReceiptItem& line) { CountLine(s.session, line); }))
        return false;
    // The rebuilt totals must pass the same validity check as a saved record.
    if (!Valid(s.session))
        return false;
    // The state is written back in the current field order, with the session totals inside the
    // record instead of in rows.
    upgraded = EmuEncode([&](TEmuBytesOut& out) { TEmuFieldsOut(out).item(s); });
    return true;
}

namespace {

// The rows of a layout-1 list (elements alone in the data stream, numbered from 0 without a
// gap) as layout 2 kept them: each its index, then the element in this program's encoding.
template <typename T> bool Layout1RowsAs2(const EmuReceipts::TLayout2Rows& rows, int list, QList<QByteArray>& upgraded)
{
    upgraded.clear();
    return rows(list, [&](qint64 index, const QByteArray& row) {
        T value {};
        // Rows must arrive numbered from 0 without a gap; upgraded.size() is the next index
        // expected.
        const bool whole = index == upgraded.size()
            && EmuDecode(
                row,
                [&](TEmuBytesIn& in) {
                    TEmuFieldsIn(in).item(value);
                    return in.ok();
                },
                TEmuEncoding::DataStream);
        if (!whole)
            return false;
        upgraded.append(EmuEncode([&](TEmuBytesOut& out) {
            TEmuFieldsOut io(out);
            io.item(index);
            io.item(value);
        }));
        return true;
    });
}

} // namespace

bool EmuReceipts::Layout2FromLayout1(const QByteArray& record, const TLayout2Rows& rows, TLayout2Receipts& upgraded)
{
    TEmuReceiptState s;
    const bool whole = EmuDecode(
        record,
        [&](TEmuBytesIn& in) {
            TEmuFieldsIn io(in);
            io(s.open, s.checkType, s.correction, s.items, s.discounts, s.charges, s.zBuffer, s.kpkNumber);
            return in.ok() && Valid(s);
        },
        TEmuEncoding::DataStream);
    if (!whole || !Layout1RowsAs2<TEmuLayout2SessionReceipt>(rows, 0, upgraded.receipts)
        || !Layout1RowsAs2<TEmuReceiptItem>(rows, 1, upgraded.lines))
        return false;
    upgraded.record = EmuEncode([&](TEmuBytesOut& out) {
        TEmuFieldsOut io(out);
        // Written in layout 2's order, followed by the counts of the upgraded rows that
        // EachLayout2Row later checks against.
        io(s.open, s.checkType, s.correction, s.items, s.discounts, s.charges, s.zBuffer, s.kpkNumber);
        out.i64(upgraded.receipts.size());
        out.i64(upgraded.lines.size());
    });
    return true;
}

void RegisterEmuReceipts(TEmuMethodTable& table)
{
    // Registers the codec for the receipt state, which saves the fields in the order Fields gives.
    EmuAddStateCodec<TEmuReceiptState>(table, "receipts");
    constexpr const char* family = "receipts";
    table.addRegister(family, Sale, DoSale, 0x80);
    table.addRegister(family, Buy, DoBuy, 0x81);
    table.addRegister(family, ReturnSale, DoReturnSale, 0x82);
    table.addRegister(family, ReturnBuy, DoReturnBuy, 0x83);
    table.addRegister(family, SaleEx, DoSaleEx, 0x80);
    table.addRegister(family, Storno, DoStorno, 0x84);
    table.addRegister(family, Discount, DoDiscount, 0x86);
    table.addRegister(family, Charge, DoCharge, 0x87);
    table.addRegister(family, StornoDiscount, DoStornoDiscount, 0x8A);
    table.addRegister(family, StornoCharge, DoStornoCharge, 0x8B);
    table.addRegister(family, ExcisableOperation, DoExcisableOperation, 0x7C);
    table.addRegister(family, CheckSubTotal, DoCheckSubTotal, 0x89);
    table.addRegister(family, OpenCheck, DoOpenCheck, 0x8D);
    table.addRegister(family, OpenCheckNDS20, DoOpenCheck, 0x8D);
    table.addRegister(family, CloseCheck, DoCloseCheck, 0x85);
    table.addRegister(family, CloseCheckWithKPK, DoCloseCheckWithKPK, 0x85);
    table.addRegister(family, CloseCheckEx, DoCloseCheckEx, 0x8E);
    table.addRegister(family, CloseCheckBel, DoCloseCheckBel, 0x85);
    table.addRegister(family, CancelCheck, DoCancelCheck, 0x88);
    table.addRegister(family, SysAdminCancelCheck, DoCancelCheck, 0x88);
    table.addRegister(family, CashIncome, DoCashIncome, 0x50);
    table.addRegister(family, CashOutcome, DoCashOutcome, 0x51);
    table.addRegister(family, FNOperation, DoFNOperation, 0xFF46);
    table.addRegister(family, FNCloseCheckEx, DoFNCloseCheckEx, 0xFF45);
    table.addRegister(family, FNOpenCheckCorrection, DoOpenCorrection, 0x8D);
    table.addRegister(family, FNOpenCheckCorrectionNDS20, DoOpenCorrection, 0x8D);
    table.addRegister(family, FNBeginCorrectionReceipt, DoBeginCorrectionReceipt, 0xFF35);
    table.addRegister(family, FNBuildCorrectionReceipt, DoBuildCorrectionReceipt, 0xFF36);
    table.addRegister(family, FNBuildCorrectionReceipt2, DoBuildCorrectionReceipt2, 0xFF4A);
    // ReceiptMode runs for both the long and the short status, so either one shows an open
    // receipt.
    table.addContributor(GetECRStatus, ReceiptMode);
    table.addContributor(GetShortECRStatus, ReceiptMode);
}
