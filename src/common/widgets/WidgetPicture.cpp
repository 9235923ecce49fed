#include "WidgetPicture.h"

#include "PaintedImage.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QStyle>

#include <atomic>
#include <optional>
#include <vector>

namespace {

std::atomic<int> Kept {0};

// What a line edit's look depends on besides what every widget's does; false when it paints
// what no key tells (a selection, an input mask). `caret`: where its caret would be, which
// tells where its text is scrolled to.
bool LineEditKey(const QLineEdit* edit, bool dragged, TPictureKey& key, QRect& caret)
{
    if (dragged || edit->hasSelectedText() || !edit->inputMask().isEmpty())
        return false;
    caret = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    key << 'e' << edit->hasFrame() << edit->isReadOnly() << static_cast<qint64>(edit->alignment())
        << static_cast<qint64>(edit->echoMode()) << edit->textMargins() << edit->actions().size()
        << edit->isClearButtonEnabled() << edit->cursorPosition() << caret << edit->displayText()
        << edit->placeholderText();
    return true;
}

// A drop-down list's, closed, not editable and not under the mouse (which part of it the mouse
// is over shows, and no key tells it).
bool ComboKey(const QComboBox* combo, TPictureKey& key)
{
    if (combo->isEditable() || (combo->view() && combo->view()->isVisible()) || combo->testAttribute(Qt::WA_UnderMouse))
        return false;
    key << 'c' << combo->currentIndex() << combo->currentText() << combo->itemIcon(combo->currentIndex()).cacheKey()
        << combo->iconSize().width() << combo->iconSize().height() << combo->hasFrame() << combo->placeholderText()
        << combo->count();
    return true;
}

// A push button's or a check box's, not pressed and without a menu; other buttons paint
// themselves.
bool ButtonKey(const QAbstractButton* button, TPictureKey& key)
{
    if (button->isDown())
        return false;
    key << 'b' << button->text() << button->icon().cacheKey() << button->iconSize().width()
        << button->iconSize().height() << button->isCheckable() << button->isChecked();
    if (const auto* push = qobject_cast<const QPushButton*>(button)) {
        if (push->menu())
            return false;
        key << 'p' << push->isDefault() << push->autoDefault() << push->isFlat();
        return true;
    }
    if (const auto* check = qobject_cast<const QCheckBox*>(button)) {
        key << 'x' << static_cast<qint64>(check->checkState()) << check->isTristate();
        return true;
    }
    return false;
}

class TWidgetPictures : public QObject {
public:
    using QObject::QObject;

    static TWidgetPictures* Instance()
    {
        static QPointer<TWidgetPictures> instance;
        if (!instance)
            instance = new TWidgetPictures(QCoreApplication::instance());
        return instance;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
            FDragged.insert(watched);
            connect(watched, &QObject::destroyed, this, &TWidgetPictures::Forget, Qt::UniqueConnection);
            break;
        case QEvent::DragLeave:
        case QEvent::Drop: FDragged.remove(watched); break;
        case QEvent::Paint:
            if (watched->isWidgetType())
                return Paint(static_cast<QWidget*>(watched), event);
            break;
        default: break;
        }
        return false;
    }

private:
    void Forget(QObject* gone) { FDragged.remove(gone); }

    // True when the widget has been painted here, from its picture or by itself.
    bool Paint(QWidget* widget, QEvent* event)
    {
        // A large widget is painted by itself: its picture would cost more to keep and to copy.
        if (widget->hasFocus() || widget->isWindow() || qint64(widget->width()) * widget->height() > 64 * 1024
            || widget->graphicsEffect() || !widget->styleSheet().isEmpty() || !qApp->styleSheet().isEmpty()
            || !qFuzzyCompare(widget->devicePixelRatioF(), 1.0))
            return false;
        TPictureKey key('W');
        std::optional<QRect> caret;
        if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
            if (!LineEditKey(edit, FDragged.contains(widget), key, caret.emplace()))
                return false;
        } else if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
            if (!ComboKey(combo, key))
                return false;
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            if (!ButtonKey(button, key))
                return false;
        } else {
            return false;
        }
        QPainter painter(widget);
        const std::optional<QPoint> offset = WholeOffset(&painter);
        if (!offset)
            return false;
        const QRect device = widget->rect().translated(*offset);
        const QImage* image = Reached(&painter, device);
        thread_local std::vector<QRgb> rows;
        if (!image || !RowColours(*image, device, rows))
            return false;

        key << widget->width() << widget->height() << static_cast<qint64>(image->format())
            << static_cast<qint64>(reinterpret_cast<quintptr>(widget->style())) << widget->style()->name()
            << widget->palette().cacheKey() << widget->font() << widget->isEnabled() << widget->isActiveWindow()
            << widget->testAttribute(Qt::WA_UnderMouse) << static_cast<qint64>(widget->layoutDirection())
            << widget->contentsMargins() << rows;
        const QString name = key.text();
        QPixmap picture;
        if (QPixmapCache::find(name, &picture)) {
            painter.drawPixmap(0, 0, picture);
            return true;
        }
        painter.end();
        // Painted by itself; what it painted is kept when the paint left a line edit's text where
        // it was (a paint that scrolls the text is a look the key would not tell apart).
        static_cast<QObject*>(widget)->event(event);
        if (!caret
            || qobject_cast<const QLineEdit*>(widget)->inputMethodQuery(Qt::ImCursorRectangle).toRect() == *caret) {
            QPixmapCache::insert(name, QPixmap::fromImage(image->copy(device)));
            ++Kept;
        }
        return true;
    }

    // The line edits a drag is over: they show a caret where the text would drop, without focus.
    QSet<const QObject*> FDragged;
};

} // namespace

void KeepPictures(QWidget* widget) { widget->installEventFilter(TWidgetPictures::Instance()); }

int WidgetPicturesKept() { return Kept; }
