// The model parameter family: ReadModelParamValue and ReadModelParam.
#include "emulator/families/emuModelParams.h"

#include "common/numbers/Hex.h"
#include "driver/LogicalTables.h"
#include "emulator/EmuCall.h"
#include "emulator/EmuMethods.h"
#include "emulator/EmuRecordFields.h"

using enum TFendrixMember;

namespace {

// The parameters served, in number order, with their descriptions; the kind of each is the
// driver's (ModelParams.h).
struct TParamInfo {
    // A ModelParam constant. Its kind comes from ModelParamKind, not from this table.
    int number;
    const char16_t* description;
};

// Only the numbers listed here exist: the constructor seeds each one, while Set and the
// configuration overrides ignore any other number.
constexpr TParamInfo Params[] = {
    {ModelParam::CapJrnSensor, u"Датчик контрольной ленты"},
    {ModelParam::CapJrnOpticalSensor, u"Оптический датчик контрольной ленты"},
    {ModelParam::CapJrnLeverSensor, u"Датчик рычага контрольной ленты"},
    {ModelParam::CapRecSensor, u"Датчик чековой ленты"},
    {ModelParam::CapRecOpticalSensor, u"Оптический датчик чековой ленты"},
    {ModelParam::CapRecLeverSensor, u"Датчик рычага чековой ленты"},
    {ModelParam::CapSlpDocumentHiSensor, u"Верхний датчик подкладного документа"},
    {ModelParam::CapSlpDocumentLoSensor, u"Нижний датчик подкладного документа"},
    {ModelParam::CapCoverSensor, u"Датчик крышки"},
    {ModelParam::CapEKLZOverflowSensor, u"Датчик переполнения ЭКЛЗ"},
    {ModelParam::CapTaxCalc, u"Расчет налогов"},
    {ModelParam::TaxCalcField, u"Поле расчета налогов"},
    {ModelParam::CapCashDrawerAsPresenter, u"Денежный ящик как презентер"},
    {ModelParam::CapCashDrawerSensor, u"Датчик денежного ящика"},
    {ModelParam::CapPrsPaperInSensor, u"Датчик бумаги на входе презентера"},
    {ModelParam::CapPrsPaperOutSensor, u"Датчик бумаги на выходе презентера"},
    {ModelParam::CapPresenter, u"Презентер"},
    {ModelParam::CapPresenterCommands, u"Команды презентера"},
    {ModelParam::CapBillAcceptor, u"Купюроприемник"},
    {ModelParam::CapSlip, u"Подкладной документ"},
    {ModelParam::CapNonfiscalDocument, u"Нефискальный документ"},
    {ModelParam::CapJournal, u"Контрольная лента"},
    {ModelParam::CapTaxKeyboard, u"Клавиатура налогового инспектора"},
    {ModelParam::Font1Width, u"Ширина шрифта 1"},
    {ModelParam::Font2Width, u"Ширина шрифта 2"},
    {ModelParam::SwapLineBytes, u"Перестановка байтов строки графики"},
    {ModelParam::FirstDrawLine, u"Первая строка графики"},
    {ModelParam::CapTrevalt, u"Семейство Т"},
    {ModelParam::InnDigitCount, u"Количество цифр ИНН"},
    {ModelParam::RnmDigitCount, u"Количество цифр РНМ"},
    {ModelParam::StornoCaptions, u"Надписи сторно"},
    {ModelParam::GetModelID, u"Идентификатор модели"},
    {ModelParam::CapEJournal, u"Электронный журнал"},
    {ModelParam::CapCutterPresent, u"Отрезчик"},
    {ModelParam::DefaultTaxPassword, u"Пароль налогового инспектора по умолчанию"},
    {ModelParam::DefaultSysPassword, u"Пароль системного администратора по умолчанию"},
    {ModelParam::LongRnmDigitCount, u"Количество цифр длинного РНМ"},
    {ModelParam::LongSerialDigitCount, u"Количество цифр длинного заводского номера"},
    {ModelParam::CapTaxPasswordLock, u"Блокировка по паролю налогового инспектора"},
    {ModelParam::CapInnLeadingZeros, u"Ведущие нули ИНН"},
    {ModelParam::CapRnmLeadingZeros, u"Ведущие нули РНМ"},
    {ModelParam::CapAltProtocol, u"Альтернативный протокол"},
    {ModelParam::CapWrapNonFiscalString, u"Перенос нефискальной строки"},
    {ModelParam::CapWrapWithFontNonFiscapString, u"Перенос нефискальной строки шрифтом"},
    {ModelParam::CapWrapFiscalString, u"Перенос фискальной строки"},
    {ModelParam::CapWrapWithFontFiscalString, u"Перенос фискальной строки шрифтом"},
    {ModelParam::CapChiefCashier, u"Старший кассир"},
    {ModelParam::CapLastPrintResult, u"Результат последней печати"},
    {ModelParam::CapLoadBlockGraphics, u"Блочная загрузка графики"},
    {ModelParam::CapErrorDescription, u"Описание ошибок"},
    {ModelParam::MaxCmdLength, u"Максимальная длина команды"},
    {ModelParam::CapPrintFlagsGraphics, u"Флаги печати графики"},
    {ModelParam::MaxLineWidth, u"Максимальная ширина строки"},
    {ModelParam::CapSKNO, u"СКНО"},
    {ModelParam::CapFN, u"Фискальный накопитель"},
    {ModelParam::FSTableNumber, u"Номер таблицы ФН"},
    {ModelParam::OFDTableNumber, u"Номер таблицы ОФД"},
    {ModelParam::AutomatTableNumber, u"Номер таблицы номера автомата"},
};

// Linear search of Params. The null returned for an unlisted number is what makes Set, the
// overrides and Description ignore or blank it.
const TParamInfo* Info(int number)
{
    for (const auto& p : Params)
        if (p.number == number)
            return &p;
    return nullptr;
}

// Coerces a value to the parameter's kind: toInt for an Int kind, toBool otherwise. So 5 given to
// a bool parameter is stored as true, and true given to an Int one as 1. An unlisted number falls
// through to bool.
QVariant Typed(int number, const QVariant& value)
{
    const TParamInfo* info = Info(number);
    return info && ModelParamKind(number) == TModelParamKind::Int ? QVariant(value.toInt()) : QVariant(value.toBool());
}

// The number is recorded as two bytes. QMap::value returns an invalid QVariant for an absent
// number, which becomes OutOfRange.
int DoReadModelParamValue(TEmuCall& call)
{
    const int number = call.inInt(ModelParamNumber);
    call.inputInt(quint32(number), 2);
    const QVariant value = EmuModelParams::Value(call.device(), number);
    if (!value.isValid())
        return EmuCode::OutOfRange;
    call.out(ModelParamValue, value);
    // Typed stores only bool or int, so the answer is one byte 0/1 for a bool and four bytes from
    // IntToBin for an int.
    call.answer(value.typeId() == QMetaType::Bool ? QByteArray(1, value.toBool() ? 1 : 0) : IntToBin(value.toInt(), 4));
    return EmuCode::Ok;
}

int DoReadModelParam(TEmuCall& call)
{
    // The index is a position in Numbers, which is ascending by number because QMap keys are
    // sorted. Negative or past-the-end indexes give OutOfRange. Unlike ReadModelParamValue, no
    // answer bytes are set.
    const int index = call.inInt(ModelParamIndex);
    call.inputInt(quint32(index), 2);
    const QList<int> numbers = EmuModelParams::Numbers(call.device());
    if (index < 0 || index >= numbers.size())
        return EmuCode::OutOfRange;
    const int number = numbers[index];
    call.out(ModelParamNumber, number);
    call.out(ModelParamDescription, EmuModelParams::Description(number));
    call.out(ModelParamValue, EmuModelParams::Value(call.device(), number));
    return EmuCode::Ok;
}

} // namespace

// Seeding runs in three passes. First every listed parameter gets Typed(0), so all exist as false
// or 0. Then the preset defaults are set. The configuration overrides come last, so they win over
// the preset, and unlisted override numbers are dropped.
TEmuModelParamsState::TEmuModelParamsState(TEmuDevice& device)
{
    const TEmuDeviceConfig& config = device.config();
    for (const auto& p : Params)
        values.insert(p.number, Typed(p.number, 0));
    // A preset that is neither Legacy nor T gets the non-legacy, non-T values below.
    const bool legacy = config.preset == TEmuPreset::Legacy;
    const bool t = config.preset == TEmuPreset::T;
    auto set = [this](int number, const QVariant& value) { values[number] = Typed(number, value); };
    // These sensors are on for every preset.
    for (int sensor : {ModelParam::CapRecSensor, ModelParam::CapRecOpticalSensor, ModelParam::CapCoverSensor,
             ModelParam::CapCashDrawerSensor, ModelParam::CapNonfiscalDocument})
        set(sensor, true);
    set(ModelParam::Font1Width, 12);
    set(ModelParam::Font2Width, 24);
    set(ModelParam::FirstDrawLine, 1);
    set(ModelParam::CapTrevalt, t);
    set(ModelParam::InnDigitCount, 12);
    set(ModelParam::RnmDigitCount, 16);
    set(ModelParam::GetModelID, config.modelId);
    set(ModelParam::CapEJournal, legacy);
    set(ModelParam::CapCutterPresent, true);
    set(ModelParam::DefaultSysPassword, 30);
    set(ModelParam::LongRnmDigitCount, 20);
    set(ModelParam::LongSerialDigitCount, 16);
    set(ModelParam::CapTaxPasswordLock, legacy);
    // The string wrap, error description and graphics print flag capabilities are on for every
    // preset.
    for (int wrap : {ModelParam::CapWrapNonFiscalString, ModelParam::CapWrapWithFontNonFiscapString,
             ModelParam::CapWrapFiscalString, ModelParam::CapWrapWithFontFiscalString, ModelParam::CapErrorDescription,
             ModelParam::CapPrintFlagsGraphics})
        set(wrap, true);
    set(ModelParam::CapLoadBlockGraphics, !legacy);
    set(ModelParam::MaxCmdLength, 250);
    set(ModelParam::MaxLineWidth, legacy ? 0 : 72);
    set(ModelParam::CapFN, !legacy);
    set(ModelParam::FSTableNumber, legacy ? 0 : t ? FiscalTable::TrevaltNumber : FiscalTable::Number);
    set(ModelParam::OFDTableNumber, legacy ? 0 : t ? OFDTable::TrevaltNumber : OFDTable::Number);
    set(ModelParam::AutomatTableNumber, legacy ? 0 : t ? AutomatTable::TrevaltNumber : AutomatTable::Number);
    for (auto it = config.modelParams.constBegin(); it != config.modelParams.constEnd(); ++it)
        if (Info(it.key()))
            set(it.key(), it.value());
}

namespace EmuModelParams {

// Takes the device lock. An unknown number yields an invalid QVariant, which IntValue turns into 0
// and BoolValue into false.
QVariant Value(TEmuDevice& device, int number)
{
    TEmuDeviceLock lock(device.mutex());
    return device.state<TEmuModelParamsState>().values.value(number);
}

int IntValue(TEmuDevice& device, int number) { return Value(device, number).toInt(); }

bool BoolValue(TEmuDevice& device, int number) { return Value(device, number).toBool(); }

// An unlisted number is ignored silently, so Count and Numbers never grow through Set.
void Set(TEmuDevice& device, int number, const QVariant& value)
{
    if (!Info(number))
        return;
    TEmuDeviceLock lock(device.mutex());
    device.state<TEmuModelParamsState>().values[number] = Typed(number, value);
}

// The lock is taken inside Numbers.
int Count(TEmuDevice& device) { return int(Numbers(device).size()); }

// Sorted ascending, since they are QMap keys; ReadModelParam indexes into this order.
QList<int> Numbers(TEmuDevice& device)
{
    TEmuDeviceLock lock(device.mutex());
    return device.state<TEmuModelParamsState>().values.keys();
}

// Needs no device: it reads the static table and gives an empty string for an unlisted number.
QString Description(int number)
{
    const TParamInfo* info = Info(number);
    return info ? QString::fromUtf16(info->description) : QString();
}

} // namespace EmuModelParams

// ---- Saved fields (EmuRecordFields.h) ----

template <typename Io> void Fields(Io& io, TEmuModelParamsState& x) { io(x.values); }

void RegisterEmuModelParams(TEmuMethodTable& table)
{
    EmuAddStateCodec<TEmuModelParamsState>(table, "model parameters");
    constexpr const char* family = "model parameters";
    table.addRegister(family, ReadModelParamValue, DoReadModelParamValue, 0xF7);
    table.addRegister(family, ReadModelParam, DoReadModelParam, 0xF6);
}
