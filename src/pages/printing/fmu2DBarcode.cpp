/*
 * Builds the 2D barcode page and drives its two print paths. File data is read into FData, sent to
 * the device in 64-byte blocks by LoadData, and printed by PrintFileBarcode using the start block
 * and data length that LoadData fills in. A text typed in edtBarcode is instead loaded and printed
 * in one call by PrintStringBarcode. Both paths set the same type, parameter, alignment and
 * delayed-print properties through SetBarcodeParams, and both cut the paper afterwards when the
 * box is ticked. The five parameter captions follow the chosen type through the FParameters table.
 */
#include "fmu2DBarcode.h"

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

// Bytes per LoadBlockData call; the last block holds whatever remains.
constexpr int BlockSize = 64;

QString OpenedText(const QByteArray& data) { return GetRes("Файл открыт, длина %1 байт").arg(data.size()); }

} // namespace

// Parameters 3 and 5 start at 6 and 2 and the others at 0; each parameter is limited to 0..255 and
// the data length to 0..65535.
Tfm2DBarcode::Tfm2DBarcode(QWidget* parent)
    : TPage(parent), cbBarcodeType(NewCombo(this, "cbBarcodeType",
                         {{QStringLiteral("PDF 417"), 0}, {QStringLiteral("DATAMATRIX"), 1},
                             {QStringLiteral("AZTEC"), 2}, {QStringLiteral("QR Code"), 3}, {GetRes("ЕГАИС"), 131}})),
      edtFileInfo(NewOutputEdit(this, "edtFileInfo", GetRes("Файл не открыт"))),
      seBarcodeDataLength(NewSpin(this, "seBarcodeDataLength", 0, 65535, 0)),
      seStartBlockNumber(NewSpin(this, "seStartBlockNumber", 0, 255, 0)),
      seBarcodeParameter {NewSpin(this, "seBarcodeParameter1", 0, 255, 0),
          NewSpin(this, "seBarcodeParameter2", 0, 255, 0), NewSpin(this, "seBarcodeParameter3", 0, 255, 6),
          NewSpin(this, "seBarcodeParameter4", 0, 255, 0), NewSpin(this, "seBarcodeParameter5", 0, 255, 2)},
      lblParameter {NewLabel(this, "lblParameter1", GetRes("Параметр 1:")),
          NewLabel(this, "lblParameter2", GetRes("Параметр 2:")),
          NewLabel(this, "lblParameter3", GetRes("Параметр 3:")),
          NewLabel(this, "lblParameter4", GetRes("Параметр 4:")),
          NewLabel(this, "lblParameter5", GetRes("Параметр 5:"))},
      cbBarcodeAlignment(
          NewCombo(this, "cbBarcodeAlignment", QStringList {GetRes("по центру"), GetRes("влево"), GetRes("вправо")})),
      chkDelayedPrint(NewCheckBox(this, "chkDelayedPrint", GetRes("Отложенная печать"))),
      chbCutPaper(NewCheckBox(this, "chbCutPaper", GetRes("Выполнять отрезку"))),
      edtBarcode(NewEdit(this, "edtBarcode"))
{
    setWindowTitle(GetRes("2D штрихкод"));
    // The caption table is filled before the type combo is bound, so the first index change
    // already finds it.
    CreateParameters();
    Bind(cbBarcodeType, &QComboBox::currentIndexChanged, this, [this] { SetParams(); });
    Column {
        Form {{GetRes("Тип штрихкода:"), cbBarcodeType}},
        Grid {
            {lblParameter[0], seBarcodeParameter[0]},
            {lblParameter[1], seBarcodeParameter[1]},
            {lblParameter[2], seBarcodeParameter[2]},
            {lblParameter[3], seBarcodeParameter[3]},
            {lblParameter[4], seBarcodeParameter[4]},
        }
            .stretchColumn(1),
        Form {
            {GetRes("Выравнивание:"), cbBarcodeAlignment},
            {chkDelayedPrint},
            {chbCutPaper},
        },
        Group(GetRes("Данные из файла"),
            Form {
                {edtFileInfo, NewButton(this, "btnOpenFile", GetRes("Открыть файл"), [this] { OpenFile(); })},
                {GetRes("Длина данных:"), seBarcodeDataLength},
                {GetRes("Начальный блок:"), seStartBlockNumber},
                {NewButton(this, "btnLoadData", GetRes("Загрузить данные"), [this] { LoadData(); }),
                    NewButton(this, "btnPrintFile", GetRes("Распечатать ШК"), [this] { PrintFileBarcode(); })},
            }),
        Group(GetRes("Данные из строки"),
            Form {
                {GetRes("Штрихкод:"), edtBarcode},
                {NewButton(this, "btnPrintString", GetRes("Распечатать ШК"), [this] { PrintStringBarcode(); })},
            }),
        st,
    }
        .attachTo(this);
}

void Tfm2DBarcode::CreateParameters()
{
    const QString unused = GetRes("Не используется");
    const QStringList qr = {GetRes("Версия, 0=авто:"), GetRes("Маска, 0=авто:"), GetRes("Размер точки, 3-8:"), unused,
        GetRes("Ур. коррекц. ошибок, 0-3:")};
    // One caption list per type item, in combo order: PDF 417, DATAMATRIX, AZTEC, QR Code, then
    // ЕГАИС sharing the QR captions. SetParams indexes it by the combo's current index.
    FParameters = {
        {GetRes("Количество столбцов:"), GetRes("Количество рядов:"), GetRes("Ширина:"), GetRes("Высота:"),
            GetRes("Ур. коррекц. ошибок:")},
        {GetRes("Схема кодирования:"), GetRes("Поворот:"), GetRes("Размер точки:"), GetRes("Размер символа:"), unused},
        {GetRes("Схема кодирования:"), unused, GetRes("Размер точки:"), GetRes("Размер символа:"),
            GetRes("Ур. коррекц. ошибок:")},
        qr,
        qr,
    };
}

void Tfm2DBarcode::showEvent(QShowEvent* event)
{
    TPage::showEvent(event);
    // Replaces the generic "Параметр N:" captions with those of the current type each time the
    // page is shown.
    SetParams();
}

void Tfm2DBarcode::SetParams()
{
    const int index = cbBarcodeType->currentIndex();
    // An index of -1 (no item) or one without a caption list leaves the labels unchanged.
    if (index < 0 || index >= int(FParameters.size()))
        return;
    for (int i = 0; i < 5; ++i)
        lblParameter[i]->setText(FParameters[size_t(index)][i]);
}

void Tfm2DBarcode::OpenFile()
{
    const QString fileName = Dialogs().openFile({}, QCoreApplication::applicationDirPath() + u'/', {});
    if (fileName.isEmpty())
        return;
    FData = ReadFileData(fileName);
    edtFileInfo->setText(OpenedText(FData));
}

void Tfm2DBarcode::LoadData()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // Rounds up: 130 bytes give (130 + 63) / 64 = 3 blocks of 64, 64 and 2 bytes, and no data
    // gives 0 blocks.
    const int blocks = int((FData.size() + BlockSize - 1) / BlockSize);
    for (int b = 0; b < blocks; ++b) {
        driver.setBlockType(0);
        driver.setBlockNumber(b);
        driver.setBlockDataHex(StrToHex(FData.mid(qsizetype(b) * BlockSize, BlockSize), true));
        // When Check stops on a failing block, the spins below are left as they were.
        Check(driver.LoadBlockData());
    }
    // Points the file print at the loaded data: block 0 and the full byte count.
    seStartBlockNumber->setValue(0);
    seBarcodeDataLength->setValue(int(FData.size()));
}

void Tfm2DBarcode::SetBarcodeParams(TDriver& driver)
{
    // The type goes through ComboCode, while the alignment below is sent as the combo's index
    // itself.
    driver.setBarcodeType(ComboCode(cbBarcodeType));
    driver.setBarcodeStartBlockNumber(seStartBlockNumber->value());
    driver.setBarcodeParameter1(seBarcodeParameter[0]->value());
    driver.setBarcodeParameter2(seBarcodeParameter[1]->value());
    driver.setBarcodeParameter3(seBarcodeParameter[2]->value());
    driver.setBarcodeParameter4(seBarcodeParameter[3]->value());
    driver.setBarcodeParameter5(seBarcodeParameter[4]->value());
    driver.setBarcodeAlignment(cbBarcodeAlignment->currentIndex());
    driver.setDelayedPrint(chkDelayedPrint->isChecked());
}

void Tfm2DBarcode::CutPaper(TDriver& driver)
{
    // Feeds and cuts with no pauses, only when the box is ticked.
    if (chbCutPaper->isChecked())
        BarcodeSteps::CutPaper(driver, 0, 0);
}

void Tfm2DBarcode::PrintFileBarcode()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // Print2DBarcode prints data already in the device, so LoadData must run first. The length
    // comes from the spin, not from FData.
    driver.setBarcodeType(ComboCode(cbBarcodeType));
    driver.setBarcodeDataLength(seBarcodeDataLength->value());
    SetBarcodeParams(driver);
    Check(driver.Print2DBarcode());
    CutPaper(driver);
}

void Tfm2DBarcode::PrintStringBarcode()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // The text is sent whole and loaded by LoadAndPrint2DBarcode itself, without this page's block
    // loop.
    driver.setBarCode(edtBarcode->text());
    SetBarcodeParams(driver);
    // No cut after a failed print: the failure stays in the result panel.
    Check(driver.LoadAndPrint2DBarcode());
    CutPaper(driver);
}
