#pragma once
// The connection to the desktop's session bus, begun beside the start of a program with a user
// interface.
//
// Qt's accessibility support on Linux connects to the session bus when the first widget asks
// whether accessibility is active (a list view does as it is made), and the user-interface
// thread waits meanwhile: without a running session bus that means starting the bus's launcher
// as a process of its own and waiting for it. Started on a thread of its own before the
// application object, the connection is made while the application object connects to the
// display and the program makes what it makes before its window; the accessibility support
// then finds it made (the same shared connection it would have made itself). Qt's D-Bus
// library needs no application object for it, and reads none of the program's names.
//
//     QThread::currentThread(); // this thread is the program's main thread for Qt
//     TSessionBusStart bus;
//     QApplication app(argc, argv);
#include <thread>

class TSessionBusStart {
public:
    // Call from the program's main thread, before or after the application object.
    TSessionBusStart();
    // Waits for the connection to be made (or found impossible).
    ~TSessionBusStart();
    TSessionBusStart(const TSessionBusStart&) = delete;
    TSessionBusStart& operator=(const TSessionBusStart&) = delete;

private:
    std::thread FThread;
};
