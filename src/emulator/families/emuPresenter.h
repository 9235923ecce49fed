#pragma once
// The receipt presenter and the cash drawer of an emulated device. The presenter takes the
// paper printed since its last output; OutputReceipt hands it out, holds it inside, or
// presents it held at the exit, and the two sensors (PresenterIn, PresenterOut) show where it
// is. An opened drawer shows as open in the next status read, then closes by itself unless a
// test holds it open.
#include "emulator/EmuDevice.h"

struct TEmuPresenterState : TEmuFamilyState {
    explicit TEmuPresenterState(TEmuDevice&) { }
    qint64 takenItems = 0; // the paper's position (items ever printed) at the last output
    bool heldIn = false; // a receipt kept at the entrance
    bool heldOut = false; // a receipt presented and held at the exit
    bool screenOpen = false;
    bool drawerHeldOpen = false;
    int drawerOpenings = 0;
};

namespace EmuPresenter {
constexpr int DrawerCount = 2;
// The sensors: paper at the entrance of the presenter, at its exit.
bool PaperIn(TEmuDevice& device);
bool PaperOut(TEmuDevice& device);
bool ScreenOpen(TEmuDevice& device);
// Test face: keeps the drawer open after it was opened (a drawer nobody closes).
void HoldDrawerOpen(TEmuDevice& device, bool held);
int DrawerOpenings(TEmuDevice& device);
} // namespace EmuPresenter
