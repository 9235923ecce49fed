#pragma once
// The wizard's steps: one row per step, in the order of their positions in the window.
#include "wizard/framework/ParamPage.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

struct TStepInfo {
    int Position = 0; // the step's place in the window's list
    TPageClass PageClass; // the step's class
    QString Caption; // shown in the title panel above the step
    QList<TPageClass> Next; // the classes the step stores as the next (its sources are read for them)
    std::function<std::unique_ptr<TParamPage>()> Create;
};

// The steps of the wizard in position order.
const QList<TStepInfo>& StepTable();
