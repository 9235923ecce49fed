#include "StepTable.h"

// One row per step that exists, in position order. The Next column lists the classes
// that the step's Next may store in the controller.
const QList<TStepInfo>& StepTable()
{
    static const QList<TStepInfo> table = {
    };
    return table;
}
