#pragma once
// The one rule for a call the register may answer "busy": the call is made again while its
// answer is one its policy repeats, with the policy's pause after each such answer, until the
// policy's tries or time run out; the last answer is the result. Every caller's policy stands
// below, side by side. The pause and the clock go through one timer that tests replace, so that
// they step through the pauses without waiting.
#include "ResultCodes.h"

#include <QtGlobal>

#include <functional>

struct TRetryPolicy {
    bool (*repeatOn)(int code); // the answers after which the call is made again
    int maxTries; // calls in all, the first one included
    int pauseMs; // slept after each answer that repeats (0: the call is made again at once)
    int maxMs; // no call is made again once this much time has passed since the first (0: no limit)
};

namespace RetryPolicies {
// Printing a line of text (the driver's PrintText, the wizard's registration slip): five tries,
// a 50 ms pause after each busy answer (80 or 75).
inline constexpr TRetryPolicy PrintLine {IsBusy, 5, 50, 0};
// The wizard's registration-report and tag calls: made again at once while busy (80 or 75).
// A register that stays busy must not hold the step for ever: 100 calls or 10 s at most.
inline constexpr TRetryPolicy RegistrationCall {IsBusy, 100, 0, 10000};
// The test receipt pages' calls: made again at once while the register prints (80 only), with
// the same bound.
inline constexpr TRetryPolicy TestReceiptCall {[](int code) { return code == ResultCodes::Busy; }, 100, 0, 10000};
// The repeated-receipts page's receipt close (FNCloseCheckEx): made again at once while the
// register asks for it (50), with the same bound.
inline constexpr TRetryPolicy ReceiptClose {[](int code) { return code == ResultCodes::CloseRepeat; }, 100, 0, 10000};
} // namespace RetryPolicies

// The pause and the clock of the rule.
class IRetryTimer {
public:
    virtual ~IRetryTimer() = default;
    virtual void Sleep(int ms) = 0;
    // Milliseconds from any fixed start, never going back.
    virtual qint64 NowMs() = 0;
};

// Replaces the timer of the rule for its lifetime (tests only; not nested across threads).
class TScopedRetryTimer {
public:
    explicit TScopedRetryTimer(IRetryTimer& timer);
    TScopedRetryTimer(const TScopedRetryTimer&) = delete;
    TScopedRetryTimer& operator=(const TScopedRetryTimer&) = delete;
    ~TScopedRetryTimer();

private:
    IRetryTimer* FSaved;
};

// Makes the call, and again as the policy says; returns the last answer. `beforeRepeat`, when
// given, runs after each pause and before the call is made again (the test receipt pages let
// the window process its events there).
int CallRetrying(
    const TRetryPolicy& policy, const std::function<int()>& call, const std::function<void()>& beforeRepeat = {});
