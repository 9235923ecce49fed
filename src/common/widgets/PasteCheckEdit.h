#pragma once
// A single-line edit that checks a text before it is pasted: the check raises an error for a
// text it refuses, the error is shown by the default handler and nothing is inserted.
// Covers the paste shortcut, the context menu, the middle button and dropping.
#include <QLineEdit>

#include <functional>

class TPasteCheckEdit : public QLineEdit {
    Q_OBJECT
public:
    using TPasteCheck = std::function<void(const QString& text)>;

    explicit TPasteCheckEdit(QWidget* parent = nullptr);
    void setPasteCheck(TPasteCheck check) { FCheck = std::move(check); }
    // Pastes the clipboard text (or the selection's) when the check accepts it.
    void checkedPaste(bool selection = false);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TPasteCheck FCheck;
};
