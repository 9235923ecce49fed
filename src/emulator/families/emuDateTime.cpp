// The clock family: SetDate, ConfirmDate and SetTime.
#include "emulator/families/emuDateTime.h"

#include "emulator/EmuCall.h"
#include "emulator/EmuMethods.h"
#include "emulator/EmuRecordFields.h"
#include "emulator/EmuWorld.h"

using enum TFendrixMember;

namespace {

// The year is sent as its last two digits.
QByteArray DateBytes(const QDate& date) { return EmuBytes({date.day(), date.month(), date.year() % 100}); }

// The date is recorded as input before it is validated. A valid date is only held as pending; the
// clock does not change until ConfirmDate sends the same date.
int DoSetDate(TEmuCall& call)
{
    const QDate date = call.in<QDateTime>(Date).date();
    call.input(DateBytes(date));
    if (!date.isValid())
        return EmuCode::WrongDate;
    call.device().state<TEmuDateTimeState>().pendingDate = date;
    return EmuCode::Ok;
}

// A missing or different date is refused and any pending date stays, so a later ConfirmDate with
// the right date still succeeds. The confirmed date keeps the register's current time of day.
int DoConfirmDate(TEmuCall& call)
{
    const QDate date = call.in<QDateTime>(Date).date();
    call.input(DateBytes(date));
    auto& state = call.device().state<TEmuDateTimeState>();
    if (!state.pendingDate || *state.pendingDate != date)
        return EmuCode::WrongDate;
    state.pendingDate.reset();
    const QDateTime now = EmuDateTime::Now(call.device());
    EmuDateTime::Set(call.device(), QDateTime(date, now.time()));
    return EmuCode::Ok;
}

// Takes effect immediately with no confirmation and keeps the register's current date.
int DoSetTime(TEmuCall& call)
{
    const QTime time = call.in<QDateTime>(Time).time();
    call.input(EmuBytes({time.hour(), time.minute(), time.second()}));
    const QDateTime now = EmuDateTime::Now(call.device());
    EmuDateTime::Set(call.device(), QDateTime(now.date(), time));
    return EmuCode::Ok;
}

} // namespace

namespace EmuDateTime {

QDateTime Now(TEmuDevice& device)
{
    TEmuDeviceLock lock(device.mutex());
    const qint64 offset = device.state<TEmuDateTimeState>().offsetMs;
    // (A local time moved by nothing is the same time, worked out again through the time zone.)
    const QDateTime now = EmuWorld().clock()->now();
    return offset == 0 ? now : now.addMSecs(offset);
}

// Stores the gap to the world clock, so register time keeps running with it. For example, world
// 12:00 and time 12:30 give an offset of 1,800,000 ms, and an hour later Now returns 13:30.
void Set(TEmuDevice& device, const QDateTime& time)
{
    TEmuDeviceLock lock(device.mutex());
    device.state<TEmuDateTimeState>().offsetMs = EmuWorld().clock()->now().msecsTo(time);
}

} // namespace EmuDateTime

// ---- Saved fields (EmuRecordFields.h) ----

template <typename Io> void Fields(Io& io, TEmuDateTimeState& x) { io(x.offsetMs, x.pendingDate); }

void RegisterEmuDateTime(TEmuMethodTable& table)
{
    EmuAddStateCodec<TEmuDateTimeState>(table, "clock");
    constexpr const char* family = "clock";
    table.addRegister(family, SetDate, DoSetDate, 0x22);
    table.addRegister(family, ConfirmDate, DoConfirmDate, 0x23);
    table.addRegister(family, SetTime, DoSetTime, 0x21);
}
