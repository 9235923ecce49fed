/*
 * Builds the PDF417 page. A file read into FData is sent whole to LoadAndPrint2DBarcode as barcode
 * type 0, together with the column, row, module, height, correction and alignment settings. The
 * paper is then cut when the box is ticked. A separate button cuts the paper on its own, in its
 * own bracket.
 */
#include "fmuPDF417.h"

#include "common/errors/Dialogs.h"
#include "common/numbers/Hex.h"
#include "common/platform/SystemUtils.h"
#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"
#include "pages/printing/GraphicsSteps.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

using namespace Layouting;

namespace {

// Inclusive range as text: Numbers(2, 8) gives the 7 items "2" to "8".
QStringList Numbers(int from, int to)
{
    QStringList items;
    for (int n = from; n <= to; ++n)
        items.append(QString::number(n));
    return items;
}

} // namespace

TfmPDF417::TfmPDF417(QWidget* parent)
    : TPage(parent), edtFileInfo(NewOutputEdit(this, "edtFileInfo", GetRes("Файл не открыт"))),
      cbColumnCount(NewCombo(this, "cbColumnCount", QStringList {GetRes("0, autoselect")} + Numbers(1, 30))),
      seRowCount(NewSpin(this, "seRowCount", 0, 255, 0)), cbModuleWidth(NewCombo(this, "cbModuleWidth", Numbers(2, 8))),
      cbSymbolHeight(NewCombo(this, "cbSymbolHeight", Numbers(2, 8))),
      seErrorCorrectionLevel(NewSpin(this, "seErrorCorrectionLevel", 0, 255, 0)),
      cbBarcodeAlignment(
          NewCombo(this, "cbBarcodeAlignment", QStringList {GetRes("по центру"), GetRes("влево"), GetRes("вправо")})),
      chbCutPaper(NewCheckBox(this, "chbCutPaper", GetRes("Выполнять отрезку"), true))
{
    setWindowTitle(GetRes("PDF417"));
    Column {
        NewLabel(this, "lblTitle", GetRes("Печать штрих-кода PDF417 на принтере VKP80")),
        Row {edtFileInfo, NewButton(this, "btnOpenFile", GetRes("Открыть файл"), [this] { OpenFile(); })},
        Form {
            {GetRes("Количество колонок, 0..30:"), cbColumnCount},
            {GetRes("Количество рядов, 0, 3..90:"), seRowCount},
            {GetRes("Ширина модуля, 2..8:"), cbModuleWidth},
            {GetRes("Высота символа, 2..8:"), cbSymbolHeight},
            {GetRes("Уровень коррекции ошибок:"), seErrorCorrectionLevel},
            {GetRes("Выравнивание:"), cbBarcodeAlignment},
            {chbCutPaper},
        },
        Row {
            NewButton(this, "btnPrint", GetRes("Напечатать"), [this] { Print(); }),
            NewButton(this, "btnCutPaper", GetRes("Выполнить отрезку"), [this] { CutPaper(); }),
            st,
        },
        st,
    }
        .attachTo(this);
}

void TfmPDF417::OpenFile()
{
    const QString fileName = Dialogs().openFile({}, QCoreApplication::applicationDirPath() + u'/', {});
    if (fileName.isEmpty())
        return;
    // Replaces any data opened earlier.
    FData = ReadFileData(fileName);
    edtFileInfo->setText(GetRes("Файл открыт, длина %1 байт").arg(FData.size()));
}

void TfmPDF417::Print()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    driver.setBarcodeType(0);
    // The whole file goes in one property, not in 64-byte blocks.
    driver.setBlockDataHex(StrToHex(FData, true));
    driver.setBarcodeParameter1(cbColumnCount->currentIndex());
    driver.setBarcodeParameter2(seRowCount->value());
    // Index 0 is the item "2", so index + 2 gives the value: index 6 sends 8.
    driver.setBarcodeParameter3(cbModuleWidth->currentIndex() + 2);
    driver.setBarcodeParameter4(cbSymbolHeight->currentIndex() + 2);
    driver.setBarcodeParameter5(seErrorCorrectionLevel->value());
    driver.setBarcodeAlignment(cbBarcodeAlignment->currentIndex());
    Check(driver.LoadAndPrint2DBarcode());
    // Reached only after Check lets the print through.
    if (chbCutPaper->isChecked())
        BarcodeSteps::CutPaper(driver, 0, 0);
}

void TfmPDF417::CutPaper()
{
    TPageBracket bracket(*this);
    // Feeds and cuts with no pause before or after.
    BarcodeSteps::CutPaper(bracket.driver(), 0, 0);
}
