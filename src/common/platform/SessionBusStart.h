#pragma once
// The connection to the desktop's session bus, begun beside the start of a program with a user
// interface.
//
// Qt's accessibility support on Linux connects to the session bus when the first widget asks
// whether accessibility is active (a list view does as it is made), and the user-interface
// thread waits meanwhile: without a running session bus that means starting the bus's launcher
// as a process of its own and waiting for it. Started on a thread of its own once the
// application object exists, the connection is made while the program makes what it makes
// before its window; the accessibility support then finds it made (the same shared connection
// it would have made itself).
//
//     QApplication app(argc, argv);
//     TSessionBusStart bus;
#include <thread>

class TSessionBusStart {
public:
    // Call once the application object exists.
    TSessionBusStart();
    // Waits for the connection to be made (or found impossible).
    ~TSessionBusStart();
    TSessionBusStart(const TSessionBusStart&) = delete;
    TSessionBusStart& operator=(const TSessionBusStart&) = delete;

private:
    std::thread FThread;
};
