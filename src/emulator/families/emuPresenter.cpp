// The presenter and drawer family: OutputReceipt, OpenScreen, CloseScreen and OpenDrawer, with
// their sensors added to GetECRStatus.
#include "emulator/families/emuPresenter.h"

#include "emulator/EmuCall.h"
#include "emulator/EmuMethods.h"
#include "emulator/families/emuPaper.h"
#include "emulator/families/emuStatus.h"

using enum TFendrixMember;

namespace {

// The three OutputReceipt types. Any value outside 0 to 2 is refused with OutOfRange before the
// presenter's state changes.
enum TOutput { HandOut = 0, Hold = 1, HandOutHeld = 2 };

// True when paper printed since the last output waits in the presenter.
bool FreshPaper(TEmuDevice& device, const TEmuPresenterState& state)
{
    // The paper's `added` count only grows, so comparing it with the count taken at the last
    // output shows whether anything was printed since. For example, added 42 and takenItems 40
    // means two new items wait in the presenter.
    return device.state<TEmuPaperState>().added > state.takenItems;
}

int DoOutputReceipt(TEmuCall& call)
{
    TEmuDevice& device = call.device();
    auto& state = device.state<TEmuPresenterState>();
    const int type = call.inInt(ReceiptOutputType);
    call.inputInt(quint32(type), 1);
    if (type < HandOut || type > HandOutHeld)
        return EmuCode::OutOfRange;
    // An output needs something in the presenter: either paper printed since the last output, or a
    // receipt still held at the entrance or the exit. With none of these the call is refused and
    // no state changes.
    if (!FreshPaper(device, state) && !state.heldIn && !state.heldOut)
        return EmuCode::WrongState;
    // Taking the paper's current position marks everything printed so far as output. FreshPaper
    // then stays false until something more is printed.
    state.takenItems = device.state<TEmuPaperState>().added;
    // Hold sets only heldIn and HandOutHeld sets only heldOut, so at most one of them is set. A
    // plain HandOut clears both.
    state.heldIn = type == Hold;
    state.heldOut = type == HandOutHeld;
    return EmuCode::Ok;
}

int DoOpenScreen(TEmuCall& call)
{
    call.device().state<TEmuPresenterState>().screenOpen = true;
    return EmuCode::Ok;
}

int DoCloseScreen(TEmuCall& call)
{
    call.device().state<TEmuPresenterState>().screenOpen = false;
    return EmuCode::Ok;
}

int DoOpenDrawer(TEmuCall& call)
{
    const int drawer = call.inInt(DrawerNumber);
    call.inputInt(quint32(drawer), 1);
    // Drawer numbers run from 0 to DrawerCount - 1, that is 0 or 1. Only the shared status flag
    // opens; the drawer number is not kept.
    if (drawer < 0 || drawer >= EmuPresenter::DrawerCount)
        return EmuCode::OutOfRange;
    // The open flag lives in the status family's state, where a status read shows it. DrawerShown
    // then clears it on that read.
    call.device().state<TEmuStatusState>().drawerOpen = true;
    ++call.device().state<TEmuPresenterState>().drawerOpenings;
    return EmuCode::Ok;
}

// After a status read has shown the drawer open, it closes (unless it is held open).
int DrawerShown(TEmuCall& call)
{
    TEmuDevice& device = call.device();
    // A drawer that a test holds open keeps its flag through every status read. Otherwise the
    // first read that shows it open also closes it.
    if (!device.state<TEmuPresenterState>().drawerHeldOpen)
        device.state<TEmuStatusState>().drawerOpen = false;
    return EmuCode::Ok;
}

// The presenter's sensors in the long status.
int StatusSensors(TEmuCall& call)
{
    TEmuDevice& device = call.device();
    call.out(PresenterIn, EmuPresenter::PaperIn(device));
    call.out(PresenterOut, EmuPresenter::PaperOut(device));
    // The long status ends like the short one, so either status read closes a drawer that is not
    // held open.
    return DrawerShown(call);
}

} // namespace

namespace EmuPresenter {

bool PaperIn(TEmuDevice& device)
{
    TEmuDeviceLock lock(device.mutex());
    const auto& state = device.state<TEmuPresenterState>();
    // A receipt held inside always shows at the entrance. A receipt held at the exit hides fresh
    // paper from the entrance sensor until the next output.
    return state.heldIn || (!state.heldOut && FreshPaper(device, state));
}

bool PaperOut(TEmuDevice& device)
{
    TEmuDeviceLock lock(device.mutex());
    return device.state<TEmuPresenterState>().heldOut;
}

bool ScreenOpen(TEmuDevice& device)
{
    TEmuDeviceLock lock(device.mutex());
    return device.state<TEmuPresenterState>().screenOpen;
}

void HoldDrawerOpen(TEmuDevice& device, bool held)
{
    TEmuDeviceLock lock(device.mutex());
    device.state<TEmuPresenterState>().drawerHeldOpen = held;
}

int DrawerOpenings(TEmuDevice& device)
{
    TEmuDeviceLock lock(device.mutex());
    return device.state<TEmuPresenterState>().drawerOpenings;
}

} // namespace EmuPresenter

void RegisterEmuPresenter(TEmuMethodTable& table)
{
    constexpr const char* family = "presenter";
    table.addRegister(family, OutputReceipt, DoOutputReceipt, 0xFF72);
    table.addRegister(family, OpenScreen, DoOpenScreen, 0xFF73);
    table.addRegister(family, CloseScreen, DoCloseScreen, 0xFF74);
    table.addRegister(family, OpenDrawer, DoOpenDrawer, 0x28);
    // StatusSensors runs for the long status and DrawerShown alone for the short status. Both
    // clear the drawer flag after showing it.
    table.addContributor(GetECRStatus, StatusSensors);
    table.addContributor(GetShortECRStatus, DrawerShown);
}
