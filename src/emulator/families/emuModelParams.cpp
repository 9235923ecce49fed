// The model parameter family: ReadModelParamValue and ReadModelParam.
#include "emulator/families/emuModelParams.h"

#include "common/numbers/Hex.h"
#include "driver/FiscalTable.h"
#include "emulator/EmuCall.h"
#include "emulator/EmuMethods.h"
#include "emulator/EmuRecordFields.h"

using enum TFendrixMember;

namespace {

struct TParamInfo {
    int number;
    bool isInt;
    const char16_t* description;
};

constexpr TParamInfo Params[] = {
    {1, false, u"Датчик контрольной ленты"},
    {2, false, u"Оптический датчик контрольной ленты"},
    {3, false, u"Датчик рычага контрольной ленты"},
    {4, false, u"Датчик чековой ленты"},
    {5, false, u"Оптический датчик чековой ленты"},
    {6, false, u"Датчик рычага чековой ленты"},
    {7, false, u"Верхний датчик подкладного документа"},
    {8, false, u"Нижний датчик подкладного документа"},
    {9, false, u"Датчик крышки"},
    {10, false, u"Датчик переполнения ЭКЛЗ"},
    {11, false, u"Расчет налогов"},
    {12, true, u"Поле расчета налогов"},
    {13, false, u"Денежный ящик как презентер"},
    {14, false, u"Датчик денежного ящика"},
    {15, false, u"Датчик бумаги на входе презентера"},
    {16, false, u"Датчик бумаги на выходе презентера"},
    {17, false, u"Презентер"},
    {18, false, u"Команды презентера"},
    {19, false, u"Купюроприемник"},
    {20, false, u"Подкладной документ"},
    {21, false, u"Нефискальный документ"},
    {22, false, u"Контрольная лента"},
    {23, false, u"Клавиатура налогового инспектора"},
    {24, true, u"Ширина шрифта 1"},
    {25, true, u"Ширина шрифта 2"},
    {26, false, u"Перестановка байтов строки графики"},
    {27, true, u"Первая строка графики"},
    {28, false, u"Семейство Т"},
    {29, true, u"Количество цифр ИНН"},
    {30, true, u"Количество цифр РНМ"},
    {31, true, u"Надписи сторно"},
    {32, true, u"Идентификатор модели"},
    {34, false, u"Электронный журнал"},
    {35, false, u"Отрезчик"},
    {36, true, u"Пароль налогового инспектора по умолчанию"},
    {37, true, u"Пароль системного администратора по умолчанию"},
    {38, true, u"Количество цифр длинного РНМ"},
    {39, true, u"Количество цифр длинного заводского номера"},
    {40, false, u"Блокировка по паролю налогового инспектора"},
    {41, false, u"Ведущие нули ИНН"},
    {42, false, u"Ведущие нули РНМ"},
    {44, false, u"Альтернативный протокол"},
    {45, false, u"Перенос нефискальной строки"},
    {46, false, u"Перенос нефискальной строки шрифтом"},
    {47, false, u"Перенос фискальной строки"},
    {48, false, u"Перенос фискальной строки шрифтом"},
    {49, false, u"Старший кассир"},
    {50, false, u"Результат последней печати"},
    {51, false, u"Блочная загрузка графики"},
    {52, false, u"Описание ошибок"},
    {53, true, u"Максимальная длина команды"},
    {54, false, u"Флаги печати графики"},
    {55, true, u"Максимальная ширина строки"},
    {57, false, u"СКНО"},
    {71, false, u"Фискальный накопитель"},
    {72, true, u"Номер таблицы ФН"},
    {73, true, u"Номер таблицы ОФД"},
    {75, true, u"Номер таблицы номера автомата"},
};

const TParamInfo* Info(int number)
{
    for (const auto& p : Params)
        if (p.number == number)
            return &p;
    return nullptr;
}

QVariant Typed(int number, const QVariant& value)
{
    const TParamInfo* info = Info(number);
    return info && info->isInt ? QVariant(value.toInt()) : QVariant(value.toBool());
}

int DoReadModelParamValue(TEmuCall& call)
{
    const int number = call.inInt(ModelParamNumber);
    call.inputInt(quint32(number), 2);
    const QVariant value = EmuModelParams::Value(call.device(), number);
    if (!value.isValid())
        return EmuCode::OutOfRange;
    call.out(ModelParamValue, value);
    call.answer(value.typeId() == QMetaType::Bool ? QByteArray(1, value.toBool() ? 1 : 0) : IntToBin(value.toInt(), 4));
    return EmuCode::Ok;
}

int DoReadModelParam(TEmuCall& call)
{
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

TEmuModelParamsState::TEmuModelParamsState(TEmuDevice& device)
{
    const TEmuDeviceConfig& config = device.config();
    for (const auto& p : Params)
        values.insert(p.number, p.isInt ? QVariant(0) : QVariant(false));
    const bool legacy = config.preset == TEmuPreset::Legacy;
    const bool t = config.preset == TEmuPreset::T;
    auto set = [this](int number, const QVariant& value) { values[number] = Typed(number, value); };
    for (int sensor : {4, 5, 9, 14, 21})
        set(sensor, true);
    set(24, 12);
    set(25, 24);
    set(27, 1);
    set(28, t);
    set(29, 12);
    set(30, 16);
    set(32, config.modelId);
    set(34, legacy);
    set(35, true);
    set(37, 30);
    set(38, 20);
    set(39, 16);
    set(40, legacy);
    for (int wrap : {45, 46, 47, 48, 52, 54})
        set(wrap, true);
    set(51, !legacy);
    set(53, 250);
    set(55, legacy ? 0 : 72);
    set(71, !legacy);
    set(72, legacy ? 0 : t ? FiscalTable::TrevaltNumber : FiscalTable::Number);
    set(73, legacy ? 0 : t ? 15 : 19);
    set(75, legacy ? 0 : t ? 16 : 24);
    for (auto it = config.modelParams.constBegin(); it != config.modelParams.constEnd(); ++it)
        if (Info(it.key()))
            set(it.key(), it.value());
}

namespace EmuModelParams {

QVariant Value(TEmuDevice& device, int number)
{
    TEmuDeviceLock lock(device.mutex());
    return device.state<TEmuModelParamsState>().values.value(number);
}

int IntValue(TEmuDevice& device, int number) { return Value(device, number).toInt(); }

bool BoolValue(TEmuDevice& device, int number) { return Value(device, number).toBool(); }

void Set(TEmuDevice& device, int number, const QVariant& value)
{
    if (!Info(number))
        return;
    TEmuDeviceLock lock(device.mutex());
    device.state<TEmuModelParamsState>().values[number] = Typed(number, value);
}

int Count(TEmuDevice& device) { return int(Numbers(device).size()); }

QList<int> Numbers(TEmuDevice& device)
{
    TEmuDeviceLock lock(device.mutex());
    return device.state<TEmuModelParamsState>().values.keys();
}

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
