#pragma once
// A memo for marking codes that shows the group separator (0x1D) as "<0x1D>": typing the
// character inserts the six characters, pasting replaces it in the clipboard text (and in the
// clipboard itself) first.
#include <QPlainTextEdit>

class TBarcodeMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TBarcodeMemo(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
};

// The group separator as the memo shows it.
inline constexpr char GSMark[] = "<0x1D>";
// The memo's text as a code: line breaks removed, and with gsToChar every "<0x1D>" (any
// letter case) turned into the character 0x1D.
QString BarcodeText(const QString& memoText, bool gsToChar);
