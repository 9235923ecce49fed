#pragma once
// Zelvik's start: what the program sets up before its forms, and the forms themselves, created
// in the order of the start and destroyed in the reverse order, so that the dialogs save their
// fields before the main window.
#include "common/settings/ParamStore.h"
#include "pages/fiscal/fmuExpayments.h"
#include "pages/fiscal/fmuReasonCodes.h"
#include "pages/receipts/fmuExpayments2.h"
#include "shell/fmuMain.h"

#include <optional>

// The application's names and title, Qt's Russian texts and the emulated registers (see
// EmuInstallForProgram; their memory is kept in `storeFile`, empty: in memory only, as the
// benchmarks keep it). Call once, after the application object.
void PrepareZelvik(const QString& storeFile);

struct TZelvikForms {
    TZelvikForms();

private:
    // The forms restore their controls from one reading of the settings store; it is let go
    // (and what loading changed written) once they all exist.
    std::optional<TParamsReadSharing> FStartRead {std::in_place};

public:
    TfmMain mainForm;
    TfmReasonCodes reasonCodes;
    TfmExPayments2 exPayments2;
    TfmExPayments exPayments;
};
