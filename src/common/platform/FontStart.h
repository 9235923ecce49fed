#pragma once
// Fontconfig's set-up, begun beside the start of a program with a user interface.
//
// The first text a window measures makes Qt's font database ask fontconfig for its fonts, and
// fontconfig first reads its configuration files and font caches (FcInit): on Linux, a third of
// the instructions a program runs before its first window is mapped. Nothing else of the start
// needs it, so it can run on a thread of its own while the application object connects to the
// display and the program makes what it makes before its window. Qt then finds fontconfig set
// up, with the same configuration and fonts it would have read itself.
//
//     TFontConfigStart fonts; // before the application object
//     QApplication app(argc, argv);
//     ... what comes before the first window, nothing that measures or draws text ...
//     fonts.Wait();
//
// Where fontconfig is not among the program's libraries (another platform, or a Qt without it)
// nothing is started. A start retried after the display refused it (GuiStart.h) waits for the
// set-up first, so that the new start never cuts short fontconfig writing its caches.
#include "GuiStart.h"

#include <thread>

class TFontConfigStart {
public:
    TFontConfigStart();
    // Waits for the set-up (as Wait).
    ~TFontConfigStart();
    TFontConfigStart(const TFontConfigStart&) = delete;
    TFontConfigStart& operator=(const TFontConfigStart&) = delete;

    // Returns once fontconfig is set up: call before anything may measure or draw text (Qt
    // would otherwise set it up again beside this one).
    void Wait();

private:
    std::thread FThread;
    TEndBeforeNewStart FEndBeforeNewStart {[this] { Wait(); }};
};
