/*
 * Installs one event filter, owned by the root, on the combo boxes and spin boxes below it. A
 * wheel turn on a box without focus is sent to the viewport of the nearest scroll area above it,
 * at the same screen position, so the page scrolls instead. Boxes created after the call are not
 * covered.
 */
#include "FocusWheel.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QWheelEvent>

namespace {

class TFocusWheelFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* field = qobject_cast<QWidget*>(watched);
        // Focused boxes, non-wheel events and non-widgets pass through unchanged.
        if (event->type() != QEvent::Wheel || !field || field->hasFocus())
            return QObject::eventFilter(watched, event);
        const auto* wheel = static_cast<QWheelEvent*>(event);
        QAbstractScrollArea* area = nullptr;
        for (QWidget* w = field->parentWidget(); w && !area; w = w->parentWidget())
            area = qobject_cast<QAbstractScrollArea*>(w);
        if (!area) {
            event->ignore(); // the parents get the turn
            return true;
        }
        QWidget* viewport = area->viewport();
        // Mapped into the viewport so that the forwarded turn lands at the same screen point.
        const QPointF position = viewport->mapFromGlobal(wheel->globalPosition());
        QWheelEvent forwarded(position, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
            wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted());
        QCoreApplication::sendEvent(viewport, &forwarded);
        // Returning true keeps the box from handling the turn itself.
        event->accept();
        return true;
    }
};

} // namespace

void WheelOnlyWhenFocused(QWidget* root)
{
    auto* filter = new TFocusWheelFilter(root);
    const auto guard = [filter](QWidget* field) {
        // StrongFocus takes wheel focus away, so a turn cannot give the box focus first.
        field->setFocusPolicy(Qt::StrongFocus);
        field->installEventFilter(filter);
    };
    for (QComboBox* box : root->findChildren<QComboBox*>())
        guard(box);
    for (QAbstractSpinBox* box : root->findChildren<QAbstractSpinBox*>())
        guard(box);
}
