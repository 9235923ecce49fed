/*
 * A line edit whose pastes all pass a check. Keyboard Paste, the context menu's Paste and a
 * middle-click selection paste each call checkedPaste. It reads the clipboard or the selection,
 * runs FCheck through RunGuarded, and inserts the text only when that returns true. Dropping is
 * switched off, so dropped text cannot skip the check.
 */
#include "PasteCheckEdit.h"

#include "common/errors/Errors.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

TPasteCheckEdit::TPasteCheckEdit(QWidget* parent) : QLineEdit(parent) { setAcceptDrops(false); }

void TPasteCheckEdit::checkedPaste(bool selection)
{
    if (isReadOnly())
        return;
    const QString text = QGuiApplication::clipboard()->text(selection ? QClipboard::Selection : QClipboard::Clipboard);
    // With no FCheck set, the guarded call does nothing.
    if (RunGuarded([&] {
            if (FCheck)
                FCheck(text);
        }))
        insert(text);
}

void TPasteCheckEdit::keyPressEvent(QKeyEvent* event)
{
    if (event == QKeySequence::Paste) {
        checkedPaste();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TPasteCheckEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    // popup does not wait for the menu, so the menu frees itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (auto* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"))) {
        // Drops the standard paste connection, so choosing Paste runs only the checked paste.
        disconnect(paste, &QAction::triggered, nullptr, nullptr);
        connect(paste, &QAction::triggered, this, [this] { checkedPaste(); });
    }
    menu->popup(event->globalPos());
}

void TPasteCheckEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // Where the platform has no selection, the base class handles the release.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        checkedPaste(true);
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}
