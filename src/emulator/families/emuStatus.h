#pragma once
// Status, metrics, error texts and versions of an emulated device. GetECRStatus and
// GetShortECRStatus fill what this family knows (identity, versions, clock, paper, flags);
// families with sessions, receipts and fiscal memory add their part as contributors.
#include "driver/RegisterMode.h"
#include "emulator/EmuDevice.h"

struct TEmuStatusState : TEmuFamilyState {
    explicit TEmuStatusState(TEmuDevice&) { }
    bool pointPosition = true; // prices with two decimals
    bool drawerOpen = false;
    bool lidOpen = false;
    int previousMode = RegisterMode::SessionClosed;
};

namespace EmuStatus {
// The description of a register mode (ECRMode) and of a sub-mode (ECRAdvancedMode).
QString ModeDescription(int mode);
QString AdvancedModeDescription(int mode);
} // namespace EmuStatus
