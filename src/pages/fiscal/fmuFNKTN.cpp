/*
 * Builds a page that sends one goods code to the register. The user picks a marking type from a
 * fixed table, types the code in a memo and chooses whether it is read as ASCII or as hexadecimal.
 * The same table fills the combo and gives the hint label its text, so the label follows whichever
 * code the combo holds. On sending, a DataMatrix code goes to the driver as a serial number plus
 * GTIN, and every other type goes as a plain or hex barcode, before FNSendItemCodeData is called.
 */
#include "fmuFNKTN.h"

#include "BarcodeMemo.h"
#include "common/numbers/Hex.h"
#include "common/text/CodePage.h"
#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <array>

namespace {

// Only this marking type enables the GTIN field and is sent as serial number plus GTIN instead of
// as a barcode.
constexpr int TypeDataMatrix = 17485;

struct TMarkingTypeItem {
    int code;
    const char* text;
    const char* hint;
};

// Each entry gives the number stored with the combo item, its item text and the hint shown above
// the memo; the numbers are distinct, so MarkingTypeChange matches at most one hint.
const std::array<TMarkingTypeItem, 8> MarkingTypes = {{
    {0, "Нераспознанный код (0)", "Массив информации шк товара. Длина до 30 байт"},
    {17672, "Код EAN-8, UPC-E (17672)", "Код товара в кодировке EAN-8 в формате ASCII. 8 цифр"},
    {17677, "Код EAN-13, UPC-A (17677)", "Код товара в кодировке EAN-13 в формате ASCII. 13 цифр"},
    {18702, "Код ITF-14 (18702)", "Код товара в кодировке ITF-14 в формате ASCII. 14 цифр"},
    {TypeDataMatrix, "Код GS1 Data Matrix (17485)", "Серийный номер (и GTIN)"},
    {21062, "Код мехового изделия (21062)", "Код мехового изделия. 20 символов (СС-ЦЦЦЦЦЦ-СССССССССС)"},
    {50452, "Код EGAIS 2.0 PDF14 (50452)", "Код EGAIS 2.0 в кодировке ASCII. 23 символа (с 9 по 31 из 68)"},
    {50462, "Код EGAIS 3.0 Data Matrix (50462)", "Код EGAIS 3.0 в кодировке ASCII. Первые 14 символов из 150"},
}};

// Items keep the table order, so the entry with code 0 comes first; the text goes through GetRes
// and the code becomes the item's data.
std::vector<TComboItem> MarkingTypeItems()
{
    std::vector<TComboItem> items;
    for (const auto& t : MarkingTypes)
        items.push_back({GetRes(t.text), t.code});
    return items;
}

} // namespace

TfmFNKTN::TfmFNKTN(QWidget* parent)
    : TPage(parent), cbMarkingType(NewCombo(this, "cbMarkingType", MarkingTypeItems())),
      edtGTIN(NewEdit(this, "edtGTIN")), memBarcode(NewMemo(this, "memBarcode")),
      lblDataInfo(NewLabel(this, "lblDataInfo", QStringLiteral("Serial:"))),
      rbASCII(NewRadio(this, "rbASCII", QStringLiteral("Интерпретировать как ASCII"), true)),
      rbHEX(NewRadio(this, "rbHEX", QStringLiteral("Интерпретировать как HEX")))
{
    setWindowTitle(QStringLiteral("КТ"));
    QPushButton* btnSend
        = NewButton(this, "btnFNSendItemCodeData", QStringLiteral("Передать КТ"), [this] { SendItemCodeData(); });
    using namespace Layouting;
    Column {
        Form {
            {"Тип маркировки:", cbMarkingType},
            {"GTIN:", edtGTIN},
        },
        Group(QStringLiteral("Код товара"),
            Column {
                lblDataInfo,
                memBarcode,
                Row {rbASCII, rbHEX, st},
            }),
        Row {st, btnSend},
    }
        .attachTo(this);
    Bind(cbMarkingType, &QComboBox::activated, this, [this] { MarkingTypeChange(); });
    // Run once here so the GTIN field and hint already match the first item before the page is
    // shown.
    MarkingTypeChange();
}

void TfmFNKTN::showEvent(QShowEvent* event)
{
    TPage::showEvent(event);
    // Repeated on each show so the GTIN field and hint follow the combo's current code.
    MarkingTypeChange();
}

void TfmFNKTN::MarkingTypeChange()
{
    const int code = ComboCode(cbMarkingType);
    edtGTIN->setEnabled(code == TypeDataMatrix);
    // If no entry matches the code, the label keeps whatever text it had before.
    for (const auto& t : MarkingTypes)
        if (t.code == code)
            lblDataInfo->setText(GetRes(t.hint));
}

void TfmFNKTN::SendItemCodeData()
{
    const TPageBracket bracket(*this);
    const QString data = BarcodeText(memBarcode->toPlainText(), false);
    const bool hex = rbHEX->isChecked();
    TDriver& driver = bracket.driver();
    driver.setMarkingType(ComboCode(cbMarkingType));
    if (driver.MarkingType() == TypeDataMatrix) {
        // In HEX mode the hex text is turned into bytes and those bytes are read as Windows-1251
        // text, so the serial number always reaches the driver as text; the GTIN is taken from its
        // field unchanged.
        driver.setSerialNumber(hex ? Win1251ToString(HexToStr(data)) : data);
        driver.setGTIN(edtGTIN->text());
    } else if (hex) {
        driver.setBarcodeHex(data);
    } else {
        driver.setBarCode(data);
    }
    driver.FNSendItemCodeData();
}
