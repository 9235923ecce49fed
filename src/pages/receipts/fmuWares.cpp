/*
 * Connects the goods page's fields to the driver. Each button handler takes the driver from a page
 * bracket, sets the goods code from its edit and calls one goods-base method. Reading copies the
 * department, price, text and four tax groups back into the fields only when the driver returns 0.
 * Updating sends every field, with the price parsed by StrToCurr and each tax as its combo index.
 * The register listing fills the memo with a heading and eight caption and value lines.
 */
#include "fmuWares.h"

#include "common/errors/Errors.h"
#include "common/numbers/IntText.h"
#include "common/text/Texts.h"
#include "common/text/ValueTexts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"
#include "shell/ReportMemo.h"

#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>

using namespace Layouting;

namespace {

// The tax combos' items: the item index is the tax group number written to and read from the
// driver, so index 0 ("нет") is no group, and the order must stay as it is.
const QStringList TaxItems = {QStringLiteral("нет"), QStringLiteral("1 группа"), QStringLiteral("2 группа"),
    QStringLiteral("3 группа"), QStringLiteral("4 группа")};

// The text as a money amount in the user's number format; anything else raises the
// conversion error.
Currency StrToCurr(const QString& text)
{
    // Both the locale parse and Currency::tryFromDouble must succeed. Blanks around the text are
    // dropped first, so " 12 " reads as 12.
    bool ok = false;
    const double value = QLocale().toDouble(text.trimmed(), &ok);
    // A failed parse skips the conversion, so amount stays empty and the error is raised before
    // *amount is reached.
    const auto amount = ok ? Currency::tryFromDouble(value) : std::nullopt;
    if (!amount)
        RaiseError(QStringLiteral("\"%1\" не является вещественным числом").arg(text));
    return *amount;
}

// One memo line "caption: value". The caption goes through GetRes, and the amount is printed by
// FixedToStr from its double value.
QString RegisterLine(const char* caption, Currency value)
{
    return QStringLiteral("%1: %2").arg(GetRes(caption), FixedToStr(value.toDouble()));
}

} // namespace

// The four tax combos share one item list, and cbTax[i] stands for the driver's Tax(i+1) in both
// ReadWare and UpdateWare.
TfmWares::TfmWares(QWidget* parent)
    : TPage(parent), edtWareCode(NewEdit(this, "edtWareCode", QStringLiteral("0"))),
      edtPrice(NewEdit(this, "edtPrice", QStringLiteral("0"), 100)),
      edtDepartment(NewEdit(this, "edtDepartment", QStringLiteral("0"))), cbTax {NewCombo(this, "cbTax1", TaxItems),
                                                                              NewCombo(this, "cbTax2", TaxItems),
                                                                              NewCombo(this, "cbTax3", TaxItems),
                                                                              NewCombo(this, "cbTax4", TaxItems)},
      edtStringForPrinting(NewEdit(this, "edtStringForPrinting")), memOut(NewReportMemo(this, "memOut"))
{
    setWindowTitle(GetRes("Товары"));
    // The fields sit in a form on the left and the four action buttons are stacked on the right
    // above a stretch. The output memo runs across the page below them.
    Column {
        Row {
            Form {
                {GetRes("Код товара:"), edtWareCode},
                {GetRes("Цена:"), edtPrice},
                {GetRes("Отдел:"), edtDepartment},
                {GetRes("Налог 1:"), cbTax[0]},
                {GetRes("Налог 2:"), cbTax[1]},
                {GetRes("Налог 3:"), cbTax[2]},
                {GetRes("Налог 4:"), cbTax[3]},
                {GetRes("Текст:"), edtStringForPrinting},
            },
            Column {
                NewButton(this, "btnReadWare", GetRes("Считать товар из базы товаров"), [this] { ReadWare(); }),
                NewButton(this, "btnUpdateWare", GetRes("Обновить товар в базе товаров"), [this] { UpdateWare(); }),
                NewButton(this, "btnDeleteWare", GetRes("Удалить товар"), [this] { DeleteWare(); }),
                NewButton(
                    this, "btnGetWareBaseCashRegs", GetRes("Прочитать регистры"), [this] { GetWareBaseCashRegs(); }),
                st,
            },
        },
        memOut,
    }
        .attachTo(this);
}

void TfmWares::ReadWare()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    driver.setWareCode(StrToInt(edtWareCode->text()));
    // A nonzero result leaves every field as the user typed it; the driver's values are copied in
    // only on 0.
    if (driver.ReadWare() != 0)
        return;
    edtDepartment->setText(QString::number(driver.Department()));
    edtPrice->setText(driver.AmountToStr(driver.Price()));
    edtStringForPrinting->setText(driver.StringForPrinting());
    // The values are gathered in Tax1 to Tax4 order so that taxes[i] goes to cbTax[i].
    const int taxes[] = {driver.Tax1(), driver.Tax2(), driver.Tax3(), driver.Tax4()};
    for (size_t i = 0; i < cbTax.size(); ++i)
        cbTax[i]->setCurrentIndex(taxes[i]);
}

void TfmWares::UpdateWare()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    driver.setWareCode(StrToInt(edtWareCode->text()));
    driver.setDepartment(StrToInt(edtDepartment->text()));
    // StrToCurr raises before UpdateWare is reached when the price is not a number, so no update
    // is sent for a bad price.
    driver.setPrice(StrToCurr(edtPrice->text()));
    driver.setStringForPrinting(edtStringForPrinting->text());
    driver.setTax1(cbTax[0]->currentIndex());
    driver.setTax2(cbTax[1]->currentIndex());
    driver.setTax3(cbTax[2]->currentIndex());
    driver.setTax4(cbTax[3]->currentIndex());
    driver.UpdateWare();
}

void TfmWares::DeleteWare()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // Only the goods code is needed to remove the record.
    driver.setWareCode(StrToInt(edtWareCode->text()));
    driver.RemoveWare();
}

void TfmWares::GetWareBaseCashRegs()
{
    TPageBracket bracket(*this);
    // The memo is cleared before the driver call, so a failed request leaves it empty instead of
    // showing an earlier code's registers.
    memOut->clear();
    TDriver& driver = bracket.driver();
    driver.setWareCode(StrToInt(edtWareCode->text()));
    if (driver.GetWareBaseCashRegs() != 0)
        return;
    // The captions stay untranslated keys here; RegisterLine passes them through GetRes. The first
    // four registers are for the receipt and the last four for the session.
    const std::pair<const char*, Currency> registers[] = {
        {"Регистр продаж по данному товару в чеке", driver.RegSaleRec()},
        {"Регистр покупок по данному товару в чеке", driver.RegBuyRec()},
        {"Регистр возврата продаж по данному товару в чеке", driver.RegSaleReturnRec()},
        {"Регистр возврата покупок по данному товару в чеке", driver.RegBuyReturnRec()},
        {"Регистр продаж по данному товару за смену", driver.RegSaleSession()},
        {"Регистр покупок по данному товару за смену", driver.RegBuySession()},
        {"Регистр возврата продаж по данному товару за смену", driver.RegSaleReturnSession()},
        {"Регистр возврата покупок по данному товару за смену", driver.RegBuyReturnSession()},
    };
    // The heading shows the code as the driver reports it, followed by an empty line. For code 5
    // the memo gets the heading ending in ": 5", a blank line, then the eight register lines.
    QStringList lines
        = {QStringLiteral("%1: %2").arg(GetRes("Запрос денежных регистров по коду товара")).arg(driver.WareCode()),
            QString()};
    for (const auto& [caption, value] : registers)
        lines << RegisterLine(caption, value);
    memOut->setPlainText(lines.join(QLatin1Char('\n')));
}
