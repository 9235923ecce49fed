/*
 * Builds the reason-code dialog: one check box per entry of ReasonCodes(), each tagged with its
 * bit number, inside a scroll area sized to the widest caption. SetCode and GetCode turn a 32-bit
 * mask into box states and back through those tags, so the order of the boxes does not matter. The
 * constructor records the object in a file-level pointer that ReasonCodesDialog hands out, and the
 * destructor clears it, so the dialog must be built before anyone asks for it.
 */
#include "fmuReasonCodes.h"

#include "common/errors/Errors.h"
#include "common/text/ReasonCodes.h"
#include "common/widgets/FormBuilder.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace wizard {

namespace {
// The dialog ReasonCodesDialog returns; each construction overwrites it, so it names the last
// instance built.
TfmReasonCodes* Instance = nullptr;

// The widest line of a reason, so that the dialog fits a 1024x768 screen: a longer caption is
// broken between words onto further lines of its box.
constexpr int CaptionWidth = 600;

// Greedy wrap: words join the current line until adding the next one would pass CaptionWidth, and
// then that line is closed. A single word wider than the limit still gets a line of its own,
// unbroken; repeated spaces collapse, and an empty caption gives an empty text.
QString WrappedCaption(const QString& caption, const QFontMetrics& metrics)
{
    QStringList lines;
    QString line;
    for (const QString& word : caption.split(u' ', Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + u' ' + word;
        if (!line.isEmpty() && metrics.horizontalAdvance(longer) > CaptionWidth) {
            lines << line;
            line = word;
        } else {
            line = longer;
        }
    }
    lines << line;
    return lines.join(u'\n');
}
} // namespace

TfmReasonCodes::TfmReasonCodes(QWidget* parent)
    : QDialog(parent, Qt::Tool), scrlbx(new QScrollArea(this)), btnOk(NewButton(this, "btnOk", QStringLiteral("OK")))
{
    setObjectName(QStringLiteral("fmReasonCodes"));
    setWindowTitle(QStringLiteral("Коды причин изменения сведений о ККТ"));
    scrlbx->setObjectName(QStringLiteral("scrlbx"));
    auto* content = new QWidget(scrlbx);
    auto* boxes = new QVBoxLayout(content);
    const std::vector<TReasonCode>& codes = ReasonCodes();
    for (size_t i = 0; i < codes.size(); ++i) {
        const TReasonCode& code = codes[i];
        QCheckBox* box = NewCheckBox(content, "", {});
        // Captions count from 1 while bits start at 0, so bit 4 is shown as "5. ...".
        box->setText(WrappedCaption(QStringLiteral("%1. %2").arg(code.bit + 1).arg(code.text), box->fontMetrics()));
        box->setObjectName(QStringLiteral("chk%1").arg(i));
        SetTag(box, code.bit);
        boxes->addWidget(box);
        FBoxes.push_back(box);
    }
    scrlbx->setWidget(content);
    scrlbx->setWidgetResizable(true);
    btnOk->setDefault(true);
    Bind(btnOk, &QPushButton::clicked, this, [this] { accept(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scrlbx);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnOk);
    layout->addLayout(bottom);
    // Wide enough for the longest reason text beside the vertical scroll bar.
    const QMargins margins = layout->contentsMargins();
    const int width = content->sizeHint().width() + scrlbx->verticalScrollBar()->sizeHint().width()
        + 2 * scrlbx->frameWidth() + margins.left() + margins.right();
    // Never narrower than 480 pixels; the height is fixed at 420 and the scroll area takes what
    // the button row leaves.
    resize(qMax(480, width), 420);
    Instance = this;
}

TfmReasonCodes::~TfmReasonCodes()
{
    // Clears the pointer only while it still names this dialog, so destroying an older instance
    // does not drop a newer one.
    if (Instance == this)
        Instance = nullptr;
}

void TfmReasonCodes::SetCode(quint32 code)
{
    for (QCheckBox* box : FBoxes)
        box->setChecked(((code >> Tag(box)) & 1U) != 0);
}

quint32 TfmReasonCodes::GetCode() const
{
    quint32 code = 0;
    for (const QCheckBox* box : FBoxes)
        if (box->isChecked())
            code |= 1U << Tag(box);
    return code;
}

// The wheel scrolls the list wherever the pointer is: vertically, or sideways with Shift.
void TfmReasonCodes::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    QScrollBar* bar
        = (event->modifiers() & Qt::ShiftModifier) ? scrlbx->horizontalScrollBar() : scrlbx->verticalScrollBar();
    // Subtracting makes a wheel turned away from the user, which gives a positive delta, move the
    // list up; a wheel that reports only a sideways delta uses that one instead.
    bar->setValue(bar->value() - delta);
    event->accept();
}

TfmReasonCodes& ReasonCodesDialog()
{
    if (!Instance)
        RaiseError(QStringLiteral("Диалог кодов причин не создан"));
    return *Instance;
}

} // namespace wizard
