#pragma once
// The start of a program with a user interface.
//
// Qt ends a program with a fatal error (abort, SIGABRT) when no platform plugin can be
// initialised, which is what happens when the X server refuses the connection. A busy X
// server does refuse now and then (its listen queue is full: EAGAIN or ECONNRESET), so on
// a loaded machine a start may fail although the display is there. While the guard lives,
// that fatal error starts the program again after a short pause (a few times, with longer
// pauses), and when the display still refuses, the program ends with a Russian message and
// exit code 1 instead of a crash.
//
//     TGuiStart start(argc, argv);
//     QApplication app(argc, argv);
//     start.Started();
//
// Neither the new start (the process is replaced) nor the end after the last one runs a
// destructor. What the program begins before its application object and must end first (a
// thread that writes scratch files, which would be left behind) it registers with a
// TEndBeforeNewStart for as long as it lives.
#include <QtGlobal>

#include <functional>

class QWidget;

// While it lives, `end` is called, on the thread whose start failed, before the process is
// replaced by a new start or ended after the last one (those made later first); it ends what
// it stands for (waits for it or cancels it) and removes what that left. Without a TGuiStart, or
// once its start succeeded, it is never called.
class TEndBeforeNewStart {
public:
    explicit TEndBeforeNewStart(std::function<void()> end);
    ~TEndBeforeNewStart();
    TEndBeforeNewStart(const TEndBeforeNewStart&) = delete;
    TEndBeforeNewStart& operator=(const TEndBeforeNewStart&) = delete;

private:
    std::function<void()> FEnd;
    friend void EndBeforeNewStart();
};

class TGuiStart {
public:
    // Starts of one run of the program, the first included.
    static constexpr int MaxStarts = 6;
    // The environment variable that carries the number of the start to the next one.
    static constexpr const char* StartVariable = "LUMIDOR_GUI_START";

    // Call before the application object exists, with main's arguments.
    TGuiStart(int argc, char** argv);
    // Restores the previous message handler (when Started was not called).
    ~TGuiStart();
    TGuiStart(const TGuiStart&) = delete;
    TGuiStart& operator=(const TGuiStart&) = delete;

    // The application object exists: Qt's messages go to their handler again and programs
    // started from this one start counting afresh.
    void Started();

    // The text shown when every start failed.
    static QString FailureText(int starts);

private:
    bool FActive = true;
};

// Shows the program's first window and returns once it has been painted (or after a second when
// it is not), handling no user input meanwhile: input waits (it is not dropped) until the
// program has made what it makes once its first window is up. A window closed meanwhile ends
// the run as soon as the event loop runs (before it, Qt would not end it).
void ShowFirstWindow(QWidget& window);
