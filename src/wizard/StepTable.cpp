#include "StepTable.h"

#include "fmuConnectDevice.h"
#include "fmuSearchDevice.h"
#include "fmuSelectPortType.h"
#include "fmuTCPParams.h"

namespace {
template <class T>
TStepInfo Step(int position, const QString& caption, QList<TPageClass> next)
{
    return {position, TPageClass::Of<T>(), caption, std::move(next), [] { return std::make_unique<T>(); }};
}
} // namespace

// One row per step that exists, in position order. The Next column lists the classes
// that the step's Next may store in the controller.
const QList<TStepInfo>& StepTable()
{
    static const QList<TStepInfo> table = {
        Step<TfmConnectDevice>(0, QStringLiteral("Подключите устройство"), {"TfmSelectPortType"}),
        Step<TfmSearchDevice>(1, QStringLiteral("Поиск устройств"), {"TfmSelectWorkType"}),
        Step<TfmSelectPortType>(18, QStringLiteral("Выберите тип подключения к ККТ"), {"TfmSearchDevice", "TfmTCPParams"}),
        Step<TfmTCPParams>(19, QStringLiteral("Параметры подключения по TCP"), {"TfmSelectWorkType"}),
    };
    return table;
}
