#pragma once
// TFendrix: the typed wrapper of a driver object. Property `Password` is read with
// Password() and written with setPassword(v); method `Beep` is int Beep(). The accessors
// are generated from FendrixMembers.inc. A failing access raises EError with its message.
#include "driver/FendrixBackend.h"

class TFendrix {
public:
    // A driver object over the backend of the factory in force.
    TFendrix();
    explicit TFendrix(std::unique_ptr<IFendrixBackend> backend);
    virtual ~TFendrix();
    TFendrix(const TFendrix&) = delete;
    TFendrix& operator=(const TFendrix&) = delete;

    IFendrixBackend& backend() const { return *FBackend; }

    // Untyped access by member.
    QVariant get(TFendrixMember member) const;
    void set(TFendrixMember member, const QVariant& value);
    int call(TFendrixMember member);

#define FENDRIX_PROPERTY(Name, Type)                                                           \
    Fendrix##Type Name() const { return FendrixValue<Fendrix##Type>(get(TFendrixMember::Name)); } \
    void set##Name(const Fendrix##Type& value) { set(TFendrixMember::Name, QVariant::fromValue(value)); }
#define FENDRIX_METHOD(Name) \
    int Name() { return call(TFendrixMember::Name); }
#include "driver/FendrixMembers.inc"
#undef FENDRIX_PROPERTY
#undef FENDRIX_METHOD

private:
    std::unique_ptr<IFendrixBackend> FBackend;
};

// Holds a driver object's lock for a scope, so that a sequence of "set inputs, call, read
// outputs" is not interleaved with another thread's use of the same object.
class TFendrixLock {
public:
    explicit TFendrixLock(const TFendrix& driver) : FBackend(driver.backend()) { FBackend.lock(); }
    ~TFendrixLock() { FBackend.unlock(); }
    TFendrixLock(const TFendrixLock&) = delete;
    TFendrixLock& operator=(const TFendrixLock&) = delete;

private:
    IFendrixBackend& FBackend;
};
