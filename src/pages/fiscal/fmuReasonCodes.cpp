/*
 * Builds the reason-code dialog. Each entry of ReasonCodes becomes a check box, tagged with the
 * entry's bit, next to a wrapped label in a scrolling grid. GetCode and SetCode turn the ticks
 * into a 32-bit mask and back by finding boxes by their tag. The constructor loads the saved form
 * parameters and the destructor saves them. The global pointer follows the most recently created
 * live instance.
 */
#include "fmuReasonCodes.h"

#include "common/errors/Errors.h"
#include "common/numbers/Bits.h"
#include "common/settings/ParamStore.h"
#include "common/text/ReasonCodes.h"
#include "common/widgets/FormBuilder.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

// Set by each constructor, and cleared only by the destructor of the instance it still points to.
TfmReasonCodes* fmReasonCodes = nullptr;

namespace {

const QString FormName = QStringLiteral("fmReasonCodes");

// A click on a reason's text toggles its box, as a click on a box caption does.
class TCaptionClick : public QObject {
public:
    TCaptionClick(QCheckBox* box, QObject* parent) : QObject(parent), FBox(box) { }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Only a left-button release on the label counts, and only while the box is enabled. The
        // event is then consumed, so the label does nothing more with it.
        if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton
            && FBox->isEnabled()) {
            FBox->click();
            return true;
        }
        return false;
    }

private:
    QCheckBox* FBox;
};

} // namespace

TfmReasonCodes::TfmReasonCodes(QWidget* parent)
    : TBaseForm(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      ScrollBox(Named(new QScrollArea(this), "ScrollBox")), FBoxes(new QWidget),
      btnOk(NewButton(this, "btnOk", QStringLiteral("OK"), [this] { SetModalResult(TModalResult::Ok); }))
{
    setObjectName(FormName);
    setWindowTitle(QStringLiteral("Коды причин изменения сведений о ККТ"));
    setMinimumWidth(736);
    resize(736, 520);

    // The boxes join the scroll area before they are laid out: their size (the wrapped texts)
    // is worked out when the dialog is first shown, not while it is hidden.
    ScrollBox->setFrameShape(QFrame::NoFrame);
    ScrollBox->setWidgetResizable(true);
    ScrollBox->setWidget(FBoxes);
    auto* grid = new QGridLayout(FBoxes);
    grid->setColumnStretch(1, 1);
    int row = 0;
    for (const TReasonCode& code : ReasonCodes()) {
        // Captions number from 1: the reason with bit 0 is shown as "1. text".
        const QString caption = QStringLiteral("%1. %2").arg(code.bit + 1).arg(code.text);
        auto* box = new QCheckBox(FBoxes);
        box->setObjectName(QStringLiteral("chk%1").arg(row));
        box->setAccessibleName(caption);
        // The tag, not the row, ties a box to its bit, so GetCode and FindCheckBox work whatever
        // the order of the list.
        SetTag(box, code.bit);
        auto* label = new QLabel(caption, FBoxes);
        label->setWordWrap(true);
        label->setBuddy(box);
        // The filter is a child of the label and is destroyed with it.
        label->installEventFilter(new TCaptionClick(box, label));
        grid->addWidget(box, row, 0, Qt::AlignTop);
        grid->addWidget(label, row, 1);
        ++row;
    }
    // An empty stretching row under the last reason keeps the rows at the top when the area is
    // taller than the list.
    grid->setRowStretch(row, 1);

    SetDefaultButton(btnOk);
    using namespace Layouting;
    Column {
        ScrollBox,
        Row {st, btnOk},
    }
        .margins(4)
        .attachTo(this);

    LoadFormParams(FormName, this);
    // The pointer is set only once the dialog is fully built.
    fmReasonCodes = this;
}

TfmReasonCodes::~TfmReasonCodes()
{
    SaveFormParams(FormName, this);
    // A newer dialog may have taken over the pointer; in that case it is left pointing to that
    // dialog.
    if (fmReasonCodes == this)
        fmReasonCodes = nullptr;
}

QList<QCheckBox*> TfmReasonCodes::CheckBoxes() const
{
    // Direct children only: boxes and labels are both children of FBoxes, and the type filter
    // keeps just the boxes.
    return FBoxes->findChildren<QCheckBox*>(QString(), Qt::FindDirectChildrenOnly);
}

quint32 TfmReasonCodes::GetCode() const
{
    quint32 mask = 0;
    for (const QCheckBox* box : CheckBoxes()) {
        const int bit = Tag(box);
        // Tags outside 0 to 31 are skipped, as shifting a 32-bit value by them is undefined. For
        // example, ticked boxes for bits 0 and 2 give the mask 5.
        if (box->isChecked() && bit >= 0 && bit < 32)
            mask |= quint32(1) << bit;
    }
    return mask;
}

void TfmReasonCodes::SetCode(quint32 value)
{
    // Each of the 32 bits is looked up in turn; if two boxes share a tag, only the first one found
    // is set.
    for (int bit = 0; bit < 32; ++bit)
        if (QCheckBox* box = FindCheckBox(bit))
            box->setChecked(TestBit(value, bit));
}

QCheckBox* TfmReasonCodes::FindCheckBox(int tag) const
{
    for (QCheckBox* box : CheckBoxes())
        if (Tag(box) == tag)
            return box;
    return nullptr;
}

void TfmReasonCodes::wheelEvent(QWheelEvent* event)
{
    // Uses the vertical wheel movement, or the horizontal one when there is no vertical movement.
    // Holding Shift moves the horizontal bar instead of the vertical one. Because the delta is
    // subtracted, a forward turn of 120 moves the bar 120 steps back toward the top.
    const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    QScrollBar* bar
        = (event->modifiers() & Qt::ShiftModifier) ? ScrollBox->horizontalScrollBar() : ScrollBox->verticalScrollBar();
    bar->setValue(bar->value() - delta);
    // Ignoring the event lets it also pass on to the parent widget.
    event->ignore();
}
