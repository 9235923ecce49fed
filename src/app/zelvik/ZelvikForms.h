#pragma once
// Zelvik's start: what the program sets up before its forms, and the forms themselves, created
// in the order of the start (the main window, then the dialogs) and destroyed in the reverse
// order, so that the dialogs save their fields before the main window.
#include "common/settings/ParamStore.h"
#include "pages/fiscal/fmuExpayments.h"
#include "pages/fiscal/fmuReasonCodes.h"
#include "pages/receipts/fmuExpayments2.h"
#include "shell/fmuMain.h"

#include <optional>
#include <thread>

// The application's names and title, Qt's Russian texts and the emulated registers (see
// EmuInstallForProgram; their memory is kept in `storeFile`, empty: in memory only, as the
// benchmarks keep it), their world made (its store opened). Call once, after the application
// object.
void PrepareZelvik(const QString& storeFile);
// The same without making the registers' world: the main window makes it where it first reads
// a driver object, unless a TZelvikWorldOpening has made it by then.
void SetUpZelvik(const QString& storeFile);

// Makes the registers' world that SetUpZelvik set up (its store opened) on a thread of its own,
// while the program makes its main window up to the first reading of a driver object, which
// then waits for it. What the opening found is told once the event loop runs, as always.
class TZelvikWorldOpening {
public:
    TZelvikWorldOpening();
    // Waits for the world.
    ~TZelvikWorldOpening();
    TZelvikWorldOpening(const TZelvikWorldOpening&) = delete;
    TZelvikWorldOpening& operator=(const TZelvikWorldOpening&) = delete;

private:
    std::thread FThread;
};

struct TZelvikForms {
    // The main window.
    TZelvikForms();
    // The dialogs that live for the whole run (reason codes, the two additional payment types).
    // The first window does not need them: the program makes them once it has been painted,
    // before it handles the user's input.
    void MakeDialogs();
    // Shows the main window and makes the dialogs once it has been painted (ShowFirstWindow).
    void ShowMainWindow();

private:
    // The forms restore their controls from one reading of the settings store; it is let go
    // (and what loading changed written) once they all exist.
    std::optional<TParamsReadSharing> FStartRead {std::in_place};

public:
    TfmMain mainForm;
    std::optional<TfmReasonCodes> reasonCodes;
    std::optional<TfmExPayments2> exPayments2;
    std::optional<TfmExPayments> exPayments;
};
