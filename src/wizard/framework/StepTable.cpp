/*
 * Builds, once, the list of every wizard step. Each row pairs a position, a class identity, a
 * caption and the classes that step may store in NextPageClass, with a factory that makes a new
 * step of that type; the window creates its steps from these rows. Next entries are plain class
 * names, so a step can name a following step without including its header. Those names are
 * compared with meta-object class names, so a name that fits no class matches no step.
 */
#include "StepTable.h"

#include "wizard/steps/fmuBeforeCloseFN.h"
#include "wizard/steps/fmuCalculationStateReport.h"
#include "wizard/steps/fmuCheckEthernet.h"
#include "wizard/steps/fmuCheckRNDIS.h"
#include "wizard/steps/fmuCheckStatus.h"
#include "wizard/steps/fmuCloseFN.h"
#include "wizard/steps/fmuConnectDevice.h"
#include "wizard/steps/fmuEthernetParams.h"
#include "wizard/steps/fmuFFD.h"
#include "wizard/steps/fmuFinalMessage.h"
#include "wizard/steps/fmuFiscalizationBefore.h"
#include "wizard/steps/fmuFiscalizationInfo.h"
#include "wizard/steps/fmuINN.h"
#include "wizard/steps/fmuKKTParamsX5.h"
#include "wizard/steps/fmuOFDExchangeState.h"
#include "wizard/steps/fmuOFDParams.h"
#include "wizard/steps/fmuOpenRegParamsX5.h"
#include "wizard/steps/fmuRNDISParams.h"
#include "wizard/steps/fmuRegParamsX5.h"
#include "wizard/steps/fmuSearchDevice.h"
#include "wizard/steps/fmuSelectClientType.h"
#include "wizard/steps/fmuSelectNetType.h"
#include "wizard/steps/fmuSelectPortType.h"
#include "wizard/steps/fmuSelectWorkType.h"
#include "wizard/steps/fmuSerial.h"
#include "wizard/steps/fmuTCPParams.h"
#include "wizard/steps/fmuUserParams.h"
#include "wizard/steps/fmuWiFiParams.h"
#include "wizard/steps/fmuWorkMode.h"

namespace {
template <class T> TStepInfo Step(int position, const QString& caption, QList<TPageClass> next)
{
    // TPageClass::Of<T> takes the name from T's meta-object, so the row's class is exactly the
    // class its factory makes. The lambda captures nothing and returns a new default-constructed T
    // on each call.
    return {position, TPageClass::Of<T>(), caption, std::move(next), [] { return std::make_unique<T>(); }};
}
} // namespace

// One row per step that exists, in position order. The Next column lists exactly the classes
// that the step stores in the controller's NextPageClass; a test reads the wizard's sources and
// fails on a class a step can store that its row does not list, and on one listed but never
// stored.
const QList<TStepInfo>& StepTable()
{
    // Positions run from 0 to 30 without gaps, in order, so a row's index equals its Position.
    // Captions may repeat: three status-check steps share one. A registration traced through the
    // Next columns: job choice (2) → status check (29) → serial (4) → client type (3) → FFD (22) →
    // OFD settings (5) → user params (6) → INN (8) → work mode (7) → before fiscalization (9) →
    // fiscalization info (10) → final message (17) → connect device (0).
    static const QList<TStepInfo> table = {
        Step<TfmConnectDevice>(0, QStringLiteral("Подключите устройство"), {"TfmSelectPortType"}),
        Step<TfmSearchDevice>(1, QStringLiteral("Поиск устройств"), {"TfmSelectWorkType"}),
        Step<TfmSelectWorkType>(2, QStringLiteral("Выберите тип работы"),
            {"TFmCheckStatusBeforeRegistration", "TfmKKTParamsX5", "TFmCheckStatusBeforeReRegistration",
                "TfmCalculationStateReport", "TFmCheckStatusBeforeCloseFN", "TfmOFDParams"}),
        Step<TfmSelectClientType>(3, QStringLiteral("Выберите тип работы"), {"TfmFFD"}),
        Step<TfmEnterSerial>(4, QStringLiteral("Введите заводской номер"), {"TfmKKTParamsX5", "TfmSelectClientType"}),
        Step<TfmOFDParams>(5, QStringLiteral("Настройки ОФД"), {"TfmSelectNetType", "TfmUserParams"}),
        Step<TfmUserParams>(6, QStringLiteral("Настройки места установки ККТ"), {"TfmINN"}),
        Step<TfmWorkMode>(7, QStringLiteral("Тип налогообложения и режим работы ККТ"), {"TfmFiscalizationBefore"}),
        Step<TfmINN>(8, QStringLiteral("Введите ИНН и РНМ ККТ"), {"TfmWorkMode"}),
        Step<TfmFiscalizationBefore>(9, QStringLiteral("Регистрация ККТ"), {"TfmFiscalizationInfo"}),
        Step<TfmFiscalizationInfo>(10, QStringLiteral("Печать чека о фискализации"), {"TfmFinalMessage"}),
        Step<TfmSelectNetType>(11, QStringLiteral("Выберите тип подключения к ОФД"),
            {"TfmEthernetParams", "TfmWiFiParams", "TfmRNDISParams"}),
        Step<TfmEthernetParams>(12, QStringLiteral("Параметры Ethernet"), {"TfmCheckEthernet"}),
        Step<TfmRNDISParams>(13, QStringLiteral("Настройки подключения RNDIS"), {"TfmCheckRNDIS"}),
        Step<TfmWiFiParams>(14, QStringLiteral("Настройки подключения WiFi"), {"TfmOFDExchangeState"}),
        Step<TfmCheckRNDIS>(15, QStringLiteral("Проверка связи по RNDIS"), {"TfmOFDExchangeState"}),
        Step<TfmOFDExchangeState>(16, QStringLiteral("Проверка отправки данных в ОФД"), {"TfmFinalMessage"}),
        Step<TfmFinalMessage>(17, QStringLiteral("Завершение"), {"TfmConnectDevice"}),
        Step<TfmSelectPortType>(
            18, QStringLiteral("Выберите тип подключения к ККТ"), {"TfmSearchDevice", "TfmTCPParams"}),
        Step<TfmTCPParams>(19, QStringLiteral("Параметры подключения по TCP"), {"TfmSelectWorkType"}),
        Step<TfmCheckEthernet>(20, QStringLiteral("Проверка связи по Ethernet"), {"TfmOFDExchangeState"}),
        Step<TfmBeforeCloseFN>(21, QStringLiteral("Закрытие архива ФН"), {"TfmCloseFN"}),
        Step<TfmFFD>(22, QStringLiteral("Версия ФФД"), {"TfmOFDParams"}),
        Step<TfmCloseFN>(23, QStringLiteral("Закрытие архива ФН"), {"TfmSelectWorkType"}),
        Step<TfmKKTParamsX5>(24, QStringLiteral("Сохранить параметры ФР (X5)"), {"TfmOpenRegParamsX5"}),
        Step<TfmOpenRegParamsX5>(25, QStringLiteral("Открыть файл с парметрами (X5)"), {"TfmRegParamsX5"}),
        Step<TFmCheckStatusBeforeCloseFN>(26, QStringLiteral("Проверка состояния"), {"TfmBeforeCloseFN"}),
        Step<TfmRegParamsX5>(27, QStringLiteral("Параметры регистрации (X5)"), {"TfmFiscalizationBefore"}),
        Step<TfmCalculationStateReport>(
            28, QStringLiteral("Отчет о текущем состоянии расчетов"), {"TfmSelectWorkType"}),
        Step<TFmCheckStatusBeforeRegistration>(29, QStringLiteral("Проверка состояния"), {"TfmEnterSerial"}),
        Step<TFmCheckStatusBeforeReRegistration>(30, QStringLiteral("Проверка состояния"), {"TfmSelectClientType"}),
    };
    // Every call returns the same list, built on the first call, so callers can keep the
    // reference.
    return table;
}
