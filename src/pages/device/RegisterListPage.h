#pragma once
// The frame of the pages that list all registers of a kind into a memo: a caption block, one
// line per register, a stop button that interrupts the list between two registers, and the
// list's own end (interrupted, or a failing read) as the memo's last line.
#include "shell/Page.h"

#include <functional>

class QPlainTextEdit;
class QPushButton;
class TDriver;
class TMemoWriter;

class TRegisterListPage : public TPage {
    Q_OBJECT
public:
    explicit TRegisterListPage(QWidget* parent = nullptr);

protected:
    // Runs the list in the page bracket with the stop button enabled: clears the memo, writes
    // the caption block (an empty line, the caption, a blank and 54 "-"), then the list.
    void RunList(const QString& caption, const std::function<void(TDriver&)>& list);
    // Before each register: lets the lines so far reach the memo and, once stopped, ends the
    // list with "<Прервано пользователем>".
    void TestStop();
    // A failing read ends the list with "<Прервано в результате ошибки: %d %s>".
    static void CheckRead(TDriver& driver, int resultCode);
    void AddLine(const QString& line);

    QPlainTextEdit* Memo;
    QPushButton* btnStop;

private:
    bool FStopFlag = false;
    TMemoWriter* FWriter = nullptr; // while a list runs
};
