#pragma once
// "Nothing more happens": a value stays as it is while the event loop and the other threads
// go on for a while, long enough for a late call, hand-back or timer tick to show.
//
//     EXPECT_TRUE(StaysAsItIs([&] { return EmuWorld().journal().mark(); }));
//
// The value is read on every turn of the event loop: the check fails as soon as it changes,
// naming the value before and after; only a value that stays costs the whole quiet time.
#include "QtPrinters.h"

#include <QTest>

#include <gtest/gtest.h>

// Long enough for a queued hand-back or a worker's next call on a loaded machine; a check
// that waits for a timer passes a longer time (more than the timer's interval).
constexpr int QuietMs = 200;

template <typename Observe> testing::AssertionResult StaysAsItIs(Observe observe, int quietMs = QuietMs)
{
    const auto before = observe();
    auto after = before;
    if (QTest::qWaitFor(
            [&] {
                after = observe();
                return !(after == before);
            },
            quietMs))
        return testing::AssertionFailure()
            << "changed from " << testing::PrintToString(before) << " to " << testing::PrintToString(after);
    return testing::AssertionSuccess();
}
