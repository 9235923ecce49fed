#pragma once
// Base of the program's own forms: the pages, the main window and the dialogs.
#include <QPointer>
#include <QWidget>

#include <functional>

class QEventLoop;
class QPushButton;

enum class TModalResult { None, Ok, Cancel };

class TBaseForm : public QWidget {
    Q_OBJECT
public:
    explicit TBaseForm(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~TBaseForm() override;

    // False: every enabled push button under the form is marked (its "Tag" := 1) and disabled,
    // and the focused one remembered. True: only the marked buttons are enabled again (mark
    // cleared) and the remembered one gets the focus back when it can take it.
    virtual void EnableButtons(bool value);

    // Shows the form as a modal window until it is closed; the result is what SetModalResult
    // set, Cancel when the form was closed in any other way.
    TModalResult ShowModal();
    TModalResult ModalResult() const { return FModalResult; }
    // Sets the result and closes the form.
    void SetModalResult(TModalResult result);
    // Enter presses the default button (or the focused push button); Escape the cancel button.
    void SetDefaultButton(QPushButton* button);
    void SetCancelButton(QPushButton* button);

protected:
    void closeEvent(QCloseEvent* event) override;
    static bool CanFocus(const QWidget* widget);

    QPointer<QWidget> FActiveControl;

private:
    QEventLoop* FModalLoop = nullptr;
    TModalResult FModalResult = TModalResult::None;
};

// Calls fn for every push button under root, each widget's children before the widget itself.
void ForEachPushButton(QWidget* root, const std::function<void(QPushButton*)>& fn);
