/*
 * Returns the process-wide controller and forwards the steps' requests to the window it holds.
 * Each forward is a no-op, or returns null, when no window is set.
 */
#include "Controller.h"

#include "wizard/fmuMain.h"

TController& Controller()
{
    static TController controller;
    return controller;
}

// The pointer is a QPointer, so it reads null once this window is destroyed, and the forwards
// below stop reaching it without a later SetMainWindow(nullptr).
void TController::SetMainWindow(wizard::TfmMain* window) { FMainWindow = window; }

wizard::TfmMain* TController::MainWindow() const { return FMainWindow; }

void TController::Next()
{
    if (FMainWindow)
        FMainWindow->Next();
}

void TController::Home()
{
    if (FMainWindow)
        FMainWindow->Home();
}

void TController::EnableNext(bool value)
{
    if (FMainWindow)
        FMainWindow->EnableNext(value);
}

void TController::EnablePrev(bool value)
{
    if (FMainWindow)
        FMainWindow->EnablePrev(value);
}

void TController::EnableHome(bool value)
{
    if (FMainWindow)
        FMainWindow->EnableHome(value);
}

void TController::EnableSettings(bool value)
{
    if (FMainWindow)
        FMainWindow->EnableSettings(value);
}

TParamPage* TController::FindPageByClass(const TPageClass& pageClass) const
{
    // Without a window no step exists to search, so the answer is null.
    return FMainWindow ? FMainWindow->FindPageByClass(pageClass) : nullptr;
}
