/*
 * Implements a base page for one bit-mask field of table 17, row 1. The constructor builds one
 * check box per TBit. GetValue combines the value field with the box states, and SetValue pushes a
 * value into the field and the boxes with their signals blocked. ReadValue and WriteValue move
 * that value through the driver inside a TPageBracket.
 */
#include "BitMaskPage.h"

#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Layouting;

namespace {
constexpr int PrintTable = 17;
constexpr int PrintRow = 1;
} // namespace

TBitMaskPage::TBitMaskPage(
    QWidget* parent, const QString& title, int field, const QString& valueCaption, const std::vector<TBit>& bits)
    : TPage(parent), FField(field)
{
    setWindowTitle(title);
    edtValue = NewOutputEdit(this, "edtValue");
    auto* boxes = new QWidget(this);
    auto* boxesLayout = new QVBoxLayout(boxes);
    boxesLayout->setContentsMargins(0, 0, 0, 0);
    for (const TBit& bit : bits) {
        QCheckBox* box = NewCheckBox(this, bit.name, bit.caption);
        // Each click recomputes the value field at once, so it always shows what Write would send.
        Bind(box, &QCheckBox::clicked, this, [this] { edtValue->setText(QString::number(GetValue())); });
        // Taking bit % 32 keeps the shift inside the 32-bit value; for example, bit 33 acts on bit
        // 1.
        FBoxes.emplace_back(bit.bit % 32, box);
        boxesLayout->addWidget(box);
    }
    QPushButton* btnReadValue = NewButton(this, "btnReadValue", GetRes("Прочитать"), [this] { ReadValue(); });
    QPushButton* btnWriteValue = NewButton(this, "btnWriteValue", GetRes("Записать"), [this] { WriteValue(); });
    Column {
        boxes,
        Form {{valueCaption, edtValue}},
        Row {btnReadValue, btnWriteValue, st},
        st,
    }
        .attachTo(this);
}

quint32 TBitMaskPage::GetValue() const
{
    // Bits without a box keep what the value field holds (the value last read).
    quint32 value = quint32(edtValue->text().toLongLong());
    for (const auto& [bit, box] : FBoxes) {
        const quint32 mask = quint32(1) << bit;
        // A ticked box sets its bit and an unticked one clears it; bits without a box are kept.
        value = box->isChecked() ? value | mask : value & ~mask;
    }
    return value;
}

void TBitMaskPage::SetValue(int value)
{
    edtValue->setText(QString::number(value));
    for (const auto& [bit, box] : FBoxes) {
        // The box's signals are blocked while its state is set from the value.
        const QSignalBlocker blocker(box);
        // Example: a value of 5 ticks the boxes for bits 0 and 2 and unticks all others.
        box->setChecked((quint32(value) >> bit) & 1);
    }
}

void TBitMaskPage::ReadValue()
{
    const TPageBracket bracket(*this);
    SetValue(bracket.driver().ReadTableInt(PrintTable, PrintRow, FField));
}

void TBitMaskPage::WriteValue()
{
    const TPageBracket bracket(*this);
    // The value is cast back to int, so a set bit 31 is sent as a negative number.
    bracket.driver().WriteTableInt(PrintTable, PrintRow, FField, static_cast<int>(GetValue()));
}
