#include "SteppedRetryTimer.h"
#include "driver/BusyRetry.h"

#include <gtest/gtest.h>

namespace {

// Answers the scripted results in turn, then the last one for ever; counts the calls.
struct TScriptedCall {
    QList<int> answers;
    int calls = 0;
    int operator()() { return answers.value(calls++, answers.last()); }
};

} // namespace

// Every policy against the same scripts: which answers repeat the call, how often, with which
// pauses, and the answer that stands.
TEST(BusyRetry, EachPolicyRepeatsItsOwnAnswersWithItsPauseAndTries)
{
    struct TCase {
        const char* policyName;
        TRetryPolicy policy;
        QList<int> answers;
        int calls;
        QList<int> sleeps;
        int result;
    };
    using namespace RetryPolicies;
    const TCase cases[] = {
        // Printing a line: 80 and 75 alike, a pause after each busy answer, the last one too.
        {"PrintLine", PrintLine, {0}, 1, {}, 0},
        {"PrintLine", PrintLine, {80, 75, 0}, 3, {50, 50}, 0},
        {"PrintLine", PrintLine, {80, 75, 80, 80, 80, 0}, 5, {50, 50, 50, 50, 50}, 80},
        {"PrintLine", PrintLine, {75, 101}, 2, {50}, 101},
        {"PrintLine", PrintLine, {50}, 1, {}, 50},
        // The wizard's calls: 80 and 75 at once, up to 100 calls.
        {"RegistrationCall", RegistrationCall, {75, 80, 75, 0}, 4, {}, 0},
        {"RegistrationCall", RegistrationCall, {80}, 100, {}, 80},
        {"RegistrationCall", RegistrationCall, {2}, 1, {}, 2},
        // The test receipt pages: 80 only, at once.
        {"TestReceiptCall", TestReceiptCall, {80, 80, 0}, 3, {}, 0},
        {"TestReceiptCall", TestReceiptCall, {75, 0}, 1, {}, 75},
        {"TestReceiptCall", TestReceiptCall, {80}, 100, {}, 80},
        // The receipt close: 50 only, at once.
        {"ReceiptClose", ReceiptClose, {50, 50, 50, 0}, 4, {}, 0},
        {"ReceiptClose", ReceiptClose, {80, 0}, 1, {}, 80},
        {"ReceiptClose", ReceiptClose, {50}, 100, {}, 50},
    };
    for (const TCase& c : cases) {
        TSteppedRetryTimer timer;
        TScriptedCall call {c.answers};
        EXPECT_EQ(CallRetrying(c.policy, std::ref(call)), c.result) << c.policyName << " " << c.answers.first();
        EXPECT_EQ(call.calls, c.calls) << c.policyName << " " << c.answers.first();
        EXPECT_EQ(timer.sleeps, c.sleeps) << c.policyName << " " << c.answers.first();
    }
}

// A register that stays busy and is slow to answer: the bounded policies stop once their time
// is up, before their tries are; printing has no time limit and makes its five tries.
TEST(BusyRetry, TheTimeLimitEndsTheRepeatsOfASlowRegister)
{
    struct TCase {
        const char* policyName;
        TRetryPolicy policy;
        int busy;
        int calls;
    };
    using namespace RetryPolicies;
    // Each look at the clock finds 2.5 s gone: the fourth busy answer comes at 10 s.
    const TCase cases[] = {
        {"RegistrationCall", RegistrationCall, 75, 4},
        {"TestReceiptCall", TestReceiptCall, 80, 4},
        {"ReceiptClose", ReceiptClose, 50, 4},
        {"PrintLine", PrintLine, 80, 5},
    };
    for (const TCase& c : cases) {
        TSteppedRetryTimer timer(2500);
        TScriptedCall call {{c.busy}};
        EXPECT_EQ(CallRetrying(c.policy, std::ref(call)), c.busy) << c.policyName;
        EXPECT_EQ(call.calls, c.calls) << c.policyName;
    }
}

TEST(BusyRetry, TheHookRunsBeforeEachRepeatAndTheTimerIsGivenBack)
{
    QList<int> callsAtHook;
    TScriptedCall call {{80, 80, 0}};
    {
        TSteppedRetryTimer timer;
        EXPECT_EQ(CallRetrying(RetryPolicies::TestReceiptCall, std::ref(call), [&] { callsAtHook << call.calls; }), 0);
    }
    EXPECT_EQ(callsAtHook, (QList<int> {1, 2})) << "after the first and second call, before the next";

    // Nested replacements give the outer timer back when the inner one ends.
    TSteppedRetryTimer outer;
    {
        TSteppedRetryTimer inner;
        TScriptedCall busyOnce {{75, 0}};
        CallRetrying(RetryPolicies::PrintLine, std::ref(busyOnce));
        EXPECT_EQ(inner.sleeps, QList<int> {50});
    }
    TScriptedCall busyOnce {{75, 0}};
    CallRetrying(RetryPolicies::PrintLine, std::ref(busyOnce));
    EXPECT_EQ(outer.sleeps, QList<int> {50});
}
