#pragma once
// The register's mode (ECRMode) and sub-mode (ECRAdvancedMode) as the status calls give them:
// the codes the programs act on or the emulated register reports. Every other code is only
// shown, with the driver's description of it.

namespace RegisterMode {
constexpr int SessionOpen = 2; // a session open for less than 24 hours
constexpr int SessionOver24h = 3; // a session open for 24 hours or more
constexpr int SessionClosed = 4;
constexpr int OpenDocument = 8; // a receipt or another document is open
constexpr int TestRun = 10;
} // namespace RegisterMode

namespace RegisterSubmode {
constexpr int PaperPresent = 0;
constexpr int PaperOutActive = 2; // the paper ran out while the register printed
} // namespace RegisterSubmode
