// The receipts and tags families of the emulated register: receipt states and refusals, what a
// closed receipt leaves behind, corrections, the Z report rule, and tags and composites.
#include "common/numbers/Hex.h"
#include "driver/Fendrix.h"
#include "emulator/EmuErrors.h"
#include "emulator/EmuTesting.h"
#include "emulator/families/emuPaper.h"
#include "emulator/families/emuReceiptTexts.h"
#include "emulator/families/emuReceipts.h"
#include "emulator/families/emuRegisters.h"

#include <gtest/gtest.h>
#include <limits>

using enum TFendrixMember;
using namespace EmuReceipts;

namespace {

Currency Rub(double value) { return Currency::fromDouble(value); }

void Item(TFendrix& driver, double price, double quantity = 1, int checkType = 1)
{
    driver.setCheckType(checkType);
    driver.setPrice(Rub(price));
    driver.setQuantity(quantity);
    driver.setTax1(1);
    driver.setPaymentTypeSign(4);
    driver.setPaymentItemSign(1);
    driver.setStringForPrinting(QStringLiteral("Товар"));
}

} // namespace

TEST(EmuReceipts, ItemsOpenAReceiptOfTheirTypeInAnOpenedSession)
{
    auto setup = ResetEmuWorld();
    TEmuDevice& device = setup.world.device();
    TFendrix driver;
    const int archived = int(EmuFN::Archive(device).size());
    Item(driver, 10.005, 3);
    ASSERT_EQ(driver.FNOperation(), 0);
    EXPECT_TRUE(EmuFN::SessionOpen(device));
    EXPECT_EQ(EmuFN::Archive(device).at(archived).type, EmuFN::FindOpenSession);
    EXPECT_EQ(Total(device), Rub(30.02)); // 30.015 rounded half away from zero
    // Another type in the open receipt, a legacy sale (type 0 = income) is the same type.
    Item(driver, 1, 1, 3);
    EXPECT_EQ(driver.FNOperation(), EmuCode::WrongReceiptState);
    EXPECT_EQ(driver.Sale(), 0);
    EXPECT_EQ(driver.Buy(), EmuCode::WrongReceiptState);
    ASSERT_EQ(driver.GetECRStatus(), 0);
    EXPECT_EQ(driver.ECRMode(), 8);
    // Reports and cash moves wait for the receipt.
    EXPECT_EQ(driver.PrintReportWithCleaning(), EmuCode::WrongReceiptState);
    EXPECT_EQ(driver.CashIncome(), EmuCode::WrongReceiptState);
    EXPECT_EQ(driver.SysAdminCancelCheck(), 0);
    EXPECT_EQ(driver.SysAdminCancelCheck(), EmuCode::WrongReceiptState);
    EXPECT_EQ(int(EmuFN::Archive(device).size()), archived + 1); // no document for the cancelled one

    // A session older than 24 hours takes no receipt.
    setup.clock.advance(25 * 3600 * 1000);
    Item(driver, 1);
    EXPECT_EQ(driver.FNOperation(), EmuCode::FNSessionOver24h);
}

TEST(EmuReceipts, AnAmountIsPrintedInRoublesAndKopecksRoundedToTheKopeck)
{
    // (raw: ten-thousandths of a rouble)
    const struct {
        qint64 raw;
        const char* text;
    } cases[] = {
        {0, "0.00"},
        {500, "0.05"},
        {12345000, "1234.50"},
        {1234567, "123.46"},
        {1234549, "123.45"},
        {-500, "-0.05"},
        {-12345600, "-1234.56"},
        {9999999999900, "999999999.99"},
        {-9999999999900, "-999999999.99"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Money(Currency::fromRaw(c.raw)), QLatin1String(c.text)) << c.raw;
}

TEST(EmuReceipts, ClosingRefusesWhatDoesNotAddUp)
{
    auto setup = ResetEmuWorld();
    TEmuDevice& device = setup.world.device();
    TFendrix driver;
    Item(driver, 100);
    ASSERT_EQ(driver.FNOperation(), 0);
    // A refused tax system keeps its code; the description says what is wrong with it.
    const QString badTax = EmuErrorDescription(EmuCode::FNBadParameter) + ": ";
    const struct {
        double cash, card;
        int taxType;
        int code;
        QString description;
    } cases[] = {
        {99.99, 0, 1, EmuCode::BadValue, "Сумма оплат меньше итога чека"},
        {0, 100.01, 1, EmuCode::BadValue, "Сумма безналичных оплат превышает итог чека"},
        {100, 0, 2, EmuCode::FNBadParameter,
            badTax + "система налогообложения чека \"УСН доход\" не зарегистрирована; зарегистрированы: ОСН"},
        {100, 0, 32, EmuCode::FNBadParameter,
            badTax + "система налогообложения чека \"Патент\" не зарегистрирована; зарегистрированы: ОСН"},
        {100, 0, 3, EmuCode::FNBadParameter,
            badTax + "у чека одна система налогообложения, указано несколько (ОСН, УСН доход); зарегистрированы: ОСН"},
        {100, 0, 64, EmuCode::FNBadParameter,
            badTax + "неизвестная система налогообложения чека (64); зарегистрированы: ОСН"},
    };
    for (const auto& c : cases) {
        driver.setSumm1(Rub(c.cash));
        driver.setSumm2(Rub(c.card));
        driver.setTaxType(c.taxType);
        EXPECT_EQ(driver.FNCloseCheckEx(), c.code) << c.cash << " " << c.card << " " << c.taxType;
        EXPECT_EQ(driver.ResultCodeDescription(), c.description) << c.taxType;
        EXPECT_TRUE(IsOpen(device));
    }
    EmuPaper::SetPaperOut(device, true);
    driver.setSumm1(Rub(100));
    driver.setSumm2(Currency());
    driver.setTaxType(0);
    EXPECT_EQ(driver.FNCloseCheckEx(), EmuCode::PaperOut);
    EmuPaper::SetPaperOut(device, false);
    ASSERT_EQ(driver.FNCloseCheckEx(), 0);
    const TEmuFNDocument made = EmuFN::Archive(device).last();
    EXPECT_EQ(made.taxSystem, 1); // the registration's
    EXPECT_EQ(driver.DocumentNumber(), made.number);
    EXPECT_EQ(driver.FNCloseCheckEx(), EmuCode::WrongReceiptState);
}

// Price times quantity beyond what the register holds (five bytes of kopecks) is refused with
// the register's overflow code, by the item operation and by a legacy sale alike, and adds
// nothing; the largest amount it holds is taken.
TEST(EmuReceipts, AnAmountTheRegisterCannotHoldIsRefusedWithItsOverflowCode)
{
    auto setup = ResetEmuWorld();
    TEmuDevice& device = setup.world.device();
    TFendrix driver;
    const Currency largest = Currency::fromRaw(0xFF'FFFF'FFFFLL * 100); // 10995116277.75
    const struct {
        Currency price;
        double quantity;
        int code;
    } cases[] = {
        {Currency::fromRaw(9'000'000'000'000'000'000LL), 1e6, EmuCode::MultiplicationOverflow},
        {Rub(1), 1e300, EmuCode::MultiplicationOverflow},
        {Rub(1e9), 1e9, EmuCode::MultiplicationOverflow},
        {Currency::fromRaw(largest.raw() + 100), 1, EmuCode::MultiplicationOverflow},
        {Rub(5497558138.88), 2, EmuCode::MultiplicationOverflow},
        {largest, 1, 0},
    };
    for (const bool legacy : {false, true}) {
        for (const auto& c : cases) {
            Item(driver, 0, c.quantity);
            driver.setPrice(c.price);
            const Currency before = Total(device);
            EXPECT_EQ(legacy ? driver.Sale() : driver.FNOperation(), c.code)
                << (legacy ? "Sale " : "FNOperation ") << c.price.raw() << " x " << c.quantity;
            if (c.code != 0)
                EXPECT_EQ(Total(device), before) << "nothing is added";
            else
                EXPECT_EQ(Total(device), Currency::fromRaw(before.raw() + largest.raw()));
        }
        ASSERT_EQ(driver.SysAdminCancelCheck(), 0);
    }
    EXPECT_EQ(EmuErrorDescription(EmuCode::MultiplicationOverflow), "Переполнение при умножении");
}

// Every amount a call brings (a payment, a sum of its own, a discount, a cash movement, a
// correction's parts) and every sum of a receipt is one the register holds: past five bytes of
// kopecks it is refused as out of range and nothing changes, so that no sum of them overflows.
TEST(EmuReceipts, AnAmountPastWhatTheRegisterHoldsIsRefusedWhateverBringsIt)
{
    auto setup = ResetEmuWorld();
    TEmuDevice& device = setup.world.device();
    TFendrix driver;
    const Currency largest = Currency::fromRaw(0xFF'FFFF'FFFFLL * 100);
    const Currency past = Currency::fromRaw(largest.raw() + 100);
    const Currency huge = Currency::fromRaw(std::numeric_limits<qint64>::max());
    // Refused as a value out of range, the description naming the range.
    const auto outOfRange = [&](int code) {
        return code == EmuCode::BadValue && driver.ResultCodeDescription().contains("вне допустимых пределов");
    };
    const auto sell = [&] {
        Item(driver, 10);
        return driver.FNOperation();
    };

    // A line of a sum of its own, and a receipt whose total would pass the largest.
    Item(driver, 1);
    driver.setSumm1Enabled(true);
    for (const Currency sum : {huge, past}) {
        driver.setSumm1(sum);
        EXPECT_TRUE(outOfRange(driver.FNOperation())) << sum.raw();
    }
    driver.setSumm1(largest);
    ASSERT_EQ(driver.FNOperation(), 0);
    driver.setSumm1(Rub(1));
    EXPECT_TRUE(outOfRange(driver.FNOperation())) << "the total would pass the largest";
    EXPECT_EQ(Total(device), largest);
    driver.setSumm1Enabled(false);
    ASSERT_EQ(driver.SysAdminCancelCheck(), 0);

    // Payments, a discount, a charge at the close; a discount and a charge of their own.
    ASSERT_EQ(sell(), 0);
    for (const TFendrixMember payment : {Summ1, Summ2, Summ16}) {
        driver.set(payment, QVariant::fromValue(huge));
        EXPECT_TRUE(outOfRange(driver.FNCloseCheckEx())) << FendrixMemberName(payment).toStdString();
        driver.set(payment, QVariant::fromValue(Currency()));
    }
    for (const TFendrixMember adjustment : {Discount, Charge}) {
        driver.setSumm1(huge);
        EXPECT_TRUE(outOfRange(driver.call(adjustment))) << FendrixMemberName(adjustment).toStdString();
    }
    EXPECT_EQ(Total(device), Rub(10)) << "nothing changed";
    driver.setSumm1(Rub(10));
    ASSERT_EQ(driver.FNCloseCheckEx(), 0);

    // Cash in the drawer.
    const Currency drawer = EmuRegisters::Cash(device, CashInDrawer);
    driver.setSumm1(huge);
    EXPECT_TRUE(outOfRange(driver.CashIncome()));
    EXPECT_EQ(EmuRegisters::Cash(device, CashInDrawer), drawer);

    // A correction whose electronic payments would overflow when added up.
    driver.setCorrectionType(0);
    driver.setCalculationSign(1);
    driver.setSumm1(Rub(10));
    driver.setSumm2(Rub(10));
    driver.setSumm3(huge);
    driver.setSumm4(huge);
    driver.setTaxType(1);
    EXPECT_TRUE(outOfRange(driver.FNBuildCorrectionReceipt2()));
}

TEST(EmuReceipts, LegacyPresetKeepsRegistersWithoutFiscalDocuments)
{
    auto setup = ResetEmuWorld(TEmuPreset::Legacy);
    TEmuDevice& device = setup.world.device();
    TFendrix driver;
    driver.setPrice(Rub(12.5));
    driver.setQuantity(2);
    driver.setDepartment(16);
    driver.setTax1(0);
    ASSERT_EQ(driver.Buy(), 0);
    driver.setSumm1(Rub(25));
    driver.setDiscountOnCheck(10); // 2.50 off
    ASSERT_EQ(driver.CloseCheck(), 0);
    EXPECT_EQ(driver.Change(), Rub(2.5));
    EXPECT_EQ(EmuFN::Archive(device).size(), 0);
    EXPECT_EQ(EmuRegisters::Cash(device, CashDepartmentSession + 15 * 4 + 1), Rub(25));
    EXPECT_EQ(EmuRegisters::Cash(device, CashTotalSession + 1), Rub(22.5));
    EXPECT_EQ(driver.FNOperation(), EmuCode::WrongState);
    ASSERT_EQ(driver.PrintReportWithCleaning(), 0);
    EXPECT_EQ(EmuRegisters::Cash(device, CashTotalSession + 1), Currency());
}

TEST(EmuReceipts, CorrectionsMakeTheirDocumentWithTheTagsSent)
{
    auto setup = ResetEmuWorld();
    TEmuDevice& device = setup.world.device();
    TFendrix driver;
    ASSERT_EQ(driver.FNBeginCorrectionReceipt(), 0);
    driver.setTagNumber(1177);
    driver.setTagType(7);
    driver.setTagValueStr(QStringLiteral("ошибка"));
    ASSERT_EQ(driver.FNSendTag(), 0);
    driver.setSumm1(Rub(5));
    driver.setCheckType(2);
    EXPECT_EQ(driver.FNBuildCorrectionReceipt(), EmuCode::FNBadParameter); // only 1 or 3
    driver.setCheckType(3);
    ASSERT_EQ(driver.FNBuildCorrectionReceipt(), 0);
    const TEmuFNDocument made = EmuFN::Archive(device).last();
    EXPECT_EQ(made.type, EmuFN::FindCorrectionReceipt);
    EXPECT_EQ(made.operationType, 3);
    EXPECT_EQ(made.tags.size(), 1);
    EXPECT_EQ(driver.ReceiptNumber(), made.receiptNumber);
    EXPECT_EQ(driver.FiscalSign(), int(made.fiscalSign));

    // An item-based correction closes into a correction receipt too.
    driver.setCheckType(0);
    ASSERT_EQ(driver.FNOpenCheckCorrection(), 0);
    Item(driver, 3);
    ASSERT_EQ(driver.FNOperation(), 0);
    driver.setSumm1(Rub(3));
    driver.setTaxType(0);
    ASSERT_EQ(driver.FNCloseCheckEx(), 0);
    EXPECT_EQ(EmuFN::Archive(device).last().type, EmuFN::FindCorrectionReceipt);
    EXPECT_EQ(EmuRegisters::Cash(device, CashCorrectionSession), Rub(3));
}

TEST(EmuTags, ItemTagsCompositesAndTheDictionary)
{
    auto setup = ResetEmuWorld();
    TEmuDevice& device = setup.world.device();
    TFendrix driver;
    driver.setTagNumber(1008);
    driver.setTagType(7);
    driver.setTagValueStr(QStringLiteral("a@b.c"));
    EXPECT_EQ(driver.FNSendTagOperation(), EmuCode::FNWrongState); // nothing open
    ASSERT_EQ(driver.GetTagAsTLV(), 0);
    EXPECT_EQ(driver.TLVDataHex(), QStringLiteral("F0 03 05 00 61 40 62 2E 63"));

    Item(driver, 1);
    ASSERT_EQ(driver.FNOperation(), 0);
    driver.setTagNumber(1223);
    ASSERT_EQ(driver.FNBeginSTLVTag(), 0);
    driver.setTagNumber(1075);
    driver.setTagType(7);
    driver.setTagValueStr(QStringLiteral("+7"));
    ASSERT_EQ(driver.FNAddTag(), 0);
    driver.setTagType(8);
    ASSERT_EQ(driver.GetTagAsTLV(), 0);
    EXPECT_EQ(driver.TLVDataHex(), QStringLiteral("C7 04 06 00 33 04 02 00 2B 37"));
    ASSERT_EQ(driver.FNSendSTLVTagOperation(), 0);
    EXPECT_EQ(driver.FNSendSTLVTag(), EmuCode::FNWrongState); // the composite was sent
    driver.setCustomerEmail(QStringLiteral("+79990001122"));
    ASSERT_EQ(driver.FNSendCustomerEmail(), 0);
    driver.setUserAttributeName(QStringLiteral("Стол"));
    driver.setUserAttributeValue(QStringLiteral("5"));
    ASSERT_EQ(driver.FNSendUserAttribute(), 0);

    const TEmuFNTag itemTag = Items(device).last().item.tags.value(0);
    EXPECT_EQ(itemTag.number, 1223);
    EXPECT_EQ(EmuFN::TagText(itemTag), "1075=+7");
    const QList<TEmuFNTag> documentTags = EmuFN::OpenTags(device);
    ASSERT_EQ(documentTags.size(), 2);
    EXPECT_EQ(documentTags[0].number, 1008);
    EXPECT_EQ(EmuFN::TagText(documentTags[1]), "1085=Стол; 1086=5");

    driver.setTagNumber(1209);
    ASSERT_EQ(driver.FNGetTagDescription(), 0);
    EXPECT_EQ(driver.TagType(), 4);
    driver.setTagNumber(4321);
    EXPECT_EQ(driver.FNGetTagDescription(), EmuCode::FNBadParameter);
}

// A tag number and a value's length are two bytes each in a TLV: past them a tag is refused,
// never written as another tag or with a length that wraps.
TEST(EmuTags, ATagOrValueATlvCannotHoldIsRefused)
{
    ResetEmuWorld();
    TFendrix driver;
    Item(driver, 1);
    ASSERT_EQ(driver.FNOperation(), 0);
    const struct {
        const char* name;
        int number;
        qsizetype length;
        int code;
    } cases[] = {
        {"the largest number", 0xFFFF, 1, 0},
        {"a number past two bytes", 0x20002, 1, EmuCode::FNBadParameter},
        {"a negative number", -1, 1, EmuCode::FNBadParameter},
        {"the longest value", 1192, 0xFFFF, 0},
        {"a value past two bytes", 1192, 0x10000, EmuCode::FNBadParameter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        driver.setTagNumber(c.number);
        driver.setTagType(5);
        driver.setTagValueBin(QByteArray(c.length, 'x'));
        EXPECT_EQ(driver.GetTagAsTLV(), c.code == 0 ? 0 : EmuCode::BadArgument);
        EXPECT_EQ(driver.FNSendTag(), c.code);
        EXPECT_EQ(driver.FNSendTagOperation(), c.code);
    }

    // A composite: its own number, and its value with every tag added.
    driver.setTagNumber(0x10000);
    EXPECT_EQ(driver.FNBeginSTLVTag(), EmuCode::FNBadParameter);
    EXPECT_EQ(driver.FNAddTag(), EmuCode::FNWrongState) << "no composite was begun";
    driver.setTagNumber(1223);
    ASSERT_EQ(driver.FNBeginSTLVTag(), 0);
    driver.setTagNumber(1075);
    driver.setTagType(5);
    driver.setTagValueBin(QByteArray(0xFFFF - 4 - 4, 'x'));
    ASSERT_EQ(driver.FNAddTag(), 0);
    driver.setTagValueBin(QByteArray(2, 'y'));
    EXPECT_EQ(driver.FNAddTag(), EmuCode::FNBadParameter) << "the composite would not fit its TLV";
    driver.setTagValueBin(QByteArray());
    ASSERT_EQ(driver.FNAddTag(), 0) << "the composite is as long as a TLV holds";
    driver.setTagNumber(1223);
    driver.setTagType(8);
    ASSERT_EQ(driver.GetTagAsTLV(), 0);
    EXPECT_EQ(HexToBytes(driver.TLVDataHex()).size(), 4 + 0xFFFF);

    // The fixed tags.
    driver.setCustomerEmail(QString(0x10000, u'a'));
    EXPECT_EQ(driver.FNSendCustomerEmail(), EmuCode::FNBadParameter);
    driver.setCustomerEmail(QStringLiteral("a@b.c"));
    EXPECT_EQ(driver.FNSendCustomerEmail(), 0);
}
