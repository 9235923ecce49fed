/*
 * A raster line is printed in two ways here. The first sends bytes typed in hexadecimal, repeated
 * as many times as a spin box says, with the flags panel applied. The second builds a black line
 * of a chosen byte count and checks that count against the register's line width. Each button runs
 * inside a page bracket and reads its settings from the widgets at the moment of the click.
 */
#include "fmuPrintLine.h"

#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>

#include <climits>

using namespace Layouting;

// The default data is twelve FF bytes. seLineNumber, limited to 1..65535, is the repeat count
// given to setLineNumber. The black-line spin boxes accept any int.
TfmPrintLine::TfmPrintLine(QWidget* parent)
    : TPage(parent), edtLineData(NewEdit(this, "edtLineData", QStringLiteral("FF FF FF FF FF FF FF FF FF FF FF FF "))),
      seLineNumber(NewSpin(this, "seLineNumber", 1, 65535, 10)),
      chbLineSwapBytes(NewCheckBox(this, "chbLineSwapBytes", GetRes("Переворачивать байты"))), FFlags(this),
      seLineCount(NewSpin(this, "seLineCount", INT_MIN, INT_MAX, 20)),
      seByteCount(NewSpin(this, "seByteCount", INT_MIN, INT_MAX, 0))
{
    setWindowTitle(GetRes("Линия"));
    Column {
        Group(GetRes("Печать произвольной линии"),
            Row {
                Form {
                    {GetRes("Данные, Hex:"), edtLineData},
                    {GetRes("Количество, 0..65535:"), seLineNumber},
                    {chbLineSwapBytes},
                    {NewButton(this, "btnPrintLine", GetRes("Печать линии"), [this] { PrintLine(); })},
                },
                FFlags.Panel(this),
            }),
        Group(GetRes("Печать черной линии"),
            Form {
                {GetRes("Количество линий:"), seLineCount},
                {GetRes("Длина линии, байт:"), seByteCount},
                {NewButton(this, "btnPrintBlackLine", GetRes("Печать линии"), [this] { PrintBlackLine(); })},
            }),
        st,
    }
        .attachTo(this);
}

void TfmPrintLine::PrintLine()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    FFlags.Apply(driver);
    driver.setLineDataHex(edtLineData->text());
    driver.setLineNumber(seLineNumber->value());
    driver.setLineSwapBytes(chbLineSwapBytes->isChecked());
    driver.PrintLine();
}

void TfmPrintLine::PrintBlackLine()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // Font 1 is selected first, so that GetFontMetrics, when it is needed below, reads that font.
    driver.setFontType(1);
    int width = driver.MaxLineWidth();
    // A reported width of 0 falls back to the print width in dots divided by 8 bits per byte. For
    // example, 576 dots give 72 bytes. A nonzero GetFontMetrics result ends the method without
    // printing.
    if (width == 0) {
        if (driver.GetFontMetrics() != 0)
            return;
        width = driver.PrintWidth() / 8;
    }
    // Only an oversized count is rejected: with a width of 72, a count of 73 fails while 72
    // passes. Zero and negative counts are not checked here.
    if (seByteCount->value() > width)
        RaiseError(GetRes("Неверная длина линии"));
    driver.setLineData(BlackLine(seByteCount->value()));
    // For the black line, the line count goes to setLineNumber, the same setter that takes the
    // repeat count in PrintLine.
    driver.setLineNumber(seLineCount->value());
    driver.PrintLine();
}
