#include "FontStart.h"

#include <QtGlobal>

#include <system_error>

#ifdef Q_OS_LINUX
#include <dlfcn.h>
#endif

TFontConfigStart::TFontConfigStart()
{
#ifdef Q_OS_LINUX
    // Qt's graphical library links fontconfig, so it is loaded with the program; it is looked up
    // rather than linked, so that the program does not depend on it where Qt does not.
    using TFcInit = int (*)();
    const auto init = reinterpret_cast<TFcInit>(dlsym(RTLD_DEFAULT, "FcInit"));
    if (!init)
        return;
    try {
        FThread = std::thread([init] { init(); });
    } catch (const std::system_error&) {
        // No thread to be had: Qt sets fontconfig up itself, as it always could.
    }
#endif
}

TFontConfigStart::~TFontConfigStart() { Wait(); }

void TFontConfigStart::Wait()
{
    if (FThread.joinable())
        FThread.join();
}
