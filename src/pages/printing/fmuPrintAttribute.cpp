/*
 * Page that prints register attributes: either one number with the memo's text, or every number
 * from 0 to 255 with a single space as the value. Both set the attribute number and value on the
 * driver before each PrintAttribute call.
 */
#include "pages/printing/fmuPrintAttribute.h"

#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"
#include "pages/printing/PrintMemo.h"

#include <QPlainTextEdit>
#include <QSpinBox>

#include <limits>

using namespace Layouting;

// The number field takes any int, and its value reaches setAttributeNumber unchanged.
TfmPrintAttribute::TfmPrintAttribute(QWidget* parent)
    : TPage(parent), seAttributeNumber(NewSpin(this, "seAttributeNumber", std::numeric_limits<int>::min(),
                         std::numeric_limits<int>::max(), 1)),
      memAttribute(NewMemo(this, "memAttribute"))
{
    setWindowTitle(GetRes("Реквизиты"));
    // The memo starts with sample text, and its length is then capped at MemoTextLimit.
    memAttribute->setPlainText(QStringLiteral("test1"));
    SetMemoMaxLength(memAttribute, MemoTextLimit);
    Column {
        Form {
            {GetRes("Номер реквизита, 0..255:"), seAttributeNumber},
            {GetRes("Значение реквизита:"), memAttribute},
        },
        Row {
            NewButton(this, "btnPrintAttribute", GetRes("Печать реквизита"), [this] { PrintAttribute(); }),
            NewButton(this, "btnPrintAttributes", GetRes("Печать реквизитов"), [this] { PrintAttributes(); }),
            st,
        },
        st,
    }
        .attachTo(this);
}

void TfmPrintAttribute::PrintAttribute()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    driver.setAttributeNumber(seAttributeNumber->value());
    driver.setAttributeValue(memAttribute->toPlainText());
    driver.PrintAttribute();
}

void TfmPrintAttribute::PrintAttributes()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // Every number is sent, whatever the register answers.
    for (int number = 0; number <= 255; ++number) {
        driver.setAttributeNumber(number);
        // A single space is the value sent for each of the 256 numbers.
        driver.setAttributeValue(QStringLiteral(" "));
        driver.PrintAttribute();
    }
}
