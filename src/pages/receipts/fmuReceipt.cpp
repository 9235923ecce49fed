/*
 * Drives the register's older receipt commands from one form of item, closing and excise fields.
 * Each button opens a TPageBracket, copies the fields its command needs into driver properties and
 * calls one driver method. The shared setters SetParams, SetTaxes, SetClosingSums and
 * SetCloseParams decide which fields each command sends. Results go back into the read-only
 * subtotal, change and KPK fields, which are cleared when the call returns nonzero. UpdatePage
 * relabels the storno and cancel buttons from a model parameter. Sums 5–16 come from the global
 * fmExPayments2 dialog.
 */
#include "fmuReceipt.h"

#include "common/numbers/IntText.h"
#include "common/numbers/Money.h"
#include "common/numbers/NumberTexts.h"
#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "common/widgets/WideListCombo.h"
#include "driver/Driver.h"
#include "pages/receipts/fmuExpayments2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

using namespace Layouting;

namespace {

// Maximum length of each amount field: price, sums, and absolute discount and charge.
constexpr int AmountLength = 16;
constexpr int TextLength = 4096;

// Each caption is paired with its receipt type code: 0 sale, 1 buy, 2 sale return, 3 buy return.
std::vector<TComboItem> CheckTypes()
{
    return {
        {GetRes("Продажа"), 0}, {GetRes("Покупка"), 1}, {GetRes("Возврат продажи"), 2}, {GetRes("Возврат покупки"), 3}};
}

// The four receipt types followed by their storno items with codes 16–19, so the codes jump from 3
// to 16; "Сторно продажи" carries 16.
std::vector<TComboItem> OperationTypes()
{
    std::vector<TComboItem> items = CheckTypes();
    items.insert(items.end(),
        {{GetRes("Сторно продажи"), 16}, {GetRes("Сторно покупки"), 17}, {GetRes("Сторно возврата продажи"), 18},
            {GetRes("Сторно возврата покупки"), 19}});
    return items;
}

} // namespace

TfmReceipt::TfmReceipt(QWidget* parent) : TPage(parent)
{
    setWindowTitle(GetRes("Регистрация (устаревш.)"));

    // Makes an amount edit limited to AmountLength characters, starting at "0" unless another text
    // is given.
    auto amount = [this](const char* name, const char* text = "0") {
        return NewEdit(this, name, QString::fromUtf8(text), AmountLength);
    };
    edtPrice = amount("edtPrice", "100");
    seDepartment = NewSpin(this, "seDepartment", 0, 255, 1);
    cbCheckType = NewWideListCombo(this, "cbCheckType", CheckTypes());
    static const char* const taxNames[] = {"cbTax1", "cbTax2", "cbTax3", "cbTax4"};
    // Index 0 is "нет" and index k is group k, so the combo's current index is the group number
    // SetTaxes sends; "2 группа" is index 2.
    const QStringList taxItems {GetRes("нет"), GetRes("1 группа"), GetRes("2 группа"), GetRes("3 группа"),
        GetRes("4 группа"), GetRes("5 группа"), GetRes("6 группа")};
    for (size_t i = 0; i < cbTaxes.size(); ++i)
        cbTaxes[i] = NewCombo(this, taxNames[i], taxItems);
    edtQuantity = NewEdit(this, "edtQuantity", QStringLiteral("1"), 25);
    edtStringForPrint = NewEdit(this, "edtStringForPrint", GetRes("Строка для печати"), TextLength);
    edtName = NewEdit(this, "edtName", GetRes("Булка"), TextLength);
    cbNumber = NewCombo(this, "cbNumber", QStringList {GetRes("без номера"), GetRes("№ ТРК"), GetRes("№ счета")});
    seNumber = NewSpin(this, "seNumber", 0, 9999, 1);
    // Re-enables or disables the number spin whenever the numbering choice changes.
    Bind(cbNumber, &QComboBox::currentIndexChanged, this, [this] { UpdateNumber(); });
    edtBarcode = NewEdit(this, "edtBarcode", QStringLiteral("0"));
    cbOperationType = NewWideListCombo(this, "cbOperationType", OperationTypes());
    seExciseCode = NewSpin(this, "seExciseCode", 0, 255, 1);
    edtWareCode = NewEdit(this, "edtWareCode", QStringLiteral("1"));
    cbUseWareCode = NewCheckBox(this, "cbUseWareCode", GetRes("Исп. код товара"));
    static const char* const summNames[] = {"edtSumm1", "edtSumm2", "edtSumm3", "edtSumm4"};
    for (size_t i = 0; i < edtSumms.size(); ++i)
        edtSumms[i] = amount(summNames[i]);
    edtDiscountOnCheck = NewEdit(this, "edtDiscountOnCheck", QStringLiteral("0"));
    edtCheckSubTotal = NewOutputEdit(this, "edtCheckSubTotal");
    edtChange = NewOutputEdit(this, "edtChange");
    edtKPKStr = NewOutputEdit(this, "edtKPKStr");
    edtDiscountValue = amount("edtDiscountValue");
    edtChargeValue = amount("edtChargeValue");

    // Every item button calls Item with its own driver method, so all item kinds share SetParams.
    auto item = [&](const char* name, const char* caption, int (TDriver::*method)()) {
        return Button(name, caption, [this, method] { Item(method); });
    };
    QPushButton* btnSale = item("btnSale", "Продажа", &TDriver::Sale);
    QPushButton* btnBuy = item("btnBuy", "Покупка", &TDriver::Buy);
    QPushButton* btnReturnSale = item("btnReturnSale", "Возврат продажи", &TDriver::ReturnSale);
    QPushButton* btnReturnBuy = item("btnReturnBuy", "Возврат покупки", &TDriver::ReturnBuy);
    btnStorno = item("btnStorno", "Сторно", &TDriver::Storno);
    QPushButton* btnCharge = item("btnCharge", "Надбавка", &TDriver::Charge);
    btnStornoCharge = item("btnStornoCharge", "Сторно надбавки", &TDriver::StornoCharge);
    QPushButton* btnDiscount = item("btnDiscount", "Скидка", &TDriver::Discount);
    btnStornoDiscount = item("btnStornoDiscount", "Сторно скидки", &TDriver::StornoDiscount);
    QPushButton* btnSaleEx = item("btnSaleEx", "Продажа (Точно)", &TDriver::SaleEx);
    QPushButton* btnCheckSubTotal = Button("btnCheckSubTotal", "Подытог чека", [this] { CheckSubTotal(); });
    QPushButton* btnCashInCome = Button("btnCashInCome", "Внесение", [this] { CashMove(&TDriver::CashIncome); });
    QPushButton* btnCashOutCome = Button("btnCashOutCome", "Выплата", [this] { CashMove(&TDriver::CashOutcome); });
    QPushButton* btnOpenCheck = Button("btnOpenCheck", "Открыть чек", [this] { OpenCheck(); });
    QPushButton* btnCloseCheck = Button("btnCloseCheck", "Закрыть чек", [this] { CloseCheck(); });
    QPushButton* btnCloseCheckKPK = Button("btnCloseCheckKPK", "Закр. чека c КПК", [this] { CloseCheckKPK(); });
    QPushButton* btnCloseCheckEx = Button("btnCloseCheckEx", "Закрыть чек расш.", [this] { CloseCheckEx(); });
    QPushButton* btnCloseCheckBel = Button("btnCloseCheckBel", "Закрыть чек Бел.", [this] { CloseCheckBel(); });
    QPushButton* btnRepeatDocument
        = Button("btnRepeatDocument", "Печать копии чека", [this] { Call(&TDriver::RepeatDocument); });
    btnCancelCheck = Button("btnCancelCheck", "Аннулировать", [this] { Cancel(&TDriver::CancelCheck); });
    QPushButton* btnSysAdminCancelCheck
        = Button("btnSysAdminCancelCheck", "Адм. отмена чека", [this] { Cancel(&TDriver::SysAdminCancelCheck); });
    QPushButton* btnBeep = Button("btnBeep", "Гудок", [this] { Call(&TDriver::Beep); });
    QPushButton* btnExciseOperation
        = Button("btnExciseOperation", "Подакцизн. операция", [this] { ExciseOperation(); });
    QPushButton* btnContinuePrint
        = Button("btnContinuePrint", "Продолжить печать", [this] { Call(&TDriver::ContinuePrint); });
    // Opens the additional payments dialog modally only when one exists; its sums are read later
    // by CloseCheckEx.
    QPushButton* btnSummEx = Button("btnSummEx", "Сумма5 – Сумма16...", [] {
        if (fmExPayments2)
            fmExPayments2->ShowModal();
    });

    Column {
        Row {
            Group(GetRes("Позиция"),
                Form {
                    {GetRes("Цена:"), edtPrice},
                    {GetRes("Кол-во:"), edtQuantity},
                    {GetRes("Отдел:"), seDepartment},
                    {GetRes("Название:"), edtName},
                    {GetRes("Строка:"), edtStringForPrint},
                    {GetRes("Тип:"), cbCheckType},
                    {GetRes("Налог1:"), cbTaxes[0]},
                    {GetRes("Налог2:"), cbTaxes[1]},
                    {GetRes("Налог3:"), cbTaxes[2]},
                    {GetRes("Налог4:"), cbTaxes[3]},
                    {GetRes("Исп. номер:"), cbNumber},
                    {GetRes("Номер:"), seNumber},
                    {GetRes("Код товара:"), edtWareCode},
                    {cbUseWareCode},
                }),
            Column {
                Group(GetRes("Закрытие чека"),
                    Form {
                        {GetRes("Сумма1:"), edtSumms[0]},
                        {GetRes("Сумма2:"), edtSumms[1]},
                        {GetRes("Сумма3:"), edtSumms[2]},
                        {GetRes("Сумма4:"), edtSumms[3]},
                        {GetRes("Скидка на чек,%"), edtDiscountOnCheck},
                        {GetRes("Подытог:"), edtCheckSubTotal},
                        {GetRes("Сдача"), edtChange},
                        {GetRes("КПК:"), edtKPKStr},
                        {GetRes("Абс. скидка (Бел.):"), edtDiscountValue},
                        {GetRes("Абс. надбавка (Бел.):"), edtChargeValue},
                    }),
                Group(GetRes("Подакцизная операция"),
                    Form {
                        {GetRes("Штрихкод:"), edtBarcode},
                        {GetRes("Операция:"), cbOperationType},
                        {GetRes("Акциз:"), seExciseCode},
                    }),
            },
        },
        Grid {
            {btnSale, btnBuy, btnReturnSale, btnReturnBuy, btnSaleEx},
            {btnStorno, btnDiscount, btnStornoDiscount, btnCharge, btnStornoCharge},
            {btnOpenCheck, btnCheckSubTotal, btnCloseCheck, btnCloseCheckKPK, btnCloseCheckEx},
            {btnCloseCheckBel, btnSummEx, btnCancelCheck, btnSysAdminCancelCheck, btnRepeatDocument},
            {btnCashInCome, btnCashOutCome, btnExciseOperation, btnContinuePrint, btnBeep},
        },
        st,
    }
        .attachTo(this);
    // Run once so the spin's state matches the initial choice, index 0, before any change signal
    // arrives.
    UpdateNumber();
}

void TfmReceipt::UpdateNumber()
{
    // Index 0 is "без номера"; the two numbered choices enable the spin.
    const bool used = cbNumber->currentIndex() > 0;
    seNumber->setEnabled(used);
}

void TfmReceipt::UpdatePage()
{
    // Without a driver, or for model index 0, the captions stay as they were built.
    if (!DriverExists())
        return;
    const TDriverRef driver = Driver();
    // The lock is held from setting the parameter number until its value is read.
    const TFendrixLock lock(*driver);
    if (driver->ModelIndex() == 0)
        return;
    driver->setModelParamNumber(ModelParam::StornoCaptions);
    // Any nonzero result leaves the captions unchanged.
    if (driver->ReadModelParamValue() != 0)
        return;
    // The value is read as text and converted to a number. Only a match with CorrectionCaptions
    // switches to the correction captions; any other value sets the storno ones.
    const bool correction = driver->ModelParamValue().toString().toInt() == ModelParam::CorrectionCaptions;
    btnStorno->setText(correction ? GetRes("Коррекция") : GetRes("Сторно"));
    btnStornoCharge->setText(correction ? GetRes("Коррекция надбавки") : GetRes("Сторно надбавки"));
    btnStornoDiscount->setText(correction ? GetRes("Коррекция скидки") : GetRes("Сторно скидки"));
    btnCancelCheck->setText(correction ? GetRes("Отменить чек") : GetRes("Аннулировать"));
}

void TfmReceipt::SetTaxes(TDriver& driver)
{
    driver.setTax1(cbTaxes[0]->currentIndex());
    driver.setTax2(cbTaxes[1]->currentIndex());
    driver.setTax3(cbTaxes[2]->currentIndex());
    driver.setTax4(cbTaxes[3]->currentIndex());
}

void TfmReceipt::SetParams(TDriver& driver)
{
    // The quantity text is checked first, before any property is set.
    CheckIntStr(edtQuantity->text(), GetRes("Количество"));
    driver.setSumm1(GetSumm(edtSumms[0]->text(), QStringLiteral("Summ1")));
    driver.setPrice(GetSumm(edtPrice->text(), QStringLiteral("Price")));
    driver.setQuantity(StrToFloat(edtQuantity->text()));
    driver.setDepartment(seDepartment->value());
    SetTaxes(driver);
    driver.setUseWareCode(cbUseWareCode->isChecked());
    driver.setWareCode(StrToInt(edtWareCode->text()));
    // Connect comes after the numeric properties and before StringForPrinting. The item's text is
    // the name field, not the print-string field.
    driver.Connect();
    driver.setStringForPrinting(edtName->text());
}

void TfmReceipt::CheckCloseFields()
{
    // Each sum is checked under its own label, "Сумма 1" to "Сумма 4", then the check discount.
    for (size_t i = 0; i < edtSumms.size(); ++i)
        CheckIntStr(edtSumms[i]->text(), GetRes("Сумма %1").arg(i + 1));
    CheckIntStr(edtDiscountOnCheck->text(), GetRes("Скидка на чек"));
}

void TfmReceipt::SetClosingSums(TDriver& driver)
{
    driver.setSumm1(GetSumm(edtSumms[0]->text(), QStringLiteral("Summ1")));
    driver.setSumm2(GetSumm(edtSumms[1]->text(), QStringLiteral("Summ2")));
    driver.setSumm3(GetSumm(edtSumms[2]->text(), QStringLiteral("Summ3")));
    driver.setSumm4(GetSumm(edtSumms[3]->text(), QStringLiteral("Summ4")));
}

void TfmReceipt::SetCloseParams(TDriver& driver)
{
    // Only the discount is checked here. A bad sum stops inside SetClosingSums, at the first field
    // that is not an amount.
    CheckIntStr(edtDiscountOnCheck->text(), GetRes("Скидка на чек"));
    SetClosingSums(driver);
    SetTaxes(driver);
    // The discount is the percentage from "Скидка на чек,%", converted with StrToFloat.
    driver.setDiscountOnCheck(StrToFloat(edtDiscountOnCheck->text()));
    // For a closing, StringForPrinting is the print-string field, not the item name.
    driver.setStringForPrinting(edtStringForPrint->text());
}

void TfmReceipt::Item(int (TDriver::*method)())
{
    const TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // The properties are set first, then the button's item method is called: Sale, Buy, Storno,
    // Discount and the others.
    SetParams(driver);
    (driver.*method)();
}

void TfmReceipt::Call(int (TDriver::*method)())
{
    const TPageBracket bracket(*this);
    (bracket.driver().*method)();
}

void TfmReceipt::CheckSubTotal()
{
    const TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // A nonzero result clears the field so no earlier subtotal stays shown. On 0 the subtotal is
    // read back from Summ1 and formatted by the driver.
    if (driver.CheckSubTotal() != 0)
        edtCheckSubTotal->clear();
    else
        edtCheckSubTotal->setText(driver.AmountToStr(driver.Summ1()));
}

void TfmReceipt::CashMove(int (TDriver::*method)())
{
    const TPageBracket bracket(*this);
    // Cash in and out use sum 1 alone: it is checked, then sent as Summ1 before CashIncome or
    // CashOutcome.
    CheckIntStr(edtSumms[0]->text(), GetRes("Сумма 1"));
    TDriver& driver = bracket.driver();
    driver.setSumm1(GetSumm(edtSumms[0]->text(), QStringLiteral("Summ1")));
    (driver.*method)();
}

void TfmReceipt::OpenCheck()
{
    const TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    driver.setCheckType(ComboCode(cbCheckType));
    driver.OpenCheck();
}

void TfmReceipt::ShowChange(TDriver& driver, int result)
{
    // The change is read from the driver only when the closing returned 0; otherwise the field is
    // cleared.
    if (result != 0)
        edtChange->clear();
    else
        edtChange->setText(driver.AmountToStr(driver.Change()));
}

void TfmReceipt::CloseCheck()
{
    const TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    SetCloseParams(driver);
    ShowChange(driver, driver.CloseCheck());
}

void TfmReceipt::CloseCheckKPK()
{
    const TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    SetCloseParams(driver);
    // The result is kept because both the change field and the KPK field depend on it.
    const int result = driver.CloseCheckWithKPK();
    ShowChange(driver, result);
    if (result != 0)
        edtKPKStr->clear();
    else
        edtKPKStr->setText(driver.KPKStr());
}

void TfmReceipt::CloseCheckEx()
{
    const TPageBracket bracket(*this);
    // When the dialog exists, its sums 5–16 overwrite the page's copy; otherwise FSumm keeps its
    // earlier values, zeros at first. Entries 0–4 of FSumm stay unused.
    if (fmExPayments2)
        for (int n = 5; n <= 16; ++n)
            FSumm[size_t(n)] = fmExPayments2->Summ[size_t(n)];
    // Sums 1–4 and the discount are checked after the copy and before any property is set.
    CheckCloseFields();
    TDriver& driver = bracket.driver();
    SetClosingSums(driver);
    driver.setSumm5(FSumm[5]);
    driver.setSumm6(FSumm[6]);
    driver.setSumm7(FSumm[7]);
    driver.setSumm8(FSumm[8]);
    driver.setSumm9(FSumm[9]);
    driver.setSumm10(FSumm[10]);
    driver.setSumm11(FSumm[11]);
    driver.setSumm12(FSumm[12]);
    driver.setSumm13(FSumm[13]);
    driver.setSumm14(FSumm[14]);
    driver.setSumm15(FSumm[15]);
    driver.setSumm16(FSumm[16]);
    // This tail matches SetCloseParams: taxes, the discount percentage and the print string, then
    // the extended closing.
    SetTaxes(driver);
    driver.setDiscountOnCheck(StrToFloat(edtDiscountOnCheck->text()));
    driver.setStringForPrinting(edtStringForPrint->text());
    ShowChange(driver, driver.CloseCheckEx());
}

void TfmReceipt::CloseCheckBel()
{
    const TPageBracket bracket(*this);
    CheckCloseFields();
    TDriver& driver = bracket.driver();
    SetClosingSums(driver);
    // Besides the percentage, this closing sends absolute discount and charge amounts, but it sets
    // no taxes and no print string.
    driver.setDiscountValue(GetSumm(edtDiscountValue->text(), QStringLiteral("DiscountValue")));
    driver.setChargeValue(GetSumm(edtChargeValue->text(), QStringLiteral("ChargeValue")));
    driver.setDiscountOnCheck(StrToFloat(edtDiscountOnCheck->text()));
    ShowChange(driver, driver.CloseCheckBel());
}

void TfmReceipt::Cancel(int (TDriver::*method)())
{
    const TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    (driver.*method)();
    // Runs after the cancel whatever it returned, putting OperationBlockFirstString back to 0.
    driver.setOperationBlockFirstString(0);
}

void TfmReceipt::ExciseOperation()
{
    const TPageBracket bracket(*this);
    // Only the price is checked, before the operation's properties are set.
    CheckIntStr(edtPrice->text(), GetRes("Цена"));
    TDriver& driver = bracket.driver();
    // The operation type is the chosen item's code: 0–3 for the receipt types, 16–19 for their
    // storno.
    driver.setOperationType(ComboCode(cbOperationType));
    driver.setExciseCode(seExciseCode->value());
    driver.setDepartment(seDepartment->value());
    driver.setPrice(GetSumm(edtPrice->text(), QStringLiteral("Price")));
    SetTaxes(driver);
    driver.setStringForPrinting(edtStringForPrint->text());
    driver.setBarCode(edtBarcode->text());
    driver.ExcisableOperation();
}
