#pragma once
// The busy rule's timer for tests, installed for its lifetime: a pause is only recorded and moves
// the clock on; each look at the clock may move it on by a fixed step too (a register slow to
// answer), so that a time limit is reached without waiting.
#include "driver/BusyRetry.h"

#include <QList>

class TSteppedRetryTimer final : public IRetryTimer {
public:
    explicit TSteppedRetryTimer(qint64 stepPerLookMs = 0) : FStep(stepPerLookMs), FScope(*this) { }
    void Sleep(int ms) override
    {
        sleeps.append(ms);
        now += ms;
    }
    qint64 NowMs() override { return now += FStep; }

    QList<int> sleeps; // the pauses asked for, in order
    qint64 now = 0;

private:
    qint64 FStep;
    TScopedRetryTimer FScope;
};
