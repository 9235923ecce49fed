/*
 * Page that has the printer render barcodes itself. The type combo carries each printer type code
 * from PrinterBarcodes as item data. PrintBarcode sends the chosen code and the edited text, and
 * PrintAllBarcodes prints every row of SampleBarcodes under a dashed rule and a caption. Both
 * first set height, bar width, HRI font and HRI position, and both end with the optional cut and
 * full-width line.
 */
#include "fmuPrintBarcodePrinter.h"

#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"
#include "pages/printing/GraphicsSteps.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

using namespace Layouting;

// The codes are not contiguous (9, 18 and 19 are absent), so a row's position in this list is not
// its code; there are 18 types, with CODE32 (20) last.
const std::vector<TBarcode>& PrinterBarcodes()
{
    static const std::vector<TBarcode> barcodes = {
        {0, "UPC-A"},
        {1, "UPC-E"},
        {2, "EAN13 (JAN)"},
        {3, "EAN8 (JAN)"},
        {4, "CODE39"},
        {5, "ITF"},
        {6, "CODABAR"},
        {7, "CODE93"},
        {8, "CODE128"},
        {10, "PDF417"},
        {11, "GS1 Omnidirectional"},
        {12, "GS1 Truncated"},
        {13, "GS1 Limited"},
        {14, "GS1 Expanded"},
        {15, "GS1 Stacked"},
        {16, "GS1 Stacked Omnidirectional"},
        {17, "GS1 Expanded Stacked"},
        {20, "CODE32"},
    };
    return barcodes;
}

// One row for each type in PrinterBarcodes except CODE32, 17 in all; the data length suits each
// type, e.g. seven digits for EAN8 and thirteen for five of the GS1 DataBar types.
const std::vector<TBarcodeParams>& SampleBarcodes()
{
    static const std::vector<TBarcodeParams> samples = {
        {"UPC-A: ", "123456789012", 0},
        {"UPC-E: ", "123456789012", 1},
        {"EAN13: ", "123456789012", 2},
        {"EAN8: ", "1234567", 3},
        {"CODE39: ", "123456789012", 4},
        {"ITF25: ", "123456789012", 5},
        {"CODABAR: ", "A123456789012D", 6},
        {"CODE93: ", "123456789012", 7},
        {"CODE128: ", "123456789012", 8},
        {"PDF417: ", "123456789012", 10},
        {"GS1 DataBar Omnidirectional: ", "1234567890123", 11},
        {"GS1 DataBar Truncated: ", "1234567890123", 12},
        {"GS1 DataBar Limited: ", "1234567890123", 13},
        {"GS1 DataBar Expanded: ", "123456789012", 14},
        {"GS1 DataBar Stacked: ", "1234567890123", 15},
        {"GS1 DataBar Stacked Omnidirectional: ", "1234567890123", 16},
        {"GS1 DataBar Expanded Stacked: ", "123456789012", 17},
    };
    return samples;
}

namespace {

// Each description, read as Latin-1, is paired with its type code, in PrinterBarcodes' order.
std::vector<TComboItem> BarcodeItems()
{
    std::vector<TComboItem> items;
    for (const TBarcode& barcode : PrinterBarcodes())
        items.push_back({QString::fromLatin1(barcode.Description), barcode.BarcodeType});
    return items;
}

} // namespace

TfmPrintBarcodePrinter::TfmPrintBarcodePrinter(QWidget* parent)
    : TPage(parent), edtBarcode(NewEdit(this, "edtBarcode", QStringLiteral("12345678901234567890"))),
      cbBarcodeType(NewCombo(this, "cbBarcodeType", BarcodeItems())),
      seBarWidth(NewSpin(this, "seBarWidth", 1, 255, 2)), seLineNumber(NewSpin(this, "seLineNumber", 0, 1199, 100)),
      seFontType(NewSpin(this, "seFontType", 0, 255, 0)), seHRIPosition(NewSpin(this, "seHRIPosition", 0, 255, 0)),
      chbCutPaper(NewCheckBox(this, "chbCutPaper", GetRes("Выполнять отрезку"), true)),
      chbPrintMaxWidth(NewCheckBox(this, "chbPrintMaxWidth", GetRes("Печатать максимальную ширину"), true))
{
    setWindowTitle(GetRes("Штрихкод 2"));
    Column {
        Form {
            {GetRes("Данные штрихкода:"), edtBarcode},
            {GetRes("Тип штрихкода:"), cbBarcodeType},
            {GetRes("Ширина полоски, точек:"), seBarWidth},
            {GetRes("Высота штрихкода, точек:"), seLineNumber},
            {GetRes("Шрифт HRI"), seFontType},
            {GetRes("Позиция HRI:"), seHRIPosition},
            {chbCutPaper},
            {chbPrintMaxWidth},
        },
        Row {
            NewButton(
                this, "btnPrintBarcode", GetRes("Печать штрихкода средствами принтера"), [this] { PrintBarcode(); }),
            NewButton(this, "btnPrintAllBarcodes", GetRes("Печатать все штрих-коды"), [this] { PrintAllBarcodes(); }),
            st,
        },
        st,
    }
        .attachTo(this);
}

// Selects the first row, UPC-A with code 0.
void TfmPrintBarcodePrinter::Initialize() { cbBarcodeType->setCurrentIndex(0); }

// Shared by both prints; in PrintAllBarcodes it is applied once and holds for every sample.
void TfmPrintBarcodePrinter::ApplyCommon(TDriver& driver)
{
    driver.setLineNumber(seLineNumber->value());
    driver.setBarWidth(seBarWidth->value());
    driver.setHRIPosition(seHRIPosition->value());
    driver.setFontType(seFontType->value());
}

// Here the cut comes before the full-width line, the reverse of the order on the "Штрихкод" page.
void TfmPrintBarcodePrinter::FollowUp(TDriver& driver)
{
    if (chbCutPaper->isChecked())
        BarcodeSteps::CutPaper(driver, 0, 100);
    if (chbPrintMaxWidth->isChecked())
        BarcodeSteps::PrintMaxWidthLine(driver, 0);
}

void TfmPrintBarcodePrinter::PrintBarcode()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    ApplyCommon(driver);
    // The type comes through ComboCode, not the row index; with the items' codes, row 9, "PDF417",
    // stands for code 10.
    driver.setBarcodeType(ComboCode(cbBarcodeType));
    driver.setBarCode(edtBarcode->text());
    Check(driver.PrintBarcodeUsingPrinter());
    FollowUp(driver);
}

void TfmPrintBarcodePrinter::PrintAllBarcodes()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    ApplyCommon(driver);
    for (const TBarcodeParams& sample : SampleBarcodes()) {
        // Each sample prints a 35-dash rule and its caption, then the barcode; FollowUp runs once
        // after all of them.
        driver.setStringForPrinting(QString(35, u'-'));
        Check(driver.PrintString());
        driver.setStringForPrinting(QString::fromLatin1(sample.Text));
        Check(driver.PrintString());
        driver.setBarcodeType(sample.BarcodeType);
        driver.setBarCode(QString::fromLatin1(sample.Barcode));
        Check(driver.PrintBarcodeUsingPrinter());
    }
    FollowUp(driver);
}
