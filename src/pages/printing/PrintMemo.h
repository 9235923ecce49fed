#pragma once
// What the text printing pages share: the "Прервать" button of a loop, the memo's lines and
// their count, printing them one by one in a font, and loading or saving them as a text file.
#include <QPointer>
#include <QPushButton>
#include <QStringList>

class QFont;
class QLabel;
class QPlainTextEdit;
class TDriver;

// Disables a page's "Прервать" button when the scope ends. Declared before the page bracket,
// it runs after the bracket has enabled the page's buttons again.
class TStopButtonScope {
public:
    explicit TStopButtonScope(QPushButton* button) : FButton(button) { }
    ~TStopButtonScope()
    {
        if (FButton)
            FButton->setEnabled(false);
    }
    TStopButtonScope(const TStopButtonScope&) = delete;
    TStopButtonScope& operator=(const TStopButtonScope&) = delete;
    // Clears the loop's stop flag and enables the button.
    void Start(bool& stopFlag)
    {
        stopFlag = false;
        if (FButton)
            FButton->setEnabled(true);
    }

private:
    QPointer<QPushButton> FButton;
};

// "Courier New" (or the system's fixed-pitch font) for the memos and edits of printed text.
QFont CourierNewFont();

// The most characters a memo of printed text holds (typed, pasted, loaded or restored).
inline constexpr int MemoTextLimit = 4096;

// Lets the memo take most of the width beside its column of buttons.
void WidenMemo(QPlainTextEdit* memo);

// The memo's lines as a list control counts them: none for an empty memo, and a last empty
// line (after a final line break) is not one. Every character stays as typed (no-break
// spaces too).
QStringList MemoTextLines(const QPlainTextEdit* memo);
// Shows the memo's line count in the label now and on every change of the memo.
void ShowLineCount(QPlainTextEdit* memo, QLabel* label);
// For each line, while the stop flag is clear: StringForPrinting := the line, PrintStringWithFont
// and Check, then pending messages are handled.
void PrintLinesWithFont(TDriver& driver, const QStringList& lines, const bool& stopFlag);

// The filter of the text file dialogs.
QString TextFilesFilter();
// Replaces the memo's text with a text file chosen in the open dialog; nothing on cancel. A
// text longer than the memo takes is cut to fit, and the user is told so.
void LoadMemoFromFile(QPlainTextEdit* memo);
// Writes the memo's lines to a file chosen in the save dialog (which asks before overwriting);
// nothing on cancel. Text that Windows-1251 cannot hold is written as UTF-8 with a byte-order
// mark, so no character is lost and loading reads it back.
void SaveMemoToFile(const QPlainTextEdit* memo);
