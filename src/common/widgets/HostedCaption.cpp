#include "HostedCaption.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QSet>
#include <QStyle>
#include <QTextDocument>
#include <QTransform>

namespace {

// True when the label draws its text as one style call on its contents rectangle, left to right
// (QLabel's own paint for such a text, which the host repeats).
bool Qualifies(const QLabel* caption)
{
    const QString text = caption->text();
    const Qt::TextFormat format = caption->textFormat();
    return caption->parentWidget() && !caption->isWindow() && !text.isEmpty()
        && (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text))) && !text.contains(u'&')
        && !text.contains(u'\t') && !text.isRightToLeft() && !caption->wordWrap()
        && caption->frameShape() == QFrame::NoFrame && caption->frameWidth() == 0 && caption->margin() == 0
        && caption->indent() <= 0
        && !(caption->textInteractionFlags()
            & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable))
        && !caption->autoFillBackground() && caption->styleSheet().isEmpty() && qApp->styleSheet().isEmpty()
        && !caption->graphicsEffect() && !caption->internalWinId();
}

class THostedCaptions : public QObject {
public:
    using QObject::QObject;

    static THostedCaptions* Instance()
    {
        static QPointer<THostedCaptions> instance;
        if (!instance)
            instance = new THostedCaptions(QCoreApplication::instance());
        return instance;
    }

    bool Host(QLabel* caption)
    {
        if (FCaptions.contains(caption) || !caption->updatesEnabled() || !Qualifies(caption))
            return false;
        FCaptions.insert(caption);
        connect(caption, &QObject::destroyed, this, [this](QObject* gone) { FCaptions.remove(gone); });
        caption->installEventFilter(this);
        caption->parentWidget()->installEventFilter(this);
        caption->setUpdatesEnabled(false); // not painted by itself from now on
        Repaint(caption, caption->geometry());
        return true;
    }

    bool Hosted(const QLabel* caption) const { return FCaptions.contains(caption); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            if (watched->isWidgetType() && !FCaptions.contains(watched))
                return PaintHost(static_cast<QWidget*>(watched), static_cast<QPaintEvent*>(event));
            return false;
        }
        if (!FCaptions.contains(watched))
            return false;
        auto* caption = static_cast<QLabel*>(watched);
        switch (event->type()) {
        case QEvent::Move:
            Repaint(caption, QRect(static_cast<QMoveEvent*>(event)->oldPos(), caption->size()));
            Repaint(caption, caption->geometry());
            break;
        case QEvent::Resize:
            Repaint(caption, QRect(caption->pos(), static_cast<QResizeEvent*>(event)->oldSize()));
            Repaint(caption, caption->geometry());
            break;
        case QEvent::ParentChange:
            if (QWidget* host = caption->parentWidget()) {
                host->installEventFilter(this);
                Repaint(caption, caption->geometry());
            }
            break;
        case QEvent::EnabledChange:
        case QEvent::FontChange:
        case QEvent::PaletteChange:
        case QEvent::StyleChange:
        case QEvent::LayoutDirectionChange:
        case QEvent::ContentsRectChange: Repaint(caption, caption->geometry()); break;
        case QEvent::Show:
        case QEvent::Hide:
            // Shown or hidden by itself (shown or hidden with its host, it is painted or gone
            // with the whole host).
            if (caption->testAttribute(Qt::WA_WState_ExplicitShowHide))
                Repaint(caption, caption->geometry());
            break;
        default: break;
        }
        return false;
    }

private:
    static void Repaint(const QLabel* caption, const QRect& place)
    {
        if (QWidget* host = caption->parentWidget())
            host->update(place);
    }

    // The caption paints itself again (it no longer qualifies).
    void Release(QLabel* caption)
    {
        FCaptions.remove(caption);
        caption->removeEventFilter(this);
        caption->setUpdatesEnabled(true); // which repaints it
    }

    // Paints the host, then its captions within the event's region; true (the event is handled).
    bool PaintHost(QWidget* host, QPaintEvent* event)
    {
        static_cast<QObject*>(host)->event(event);
        const QRegion& region = event->region();
        QPainter painter;
        for (QObject* child : host->children()) {
            if (!FCaptions.contains(child))
                continue;
            auto* caption = static_cast<QLabel*>(child);
            const QRect place = caption->geometry();
            if (caption->isHidden() || !region.intersects(place))
                continue;
            if (!Qualifies(caption)) {
                Release(caption);
                continue;
            }
            if (!painter.isActive() && !painter.begin(host))
                return true;
            // As QLabel paints such a text: on its contents rectangle, in its font, palette
            // (whose colour group its state sets) and state, left to right.
            painter.resetTransform(); // the clip is set in the host's coordinates
            painter.setClipRect(place);
            painter.setTransform(QTransform::fromTranslate(place.x(), place.y()));
            if (painter.font() != caption->font())
                painter.setFont(caption->font());
            if (painter.layoutDirection() != caption->layoutDirection())
                painter.setLayoutDirection(caption->layoutDirection());
            const int align = QStyle::visualAlignment(Qt::LeftToRight, caption->alignment()) | Qt::TextExpandTabs;
            caption->style()->drawItemText(&painter, caption->contentsRect(), align | Qt::TextForceLeftToRight,
                caption->palette(), caption->isEnabled(), caption->text(), caption->foregroundRole());
        }
        return true;
    }

    QSet<const QObject*> FCaptions;
};

} // namespace

bool HostCaption(QLabel* caption) { return THostedCaptions::Instance()->Host(caption); }

bool IsHostedCaption(const QLabel* caption) { return THostedCaptions::Instance()->Hosted(caption); }
