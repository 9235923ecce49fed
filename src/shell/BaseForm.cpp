/*
 * Gives every form three things. EnableButtons disables its push buttons during an action and
 * re-enables only those it disabled. It marks them through the widget tag, so buttons disabled for
 * other reasons stay disabled. ShowModal runs a nested event loop until the form closes; it shares
 * FModalLoop with closeEvent and the destructor, and either of them quits the loop. Enter and
 * Escape shortcuts press the default and cancel buttons.
 */
#include "BaseForm.h"

#include "common/widgets/FormBuilder.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QPushButton>
#include <QShortcut>

namespace {

// Tag value meaning that EnableButtons disabled the button; 0 clears it.
constexpr int DisabledMark = 1;

void ClickWhenUsable(QPushButton* button)
{
    // A shortcut does not follow its button's state, so the check is made at each key press.
    if (button && button->isEnabled() && button->isVisible())
        button->click();
}

} // namespace

void ForEachPushButton(QWidget* root, const std::function<void(QPushButton*)>& fn)
{
    for (QWidget* child : root->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        ForEachPushButton(child, fn);
        if (auto* button = qobject_cast<QPushButton*>(child))
            fn(button);
    }
}

TBaseForm::TBaseForm(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) { }

TBaseForm::~TBaseForm()
{
    // A form destroyed while ShowModal waits quits the loop that is waiting.
    if (FModalLoop)
        FModalLoop->quit();
}

bool TBaseForm::CanFocus(const QWidget* widget)
{
    return widget && widget->isVisible() && widget->isEnabled() && widget->focusPolicy() != Qt::NoFocus;
}

void TBaseForm::EnableButtons(bool value)
{
    ForEachPushButton(this, [this, value](QPushButton* button) {
        if (!value) {
            // Remembered before disabling, because a disabled button loses the focus.
            if (button->hasFocus())
                FActiveControl = button;
            // Already disabled buttons get no mark, so the later true call leaves them disabled.
            if (button->isEnabled()) {
                SetTag(button, DisabledMark);
                button->setEnabled(false);
            }
        } else if (Tag(button) == DisabledMark) {
            SetTag(button, 0);
            button->setEnabled(true);
            // FActiveControl is a QPointer, so a deleted button reads as null and gets no focus.
            if (button == FActiveControl && CanFocus(button))
                button->setFocus();
        }
    });
}

TModalResult TBaseForm::ShowModal()
{
    FModalResult = TModalResult::None;
    // Application modality blocks input to other windows, while the nested loop in DialogExec mode
    // keeps events flowing until it is quit.
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    QEventLoop loop;
    FModalLoop = &loop;
    loop.exec(QEventLoop::DialogExec);
    FModalLoop = nullptr;
    hide();
    setWindowModality(Qt::NonModal);
    if (FModalResult == TModalResult::None)
        FModalResult = TModalResult::Cancel;
    return FModalResult;
}

void TBaseForm::SetModalResult(TModalResult result)
{
    // Set before close(), because closing quits the loop and ShowModal reads the result right
    // after.
    FModalResult = result;
    close();
}

void TBaseForm::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // A close that was ignored leaves the loop running and the form shown.
    if (event->isAccepted() && FModalLoop)
        FModalLoop->quit();
}

void TBaseForm::SetDefaultButton(QPushButton* button)
{
    // Both the main Return key and the keypad Enter key.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(key, this);
        // The button is the context object, so the handler goes away with the button. A focused
        // push button takes precedence over the default one.
        connect(shortcut, &QShortcut::activated, button, [this, button] {
            auto* focused = qobject_cast<QPushButton*>(focusWidget());
            ClickWhenUsable(focused ? focused : button);
        });
    }
}

void TBaseForm::SetCancelButton(QPushButton* button)
{
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(shortcut, &QShortcut::activated, button, [button] { ClickWhenUsable(button); });
}
