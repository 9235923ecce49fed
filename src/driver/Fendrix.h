#pragma once
// TFendrix: the typed wrapper of a driver object. Property `Password` is read with
// Password() and written with setPassword(v); method `Beep` is int Beep(). The accessors
// are generated from FendrixMembers.inc. A failing access raises EError with its message.
#include "driver/FendrixBackend.h"

#include <vector>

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

#define FENDRIX_PROPERTY(Name, Type)                                                                                   \
    Fendrix##Type Name() const { return FendrixValue<Fendrix##Type>(get(TFendrixMember::Name)); }                      \
    void set##Name(const Fendrix##Type& value) { set(TFendrixMember::Name, QVariant::fromValue(value)); }
#define FENDRIX_METHOD(Name)                                                                                           \
    int Name() { return call(TFendrixMember::Name); }
#include "driver/FendrixMembers.inc"
#undef FENDRIX_PROPERTY
#undef FENDRIX_METHOD

private:
    std::unique_ptr<IFendrixBackend> FBackend;
};

// Holds a driver object's lock for a scope, so that a sequence of "set inputs, call, read
// outputs" is not interleaved with another thread's use of the same object. The caller keeps
// the object alive for the lock's scope.
class TFendrixLock {
public:
    explicit TFendrixLock(const TFendrix& driver);
    ~TFendrixLock();
    TFendrixLock(const TFendrixLock&) = delete;
    TFendrixLock& operator=(const TFendrixLock&) = delete;

private:
    friend class TFendrixUnlock;
    IFendrixBackend& FBackend;
    TFendrixLock* FOuter; // the lock this thread took before this one
    bool FHeld = true;
};

// Releases every TFendrixLock this thread holds for a scope and takes them again, in the
// order they were taken, when the scope ends. A thread that is about to wait for another
// thread (processing window messages, joining a worker) uses it, so that the other thread
// never waits for a lock held by the waiting one.
class TFendrixUnlock {
public:
    TFendrixUnlock();
    ~TFendrixUnlock();
    TFendrixUnlock(const TFendrixUnlock&) = delete;
    TFendrixUnlock& operator=(const TFendrixUnlock&) = delete;

private:
    std::vector<TFendrixLock*> FReleased; // innermost first
};
