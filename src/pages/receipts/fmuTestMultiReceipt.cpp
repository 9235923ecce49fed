/*
 * Runs the multi-receipt load test page. The constructor builds a form of value lists, each paired
 * with an apply-type list (exact, random or cycled), and wires every change to OnUpdatePage, which
 * enables only the inputs that still matter. Start snapshots the form into FParams through
 * ReadParams and seeds FRandom from the start time. It then loops shifts through PrintDay, which
 * prints receipts through PrintReceipt; that adds operations through PrintReceiptItem and pays
 * through SetPaymentType. FState counts shifts and receipts, and UpdatePage shows them with the
 * elapsed time. Stop only raises FStopFlag, and CheckStop turns the flag into an EAbort that
 * unwinds the whole run.
 */
#include "fmuTestMultiReceipt.h"

#include "TestReceiptCalls.h"
#include "common/errors/Errors.h"
#include "common/numbers/Bits.h"
#include "common/numbers/NumberTexts.h"
#include "common/platform/Now.h"
#include "common/text/Texts.h"
#include "common/text/ValueTexts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"
#include "driver/RegisterMode.h"
#include "shell/FNVocabulary.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTime>

using namespace Layouting;

// For n = 5 and limit = 3 this gives (4 % 3) + 1 = 2. The result runs from 1 to limit, and n is
// expected to start at 1.
int GetCycleValue(int n, int limit)
{
    if (limit <= 0)
        return limit;
    // n - 1 makes the first receipt map to 1 rather than to 2.
    return (n - 1) % limit + 1;
}

// Receipt types 2, 3 and 4 become 2, 1 and 3. Type 1 and any unknown type fall to 0.
int CheckTypeToOldType(int receiptType)
{
    switch (receiptType) {
    case 2: return 2;
    case 3: return 1;
    case 4: return 3;
    default: return 0;
    }
}

// Tax system k sets bit k - 1: system 1 gives 1 and system 6 gives 32. Any k outside 1..8 gives 0.
quint8 SetSNO(int k) { return k >= 1 && k <= 8 ? quint8(1u << (k - 1)) : 0; }

namespace {

QStringList ApplyTypes() { return {GetRes("Точное значение"), GetRes("Случайное значение"), GetRes("Перебирать до")}; }

// Sixteen entries in all, so the list position plus one is the payment number 1..16.
// SetPaymentType's random range depends on that count.
QStringList PaymentTypes()
{
    QStringList items {GetRes("1 - наличные"), GetRes("2 - безналичные")};
    for (int n = 3; n <= 13; ++n)
        items << QStringLiteral("%1 - %2").arg(n).arg(GetRes("иной тип оплаты"));
    items << GetRes("14 - аванс") << GetRes("15 - кредит") << GetRes("16 - встречн. предост.");
    return items;
}

// This page names code 18 by the name it had before the tax replaced the fee; the list is
// otherwise the one the operation page shows.
std::vector<TComboItem> ItemSigns()
{
    std::vector<TComboItem> items = PaymentItemSigns();
    for (TComboItem& item : items)
        if (item.code == 18)
            item.text = GetRes("18. Курортный сбор");
    return items;
}

// Both bounds are included, so Numbers(0, 15) holds 16 entries and a department's position equals
// its number.
QStringList Numbers(int from, int to)
{
    QStringList items;
    for (int n = from; n <= to; ++n)
        items << QString::number(n);
    return items;
}

} // namespace

// Every value list has a companion list from ApplyTypes, whose positions match TApplyType: 0
// exact, 1 random, 2 cycle.
TfmTestMultiReceipt::TfmTestMultiReceipt(QWidget* parent) : TPage(parent)
{
    setWindowTitle(GetRes("Тестовые чеки"));
    auto apply = [this](const char* name) { return NewCombo(this, name, ApplyTypes()); };
    cbReceiptType = NewCombo(this, "cbReceiptType",
        QStringList {GetRes("приход"), GetRes("возврат прихода"), GetRes("расход"), GetRes("возврат расхода")});
    cbReceipTypeApplyType = apply("cbReceipTypeApplyType");
    cbDepartment = NewCombo(this, "cbDepartment", Numbers(0, 15));
    cbDepartmentApplyType = apply("cbDepartmentApplyType");
    edtQuantity = NewEdit(this, "edtQuantity", QStringLiteral("1"));
    chbRandomQuantity = NewCheckBox(this, "chbRandomQuantity", GetRes("Случайное"));
    edtPrice = NewEdit(this, "edtPrice", QStringLiteral("100"));
    chbRandomPrice = NewCheckBox(this, "chbRandomPrice", GetRes("Случайная"));
    seOperationCount = NewSpin(this, "seOperationCount", 1, 10000, 1);
    chbRandomOperationCount = NewCheckBox(this, "chbRandomOperationCount", GetRes("Случайное"));
    seReceiptCount = NewSpin(this, "seReceiptCount", 1, 1000000, 1);
    chbRandomReceiptCount = NewCheckBox(this, "chbRandomReceiptCount", GetRes("Случайное"));
    chbCloseDay = NewCheckBox(this, "chbCloseDay", GetRes("Закрывать смену"));
    seDayCount = NewSpin(this, "seDayCount", 1, 100000, 1);
    chbUnlimitedDayCount = NewCheckBox(this, "chbUnlimitedDayCount", GetRes("Бесконечное количество смен"));
    cbPaymentType = NewCombo(this, "cbPaymentType", PaymentTypes());
    cbPaymentApplyType = apply("cbPaymentApplyType");
    cbSNO = NewCombo(this, "cbSNO",
        QStringList {GetRes("ОСН"), GetRes("УСН доход"), GetRes("УСН доход - расход"), GetRes("ЕНВД"), GetRes("ЕСХН"),
            GetRes("Патент")});
    cbSNOApplyType = apply("cbSNOApplyType");
    edtPositionName = NewEdit(this, "edtPositionName", GetRes("Товар"), 128);
    chkPositionAddNumber = NewCheckBox(this, "chkPositionAddNumber", GetRes("Добавить номер"), true);
    cbTax = NewCombo(this, "cbTax",
        QStringList {GetRes("НДС 20%"), GetRes("НДС 10%"), GetRes("НДС 0%"), GetRes("БЕЗ НДС"), GetRes("НДС 20/120"),
            GetRes("НДС 10/110")});
    cbTaxApplyType = apply("cbTaxApplyType");
    cbItemType = NewCombo(this, "cbItemType",
        QStringList {GetRes("1. Предоплата 100%"), GetRes("2. Частичная предоплата"), GetRes("3. Аванс"),
            GetRes("4. Полный расчет"), GetRes("5. Частичный расчет и кредит"), GetRes("6. Передача в кредит"),
            GetRes("7. Оплата кредита")});
    cbItemTypeApplyType = apply("cbItemTypeApplyType");
    cbItemSign = NewCombo(this, "cbItemSign", ItemSigns());
    cbItemSignApplyType = apply("cbItemSignApplyType");
    chkGetExchangeStatus = NewCheckBox(this, "chkGetExchangeStatus", GetRes("Запрашивать док. и статус обмена"));
    edtDayCount = NewOutputEdit(this, "edtDayCount");
    edtRecCount = NewOutputEdit(this, "edtRecCount");
    edtTimeLeft = NewOutputEdit(this, "edtTimeLeft");
    btnStart = NewButton(this, "btnStart", GetRes("Начать"), [this] { Start(); });
    btnStop = NewButton(this, "btnStop", GetRes("Прервать"), [this] { Stop(); });
    btnStop->setEnabled(false);

    // Any change to an apply type or a random checkbox re-runs OnUpdatePage, which enables or
    // disables the inputs.
    for (QComboBox* box : {cbReceipTypeApplyType, cbDepartmentApplyType, cbPaymentApplyType, cbSNOApplyType,
             cbTaxApplyType, cbItemTypeApplyType, cbItemSignApplyType})
        Bind(box, &QComboBox::currentIndexChanged, this, [this] { OnUpdatePage(); });
    for (QCheckBox* box : {chbRandomQuantity, chbRandomPrice, chbRandomOperationCount, chbRandomReceiptCount,
             chbCloseDay, chbUnlimitedDayCount})
        Bind(box, &QCheckBox::toggled, this, [this] { OnUpdatePage(); });

    Column {
        Row {
            Group(GetRes("Чек"),
                Form {
                    {GetRes("Тип чека:"), cbReceiptType, cbReceipTypeApplyType},
                    {GetRes("Отдел:"), cbDepartment, cbDepartmentApplyType},
                    {GetRes("СНО:"), cbSNO, cbSNOApplyType},
                    {GetRes("Тип оплаты:"), cbPaymentType, cbPaymentApplyType},
                    {GetRes("НДС:"), cbTax, cbTaxApplyType},
                    {GetRes("Способ. расч.:"), cbItemType, cbItemTypeApplyType},
                    {GetRes("Предм. расч.:"), cbItemSign, cbItemSignApplyType},
                    {GetRes("Наименов. позиции:"), edtPositionName, chkPositionAddNumber},
                    {GetRes("Количество:"), edtQuantity, chbRandomQuantity},
                    {GetRes("Цена:"), edtPrice, chbRandomPrice},
                    {GetRes("Операций в чеке:"), seOperationCount, chbRandomOperationCount},
                    {GetRes("Количество чеков:"), seReceiptCount, chbRandomReceiptCount},
                }),
            Column {
                Group(GetRes("Смены"),
                    Form {
                        {chbCloseDay},
                        {GetRes("Количество смен:"), seDayCount},
                        {chbUnlimitedDayCount},
                        {chkGetExchangeStatus},
                    }),
                Group(GetRes("Выполнено"),
                    Form {
                        {GetRes("Количество смен:"), edtDayCount},
                        {GetRes("Количество чеков:"), edtRecCount},
                        {GetRes("Прошло:"), edtTimeLeft},
                    }),
                Row {btnStart, btnStop, st},
                st,
            },
        },
        st,
    }
        .attachTo(this);
    // Sets the initial enabled state, since the bindings fire only on later changes.
    OnUpdatePage();
}

// A value list stays enabled under Cycle because its selected position is the cycle's upper limit.
void TfmTestMultiReceipt::OnUpdatePage()
{
    const std::pair<QComboBox*, QComboBox*> lists[] = {{cbReceiptType, cbReceipTypeApplyType},
        {cbDepartment, cbDepartmentApplyType}, {cbSNO, cbSNOApplyType}, {cbTax, cbTaxApplyType},
        {cbItemType, cbItemTypeApplyType}, {cbItemSign, cbItemSignApplyType}, {cbPaymentType, cbPaymentApplyType}};
    for (const auto& [list, applyType] : lists)
        list->setEnabled(applyType->currentIndex() != Random);
    edtQuantity->setEnabled(!chbRandomQuantity->isChecked());
    edtPrice->setEnabled(!chbRandomPrice->isChecked());
    seOperationCount->setEnabled(!chbRandomOperationCount->isChecked());
    seReceiptCount->setEnabled(!chbRandomReceiptCount->isChecked());
    // The shift count matters only when shifts are closed and not unlimited; otherwise Start runs
    // one shift or an endless loop.
    seDayCount->setEnabled(chbCloseDay->isChecked() && !chbUnlimitedDayCount->isChecked());
    chbUnlimitedDayCount->setEnabled(chbCloseDay->isChecked());
}

// Called after each receipt and each shift, so the counters and the elapsed time move while the
// run goes on.
void TfmTestMultiReceipt::UpdatePage()
{
    OnUpdatePage();
    if (FState.StartTime.isValid()) {
        const qint64 ms = FState.StartTime.msecsTo(Now());
        // QTime holds less than a day, so the elapsed milliseconds are taken modulo 24 hours
        // before they are formatted.
        edtTimeLeft->setText(LongTimeStr(QTime(0, 0).addMSecs(int(ms % (24 * 3600 * 1000)))));
    }
    edtDayCount->setText(QString::number(FState.DayCount));
    edtRecCount->setText(QString::number(FState.RecCount));
    ProcessPageMessages();
}

// Lists are 1-based codes on the driver side, hence the +1 on positions. Department keeps its
// position, which already equals its number through Numbers(0, 15).
TTestReceiptParams TfmTestMultiReceipt::ReadParams() const
{
    TTestReceiptParams p;
    p.ReceiptType = cbReceiptType->currentIndex() + 1;
    p.Department = cbDepartment->currentIndex();
    p.DepartmentApplyType = cbDepartmentApplyType->currentIndex();
    p.Quantity = StrToFloat(edtQuantity->text());
    p.RandomQuantity = chbRandomQuantity->isChecked();
    p.Price = Currency::fromDouble(StrToFloat(edtPrice->text()));
    p.RandomPrice = chbRandomPrice->isChecked();
    p.OperationCount = seOperationCount->value();
    p.RandomOperationCount = chbRandomOperationCount->isChecked();
    p.ReceiptCount = seReceiptCount->value();
    p.RandomReceiptCount = chbRandomReceiptCount->isChecked();
    p.CloseDay = chbCloseDay->isChecked();
    p.DayCount = seDayCount->value();
    p.UnlimitedDayCount = chbUnlimitedDayCount->isChecked();
    p.PaymentApplyType = cbPaymentApplyType->currentIndex();
    p.PaymentType = cbPaymentType->currentIndex() + 1;
    // ОСН at position 0 becomes SetSNO(1) = 1, and Патент at position 5 becomes 32.
    p.SNO = SetSNO(cbSNO->currentIndex() + 1);
    p.SNOApplyType = cbSNOApplyType->currentIndex();
    p.PositionName = edtPositionName->text();
    p.PositionAddNumber = chkPositionAddNumber->isChecked();
    p.Tax = cbTax->currentIndex() + 1;
    p.TaxApplyType = cbTaxApplyType->currentIndex();
    p.ReceiptTypeApplyType = cbReceipTypeApplyType->currentIndex();
    p.ItemType = cbItemType->currentIndex() + 1;
    // ComboCode reads the code stored with the item, so code 18 and the others keep their own
    // numbers whatever their position.
    p.ItemSign = ComboCode(cbItemSign);
    p.ItemTypeApplyType = cbItemTypeApplyType->currentIndex();
    p.ItemSignApplyType = cbItemSignApplyType->currentIndex();
    return p;
}

// n is the receipt number within the shift, so cycled values restart with every shift.
int TfmTestMultiReceipt::Choose(int applyType, int exact, int n, int randomFrom, int randomTo)
{
    switch (applyType) {
    // QRandomGenerator::bounded excludes its upper bound, hence the +1. For example, (1, 3) yields
    // 1, 2 or 3.
    case Random: return FRandom.bounded(randomFrom, randomTo + 1);
    // The exact value doubles as the cycle's limit. A cycled tax of 3 gives 1, 2, 3, 1, ... over
    // receipts 1, 2, 3, 4.
    case Cycle: return GetCycleValue(n, exact);
    default: return exact;
    }
}

// The run does not end here; it ends at the next CheckStop, which is reached per shift, per
// receipt item and at the start of PrintDay.
void TfmTestMultiReceipt::Stop() { FStopFlag = true; }

void TfmTestMultiReceipt::CheckStop() const
{
    if (FStopFlag)
        throw EAbort();
}

// unlockOn stays empty if the bracket throws, so the guard then only disables the stop button.
void TfmTestMultiReceipt::Start()
{
    // The port is let go after the buttons are back, on the object the run locked.
    TDriverRef unlockOn;
    const auto end = qScopeGuard([this, &unlockOn] {
        btnStop->setEnabled(false);
        if (unlockOn)
            unlockOn->UnlockPort();
    });
    // The bracket is built after the guard, so it is destroyed first.
    const TPageBracket bracket(*this);
    unlockOn = bracket.driverRef();
    TDriver& driver = *unlockOn;
    btnStop->setEnabled(true);
    // The counters restart and the start time feeds both the elapsed-time display and the seed.
    FState = TReceiptTestState {0, 0, Now()};
    // The generator is seeded from the start time, so each run draws a different sequence.
    FRandom.seed(quint32(FState.StartTime.toMSecsSinceEpoch()));
    FParams = ReadParams();
    // The result is -1 for unlimited shifts, which never meets the break below. It is the chosen
    // count when shifts are closed, and 1 otherwise, because without closing there is only one
    // shift to fill.
    const int days = FParams.CloseDay && FParams.UnlimitedDayCount ? -1 : FParams.CloseDay ? FParams.DayCount : 1;

    Check(driver.LockPort());
    Check(driver.GetECRStatus());
    // A receipt left open from before is cancelled so that the first OpenCheck starts clean.
    if (driver.ECRMode() == RegisterMode::OpenDocument)
        Check(driver.SysAdminCancelCheck());
    Check(driver.WaitForPrinting());
    // The document number is taken once here; QueryDocument refreshes it after every close.
    if (chkGetExchangeStatus->isChecked()) {
        Check(driver.FNGetStatus());
        FCurrentDocumentNumber = driver.DocumentNumber();
    }
    // The flag is cleared only after the setup calls, so a stop pressed before this point is
    // forgotten.
    FStopFlag = false;
    // The loop ends only on the day limit, or on the EAbort or other exception from the calls,
    // which unwinds to the scope guard.
    for (;;) {
        CheckStop();
        if (days >= 0 && FState.DayCount >= days)
            break;
        PrintDay(driver);
        ++FState.DayCount;
        UpdatePage();
    }
}

void TfmTestMultiReceipt::PrintDay(TDriver& driver)
{
    CheckStop();
    // A random receipt count is 1..100 per shift and is drawn anew for each shift.
    const int receipts = FParams.RandomReceiptCount ? FRandom.bounded(1, 101) : FParams.ReceiptCount;
    for (int n = 1; n <= receipts; ++n) {
        // A random receipt type is an income, an income return or an expense (never 4).
        const int type = Choose(FParams.ReceiptTypeApplyType, FParams.ReceiptType, n, 1, 3);
        PrintReceipt(driver, n, type);
        ++FState.RecCount;
        UpdatePage();
    }
    // The report with cleaning is printed only when closing shifts. Without it, Start stops after
    // this one shift.
    if (FParams.CloseDay) {
        Check(CallRepeating(driver, &TDriver::PrintReportWithCleaning));
    }
    Check(driver.WaitForPrinting());
}

// n is the receipt's number in the shift and drives every cycled value. type is already resolved
// to 1..4.
void TfmTestMultiReceipt::PrintReceipt(TDriver& driver, int n, int type)
{
    // The opening call takes the legacy type code, while each operation later gets the 1..4 type
    // itself through setCheckType.
    driver.setCheckType(CheckTypeToOldType(type));
    Check(driver.OpenCheck());
    const int items = FParams.RandomOperationCount ? FRandom.bounded(1, 21) : FParams.OperationCount;
    for (int k = 1; k <= items; ++k) {
        CheckStop();
        PrintReceiptItem(driver, k, n, type);
    }
    driver.setStringForPrinting(QStringLiteral("%1 #%2 ").arg(GetRes("Чек")).arg(n));
    Check(CallRepeating(driver, &TDriver::CheckSubTotal));
    // The payment amount is the subtotal the register returned in Summ1 after CheckSubTotal, so
    // the receipt is paid exactly.
    SetPaymentType(driver, driver.Summ1(), n);
    driver.setTax1(0);
    driver.setTax2(0);
    driver.setTax3(0);
    driver.setTax4(0);
    driver.setRoundingSumm(0);
    // Every tax value, the discount and the rounding are zeroed so nothing left over from earlier
    // calls reaches FNCloseCheckEx.
    for (auto set : {&TDriver::setTaxValue1, &TDriver::setTaxValue2, &TDriver::setTaxValue3, &TDriver::setTaxValue4,
             &TDriver::setTaxValue5, &TDriver::setTaxValue6, &TDriver::setTaxValue7, &TDriver::setTaxValue8,
             &TDriver::setTaxValue9, &TDriver::setTaxValue10})
        (driver.*set)(Currency());
    driver.setDiscountOnCheck(0);
    switch (FParams.SNOApplyType) {
    // A random tax system is any of the six the list offers.
    case Random: driver.setTaxType(SetSNO(FRandom.bounded(1, 7))); break;
    // The cycle limit is the selected position plus one. Selecting УСН доход cycles between
    // systems 1 and 2.
    case Cycle: driver.setTaxType(SetSNO(GetCycleValue(n, cbSNO->currentIndex() + 1))); break;
    default: driver.setTaxType(FParams.SNO); break;
    }
    // The close goes through CallRepeating with the receipt-close retry policy rather than the
    // default one.
    Check(CallRepeating(driver, &TDriver::FNCloseCheckEx, RetryPolicies::ReceiptClose));
    if (chkGetExchangeStatus->isChecked())
        QueryDocument(driver);
    Check(driver.WaitForPrinting());
}

// The receipt just closed, found by its number, and the exchange status. The number is the
// fiscal storage's last document, asked after every close: counting cannot know which closes
// also made other documents (the first receipt of a shift opens the shift as well).
void TfmTestMultiReceipt::QueryDocument(TDriver& driver)
{
    Check(driver.FNGetStatus());
    FCurrentDocumentNumber = driver.DocumentNumber();
    driver.setDocumentNumber(FCurrentDocumentNumber);
    Check(driver.FNFindDocument());
    Check(driver.FNGetInfoExchangeStatus());
}

// k is the operation's number in the receipt and only numbers the position name. Cycled values
// follow the receipt number n, so all operations in one receipt share them.
void TfmTestMultiReceipt::PrintReceiptItem(TDriver& driver, int k, int n, int type)
{
    // generateDouble is in [0, 1), so a random price lies in [1, 1001) and a random quantity in
    // [1, 11).
    driver.setPrice(FParams.RandomPrice ? Currency::fromDouble(FRandom.generateDouble() * 1000 + 1) : FParams.Price);
    driver.setQuantity(FParams.RandomQuantity ? FRandom.generateDouble() * 10 + 1 : FParams.Quantity);
    driver.setDepartment(Choose(FParams.DepartmentApplyType, FParams.Department, n, 0, 15));
    driver.setTax1(Choose(FParams.TaxApplyType, FParams.Tax, n, 1, 6));
    driver.setPaymentTypeSign(Choose(FParams.ItemTypeApplyType, FParams.ItemType, n, 1, 7));
    switch (FParams.ItemSignApplyType) {
    // A random item sign is any entry of the list, read by its stored code rather than by its
    // position.
    case Random: driver.setPaymentItemSign(cbItemSign->itemData(FRandom.bounded(cbItemSign->count())).toInt()); break;
    case Cycle:
        // The cycle runs over the first selected-position-plus-one entries. With the third entry
        // selected, receipts take the codes of entries 0, 1, 2, 0, ...
        driver.setPaymentItemSign(cbItemSign->itemData(GetCycleValue(n, cbItemSign->currentIndex() + 1) - 1).toInt());
        break;
    default: driver.setPaymentItemSign(FParams.ItemSign); break;
    }
    driver.setTax2(0);
    driver.setTax3(0);
    driver.setTax4(0);
    driver.setSumm1(Currency());
    driver.setSumm2(Currency());
    driver.setBarCode(QString::number(FRandom.bounded(1234567890)));
    // Summ1 and the tax values are zeroed above and marked disabled for each operation.
    driver.setSumm1Enabled(false);
    driver.setTaxValueEnabled(false);
    driver.setCheckType(type);
    // With the number added, the third operation on a position named Товар prints as 3 Товар.
    // Truncating to 128 characters matches the edit's own limit.
    const QString name
        = FParams.PositionAddNumber ? QStringLiteral("%1 %2").arg(k).arg(FParams.PositionName) : FParams.PositionName;
    driver.setStringForPrinting(name.left(128));
    Check(CallRepeating(driver, &TDriver::FNOperation));
    ProcessPageMessages();
}

// All twenty sums are cleared first, so exactly one payment type carries the amount and amounts
// from the previous receipt are gone.
void TfmTestMultiReceipt::SetPaymentType(TDriver& driver, Currency amount, int n)
{
    static constexpr void (TDriver::*sums[])(const Currency&)
        = {&TDriver::setSumm1, &TDriver::setSumm2, &TDriver::setSumm3, &TDriver::setSumm4, &TDriver::setSumm5,
            &TDriver::setSumm6, &TDriver::setSumm7, &TDriver::setSumm8, &TDriver::setSumm9, &TDriver::setSumm10,
            &TDriver::setSumm11, &TDriver::setSumm12, &TDriver::setSumm13, &TDriver::setSumm14, &TDriver::setSumm15,
            &TDriver::setSumm16, &TDriver::setSumm17, &TDriver::setSumm18, &TDriver::setSumm19, &TDriver::setSumm20};
    for (auto set : sums)
        (driver.*set)(Currency());
    int p = 0;
    switch (FParams.PaymentApplyType) {
    // The random range 1..16 matches the sixteen payment types the list offers.
    case Random: p = FRandom.bounded(1, 17); break;
    case Cycle: p = GetCycleValue(n, FParams.PaymentType); break;
    // Exact reads the list's current position rather than FParams.
    default: p = cbPaymentType->currentIndex() + 1; break;
    }
    // A cycled limit under 1 would come back as itself from GetCycleValue, and this range check
    // skips any such value.
    if (p >= 1 && p <= 20) {
        const auto set = sums[p - 1];
        (driver.*set)(amount);
    }
}
