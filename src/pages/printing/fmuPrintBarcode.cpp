/*
 * Page that prints a barcode through the driver in three ways. PrintBarCode sends only the text,
 * while PrintBarcodeLine and PrintBarcodeGraph send the type, bar width, alignment, text position
 * and height from the form. After each print, FollowUp may add a full-width line or band and then
 * a cut. The alignment list is filled by Initialize, not by the constructor.
 */
#include "fmuPrintBarcode.h"

#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"
#include "pages/printing/GraphicsSteps.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

using namespace Layouting;

// The type list's row index is sent as the type code, so the rows must stay in code order; the
// alignment combo starts empty and is filled in Initialize.
TfmPrintBarcode::TfmPrintBarcode(QWidget* parent)
    : TPage(parent), edtBarcode(NewEdit(this, "edtBarcode", QStringLiteral("12345678901234567890"))),
      cbBarcodeType(NewCombo(this, "cbBarcodeType",
          QStringList {GetRes("0. Code128A (только линии)"), GetRes("1. Code128B (только линии)"),
              GetRes("2. Code128C (только линии)"), GetRes("3. QR Code (только графика)"), GetRes("4. Code128 auto"),
              GetRes("5. Code39"), GetRes("6. Code93"), GetRes("7. ITF14"), GetRes("8. UPCA"), GetRes("9. UPCE"),
              GetRes("10. PDF417 (только графика)"), GetRes("11. AZTEC (только графика)"),
              GetRes("12. ITF 2 of 5 Interleaved")})),
      seBarWidth(NewSpin(this, "seBarWidth", 1, 255, 2)),
      cbBarcodeAlignment(NewCombo(this, "cbBarcodeAlignment", QStringList {})),
      cbPrintBarcodeText(NewCombo(this, "cbPrintBarcodeText",
          QStringList {GetRes("не печатать"), GetRes("под штрихкодом"), GetRes("над штрихкодом"),
              GetRes("под и над штрихкодом")})),
      seLineNumber(NewSpin(this, "seLineNumber", 0, 1199, 100)),
      seFirstLineNumber(NewSpin(this, "seFirstLineNumber", 0, 1199, 1)),
      chbLineSwapBytes(NewCheckBox(this, "chbLineSwapBytes", GetRes("Переворачивать байты"))),
      chbCutPaper(NewCheckBox(this, "chbCutPaper", GetRes("Выполнять отрезку"), true)),
      chbPrintMaxWidth(NewCheckBox(this, "chbPrintMaxWidth", GetRes("Печатать максимальную ширину")))
{
    setWindowTitle(GetRes("Штрихкод"));
    Column {
        Form {
            {GetRes("Данные штрихкода:"), edtBarcode},
            {GetRes("Тип штрихкода:"), cbBarcodeType},
            {GetRes("Ширина полоски, точек:"), seBarWidth},
            {GetRes("Выравнивание:"), cbBarcodeAlignment},
            {GetRes("Печать текста:"), cbPrintBarcodeText},
            {GetRes("Высота штрихкода, точек:"), seLineNumber},
            {GetRes("Номер первой линии:"), seFirstLineNumber},
            {chbLineSwapBytes},
            {chbCutPaper},
            {chbPrintMaxWidth},
        },
        Row {
            NewButton(this, "btnPrintBarcode", GetRes("Печать штрихкода (EAN13)"), [this] { PrintEAN13(); }),
            NewButton(this, "btnPrintBarcodeLine", GetRes("Печать штрихкода линией"), [this] { PrintBarcodeLine(); }),
            NewButton(
                this, "btnPrintBarcodeGraph", GetRes("Печать штрихкода графикой"), [this] { PrintBarcodeGraph(); }),
            st,
        },
        st,
    }
        .attachTo(this);
}

// The combo is cleared before adding, so repeated calls still leave three rows; rows 0, 1 and 2
// (centre, left, right) go to setBarcodeAlignment as their index.
void TfmPrintBarcode::Initialize()
{
    cbBarcodeAlignment->clear();
    cbBarcodeAlignment->addItems({GetRes("По центру"), GetRes("Влево"), GetRes("Вправо")});
    cbBarcodeAlignment->setCurrentIndex(0);
}

// The full-width print comes before the cut; graphics prints get the graphics variant, while line
// and EAN13 prints get the line one.
void TfmPrintBarcode::FollowUp(TDriver& driver, bool graphics)
{
    if (chbPrintMaxWidth->isChecked()) {
        if (graphics)
            BarcodeSteps::PrintMaxWidthGraph(driver);
        else
            BarcodeSteps::PrintMaxWidthLine(driver);
    }
    if (chbCutPaper->isChecked())
        BarcodeSteps::CutPaper(driver, 100, 100);
}

// Only the data text is sent, not the type or the other form fields, and the follow-up is that of
// a line print.
void TfmPrintBarcode::PrintEAN13()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    driver.setBarCode(edtBarcode->text());
    Check(driver.PrintBarCode());
    FollowUp(driver, false);
}

// The combo row indexes are sent as they are, e.g. "5. Code39" goes as type 5.
void TfmPrintBarcode::ApplyBarcode(TDriver& driver)
{
    driver.setBarCode(edtBarcode->text());
    driver.setBarcodeType(cbBarcodeType->currentIndex());
    driver.setBarWidth(seBarWidth->value());
    driver.setBarcodeAlignment(cbBarcodeAlignment->currentIndex());
    driver.setPrintBarcodeText(cbPrintBarcodeText->currentIndex());
}

// This print uses the receipt ribbon; the "Высота штрихкода" field goes to setLineNumber, and byte
// swapping is applied only here.
void TfmPrintBarcode::PrintBarcodeLine()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    driver.setUseReceiptRibbon(true);
    driver.setLineNumber(seLineNumber->value());
    ApplyBarcode(driver);
    driver.setLineSwapBytes(chbLineSwapBytes->isChecked());
    Check(driver.PrintBarcodeLine());
    FollowUp(driver, false);
}

// Same inputs as the line print plus the first line number, without byte swapping; the follow-up
// uses the graphics variant.
void TfmPrintBarcode::PrintBarcodeGraph()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    driver.setUseReceiptRibbon(true);
    driver.setLineNumber(seLineNumber->value());
    driver.setFirstLineNumber(seFirstLineNumber->value());
    ApplyBarcode(driver);
    Check(driver.PrintBarcodeGraph());
    FollowUp(driver, true);
}
