// The tables family: schema per preset, ReadTable, WriteTable, GetTableStruct, GetFieldStruct,
// InitTable, ExportTables, ImportTables and the tables dialog; DHCP and network endpoints.
#include "emulator/families/emuTables.h"

#include "common/numbers/Hex.h"
#include "common/numbers/RNM.h"
#include "common/platform/TextFile.h"
#include "common/text/CodePage.h"
#include "driver/FormatVersion.h"
#include "driver/LogicalTables.h"
#include "emulator/EmuCall.h"
#include "emulator/EmuMethods.h"
#include "emulator/EmuRecordFields.h"
#include "emulator/EmuUi.h"

#include <QFile>
#include <QTextStream>

#include <algorithm>

using enum TFendrixMember;

namespace {

// The largest unsigned 32-bit value. It bounds fields that hold a full 32-bit mask and is the
// upper limit Convert accepts for a number given as text.
constexpr qint64 Max32 = 4294967295LL;
constexpr int FSTable = FiscalTable::Number; // physical numbers of the base preset
constexpr int NetworkTable = 16;
constexpr int InterfacesTable = 21;
constexpr int WifiTable = 22;

// One row by default. Every field is a number named "Поле N", numbered from 1.
TEmuTable Filler(const QString& name, int fields = 1, int rows = 1)
{
    TEmuTable table {name, rows, {}};
    for (int i = 1; i <= fields; ++i)
        table.fields.append(EmuTables::Num(QStringLiteral("Поле %1").arg(i)));
    return table;
}

// A table of number fields named "Параметр N" with the given overrides.
TEmuTable Numbers(const QString& name, int fields, const QMap<int, TEmuField>& named)
{
    // Overrides are looked up by 1-based position, so an override whose position is greater than
    // fields is never used.
    TEmuTable table {name, 1, {}};
    for (int i = 1; i <= fields; ++i)
        table.fields.append(named.value(i, EmuTables::Num(QStringLiteral("Параметр %1").arg(i))));
    return table;
}

TEmuTable FSTableSchema()
{
    using namespace EmuTables;
    // Both serial fields are read-only mirrors. Stored returns the configured serial, not the
    // bytes kept in the table.
    TEmuField serial = Text(QStringLiteral("Заводской номер ККТ"), 20);
    serial.mirror = TEmuField::TMirror::Serial;
    serial.readOnly = true;
    TEmuField fnSerial = Text(QStringLiteral("Заводской номер ФН"), 16);
    fnSerial.mirror = TEmuField::TMirror::FNSerial;
    fnSerial.readOnly = true;
    namespace F = FiscalTable;
    const QMap<int, TEmuField> named = {
        {F::KKTSerial, serial},
        {F::INN, Text(QStringLiteral("ИНН"), 12)},
        {F::RNM, Text(QStringLiteral("РНМ"), 20)},
        {F::FNSerial, fnSerial},
        {F::User, Text(QStringLiteral("Пользователь"), 128, QStringLiteral("ООО \"ОБРАЗЕЦ\""))},
        {F::Cashier, Text(QStringLiteral("Кассир"), 64, QStringLiteral("Кассир"))},
        {F::Address, Text(QStringLiteral("Адрес расчетов"), 128, QStringLiteral("г. Москва, ул. Примерная, д. 1"))},
        {F::OFDName, Text(QStringLiteral("Наименование ОФД"), 64, QStringLiteral("ООО \"ОФД-ОБРАЗЕЦ\""))},
        {F::OFDUrl, Text(QStringLiteral("Адрес сайта ОФД"), 64, QStringLiteral("ofd.invalid"))},
        {F::OFDINN, Text(QStringLiteral("ИНН ОФД"), 12)},
        {F::TaxOfficeURL, Text(QStringLiteral("Адрес сайта ФНС"), 64, QStringLiteral("www.nalog.gov.ru"))},
        {F::PayPlace, Text(QStringLiteral("Место расчетов"), 128, QStringLiteral("Магазин"))},
        {F::SenderEmail, Text(QStringLiteral("Адрес электронной почты отправителя"), 64)},
        {F::AgentMask, Num(QStringLiteral("Признак агента"))},
        {F::WorkModeEx, Num(QStringLiteral("Дополнительные режимы работы"))},
        {F::ReasonCodesEx, Num(QStringLiteral("Дополнительные причины перерегистрации"), Max32)},
    };
    TEmuTable table {QStringLiteral("Фискальный накопитель"), 1, {}};
    // Positions 1..FieldCount are filled from the named map, and any position not named becomes a
    // numeric "Резерв N".
    for (int i = 1; i <= F::FieldCount; ++i)
        table.fields.append(named.value(i, Num(QStringLiteral("Резерв %1").arg(i))));
    return table;
}

TEmuTable OFDTableSchema()
{
    using namespace EmuTables;
    return TEmuTable {QStringLiteral("Параметры ОФД"), 1,
        {
            Text(QStringLiteral("Сервер ОФД"), 64, QStringLiteral("ofd.invalid")),
            Num(QStringLiteral("Порт ОФД"), 65535, 7777),
            Num(QStringLiteral("Таймаут чтения ответа, с"), 255, 60),
            Num(QStringLiteral("Таймер ФН"), 255, 60),
            Text(QStringLiteral("Сервер ОИСМ"), 64, QStringLiteral("km.invalid")),
            Num(QStringLiteral("Порт ОИСМ"), 65535, 7778),
        }};
}

TEmuTable AutomatTableSchema()
{
    return TEmuTable {QStringLiteral("Номер автомата"), 1, {EmuTables::Text(QStringLiteral("Номер автомата"), 20)}};
}

QMap<int, TEmuTable> PresetSchema(TEmuPreset preset)
{
    using namespace EmuTables;
    // Tables 1 to 17 are built for every preset. Preset T then adds its own fiscal, OFD and
    // automat tables and returns. Legacy returns only these. Every other preset adds the fiscal
    // and OFD tables and tables 20 to 23, plus the automat table.
    QMap<int, TEmuTable> s;
    s[1] = Numbers(QStringLiteral("Тип и режим кассы"), 29,
        {
            {16, Num(QStringLiteral("Форма печати чека"), 255, 1)},
            {29, Num(QStringLiteral("Вариант формы печати"), 255, 4)},
        });
    TEmuTable cashiers {QStringLiteral("Пароли кассиров и администраторов"), 30,
        {
            Num(QStringLiteral("Пароль"), 99999999), Text(QStringLiteral("Имя"), 24), // holds "Системный администратор"
        }};
    s[2] = cashiers;
    s[3] = Filler(QStringLiteral("Перевод времени"), 3);
    s[4] = TEmuTable {QStringLiteral("Текст в чеке"), 14, {Text(QStringLiteral("Строка"), 48)}};
    s[5] = TEmuTable {QStringLiteral("Наименования типов оплаты"), 16, {Text(QStringLiteral("Наименование"), 48)}};
    s[6] = TEmuTable {QStringLiteral("Налоговые ставки"), 6,
        {Num(QStringLiteral("Ставка"), 10000), Text(QStringLiteral("Наименование"), 16)}};
    s[7] = TEmuTable {QStringLiteral("Наименования отделов"), 16, {Text(QStringLiteral("Наименование"), 48)}};
    TEmuTable format = Numbers(QStringLiteral("Настройка формата чека"), 24, {});
    // Every field defaults to 1. Indexes are zero-based, so field 18 defaults to 2 and field 24 to
    // 5.
    for (auto& f : format.fields)
        f.def = qint64(1);
    format.fields[17].def = qint64(2);
    format.fields[23].def = qint64(5);
    s[8] = format;
    s[9] = Filler(QStringLiteral("Параметры отчетов"), 2);
    TEmuTable service = Numbers(QStringLiteral("Сервисная таблица"), 32,
        {
            {4, Num(QStringLiteral("Версия ФФД"), 255, FormatVersion::FFD12).asReadOnly()},
            {7, Num(QStringLiteral("Ширина ленты"), 1).asService()},
            {10, Num(QStringLiteral("Таймаут ФН, с"), 255, 30).asService()},
            {11, Num(QStringLiteral("Чувствительность датчика чековой ленты"), 255, 130).asService()},
            {14, Num(QStringLiteral("Обход ошибки ФН"), 1).asService()},
            {15, Num(QStringLiteral("Логирование"), 3).asService()},
            {29, Num(QStringLiteral("Версия ФФД для применения"), FormatVersion::Latest)},
            {32, Num(QStringLiteral("Режим регистрации"), 1)},
        });
    s[10] = service;
    s[11] = Filler(QStringLiteral("Параметры печати"), 2);
    s[12] = Filler(QStringLiteral("Параметры ЭЖ"), 2);
    s[13] = Filler(QStringLiteral("Параметры модуля"), 2);
    s[14] = TEmuTable {QStringLiteral("Модуль модернизации"), 1, {Num(QStringLiteral("Связь с платой"))}};
    s[15] = Filler(QStringLiteral("Резерв"), 2);
    // Field 1 is the static-IP switch and field 2 the DHCP state. Fields 3–18 hold four bytes each
    // of address, gateway, mask and DNS. Field 19 is the Socks5 switch, 20–23 the Socks5 address
    // and 24 its port. That makes 24 fields, the count IsNetwork requires.
    TEmuTable network {QStringLiteral("Сетевые параметры"), 1,
        {Num(QStringLiteral("Статический IP"), 1, 1), Num(QStringLiteral("Состояние DHCP")).asReadOnly()}};
    const QStringList parts
        = {QStringLiteral("IP-адрес"), QStringLiteral("Шлюз"), QStringLiteral("Маска"), QStringLiteral("DNS")};
    const qint64 defaults[4][4] = {{127, 0, 0, 1}, {127, 0, 0, 1}, {255, 255, 255, 0}, {0, 0, 0, 0}};
    for (int p = 0; p < 4; ++p)
        for (int b = 0; b < 4; ++b)
            network.fields.append(Num(QStringLiteral("%1, байт %2").arg(parts[p]).arg(b + 1), 255, defaults[p][b]));
    network.fields.append(Num(QStringLiteral("Socks5"), 1));
    for (int b = 0; b < 4; ++b)
        network.fields.append(Num(QStringLiteral("IP Socks5, байт %1").arg(b + 1)));
    network.fields.append(Num(QStringLiteral("Порт Socks5"), 65535));
    s[16] = network;
    s[17] = Numbers(QStringLiteral("Региональные настройки"), 66,
        {
            {3, Num(QStringLiteral("Режим работы"))},
            {12, Num(QStringLiteral("Печать реквизитов"), Max32)},
            {17, Num(QStringLiteral("Версия ФФД"), FormatVersion::Latest, FormatVersion::FFD12)},
            {18, Num(QStringLiteral("Форма печати позиции"))},
            {28, Num(QStringLiteral("Минимизация электронной формы"), Max32)},
            {56, Num(QStringLiteral("Форма печати итога"))},
            {66, Num(QStringLiteral("Часовая зона"), 11)},
        });
    // Preset T swaps table 14 for a reserve table and returns before the network tables are added.
    if (preset == TEmuPreset::T) {
        s[FiscalTable::TrevaltNumber] = FSTableSchema();
        s[14] = Filler(QStringLiteral("Резерв"), 2);
        s[OFDTable::TrevaltNumber] = OFDTableSchema();
        s[AutomatTable::TrevaltNumber] = AutomatTableSchema();
        return s;
    }
    if (preset == TEmuPreset::Legacy)
        return s;
    s[FSTable] = FSTableSchema();
    s[OFDTable::Number] = OFDTableSchema();
    // Five reserve fields, the response code, the details field and ten text lines make 17 fields,
    // all read-only.
    TEmuTable log {QStringLiteral("Лог обмена с ОФД"), 1, {}};
    for (int i = 1; i <= 5; ++i)
        log.fields.append(Num(QStringLiteral("Резерв %1").arg(i)).asReadOnly());
    log.fields.append(Num(QStringLiteral("Код ответа ОФД")).asReadOnly());
    log.fields.append(Num(QStringLiteral("Подробности")).asReadOnly());
    for (int i = 1; i <= 10; ++i)
        log.fields.append(Text(QStringLiteral("Строка %1").arg(i), 48).asReadOnly());
    s[20] = log;
    // NetworkEndpoints uses field 4 (TCP port, default 7779) and field 6 (the Wi-Fi switch).
    s[InterfacesTable] = TEmuTable {QStringLiteral("Сетевые интерфейсы"), 1,
        {
            Num(QStringLiteral("Резерв 1")),
            Num(QStringLiteral("Резерв 2")),
            Num(QStringLiteral("Интерфейс")),
            Num(QStringLiteral("TCP-порт"), 65535, 7779),
            Num(QStringLiteral("Резерв 5")),
            Num(QStringLiteral("Wi-Fi"), 1),
            Text(QStringLiteral("SSID"), 32),
            Text(QStringLiteral("Пароль Wi-Fi"), 64),
            Num(QStringLiteral("RNDIS"), 1),
        }};
    // Field 1 is the Wi-Fi DHCP switch. Field 2, the address text, becomes the Wi-Fi endpoint
    // host.
    s[WifiTable] = TEmuTable {QStringLiteral("Параметры Wi-Fi"), 1,
        {
            Num(QStringLiteral("DHCP"), 1, 1),
            Text(QStringLiteral("IP-адрес"), 15),
            Text(QStringLiteral("Маска"), 15),
            Text(QStringLiteral("Шлюз"), 15),
            Text(QStringLiteral("DNS"), 15),
        }};
    s[23] = Filler(QStringLiteral("Резерв"), 1);
    s[AutomatTable::Number] = AutomatTableSchema();
    return s;
}

QVariant StoredDefault(const TEmuField& field)
{
    // A text default is encoded in Windows-1251 and cut to the field size in bytes. A number is
    // kept as qint64, and a field with no valid default stores 0.
    if (field.text)
        return StringToWin1251(field.def.toString()).left(field.size);
    return field.def.isValid() ? QVariant(field.def.toLongLong()) : QVariant(qint64(0));
}

QList<QList<QVariant>> DefaultRows(const TEmuTable& table)
{
    QList<QVariant> row;
    for (const auto& field : table.fields)
        row.append(StoredDefault(field));
    // Every row is a copy of the same default row.
    return QList<QList<QVariant>>(table.rows, row);
}

void FillDefaults(TEmuTablesState& state, int number)
{
    // Overwrites all of the table's values. Table 2 also gets per-row passwords and names: row
    // index 0 gets password 1 and "Кассир 1", index 28 gets 29 and "Администратор", and index 29
    // gets 30 and "Системный администратор".
    state.values[number] = DefaultRows(state.schema[number]);
    if (number == 2) {
        // Cashiers and administrators: operator k has password k.
        auto& rows = state.values[2];
        for (int r = 0; r < rows.size(); ++r) {
            rows[r][0] = qint64(r + 1);
            const QString name = r == 29 ? QStringLiteral("Системный администратор")
                : r == 28                ? QStringLiteral("Администратор")
                                         : QStringLiteral("Кассир %1").arg(r + 1);
            rows[r][1] = StringToWin1251(name);
        }
    }
}

// A register that comes fiscalised holds the user's INN and the registration number made
// for it and the register's serial in its fiscal storage table, as a registration leaves them.
void FillRegistration(TEmuTablesState& state, const TEmuDeviceConfig& config)
{
    // Skipped when the preset has no fiscal table under that number, or when the table there has
    // another name, as after SetTable replaced it.
    const int table = config.preset == TEmuPreset::T ? FiscalTable::TrevaltNumber : FSTable;
    if (!state.values.contains(table) || state.schema[table].name != QStringLiteral("Фискальный накопитель"))
        return;
    const QString inn = QStringLiteral("7707083893");
    const QString rnm = BuildRNM(QStringLiteral("0000000001"), inn, config.serial, TRNMFieldFit::KeepWhole,
        [](QStringView text) { return text.toLatin1(); });
    // Stored values are zero-based while field numbers start at 1, so the INN field number is
    // reduced by one.
    state.values[table][0][FiscalTable::INN - 1] = StringToWin1251(inn);
    state.values[table][0][FiscalTable::RNM - 1] = StringToWin1251(rnm);
}

const TEmuField* FindField(const TEmuTablesState& state, int table, int field)
{
    const auto it = state.schema.constFind(table);
    // Fields are numbered from 1. The result is null when the table is absent or the field is
    // outside 1..field count.
    if (it == state.schema.constEnd() || field < 1 || field > it->fields.size())
        return nullptr;
    return &it->fields[field - 1];
}

bool HasRow(const TEmuTablesState& state, int table, int row)
{
    const auto it = state.schema.constFind(table);
    // Rows are numbered from 1 up to the schema's row count.
    return it != state.schema.constEnd() && row >= 1 && row <= it->rows;
}

bool IsNetwork(const TEmuTablesState& state)
{
    // Only a preset that adds the interfaces table, and whose network table has all 24 fields, has
    // network endpoints.
    return state.schema.contains(InterfacesTable) && state.schema.value(NetworkTable).fields.size() >= 24;
}

QList<TEmuEndpoint> NetworkEndpoints(TEmuTablesState& state)
{
    QList<TEmuEndpoint> endpoints;
    if (!IsNetwork(state))
        return endpoints;
    auto num = [&](int t, int f) { return state.values[t][0][f - 1].toLongLong(); };
    const int port = int(num(InterfacesTable, 4));
    if (num(NetworkTable, 1) == 1 || state.leased)
        endpoints.append({QStringLiteral("%1.%2.%3.%4")
                              .arg(num(NetworkTable, 3))
                              .arg(num(NetworkTable, 4))
                              .arg(num(NetworkTable, 5))
                              .arg(num(NetworkTable, 6)),
            port});
    // The Wi-Fi endpoint needs the Wi-Fi switch and the Wi-Fi DHCP field both at 1. Its host is
    // the trimmed Wi-Fi address text, and an empty text adds nothing.
    if (num(InterfacesTable, 6) == 1 && num(WifiTable, 1) == 1) {
        const QString host = Win1251ToString(state.values[WifiTable][0][1].toByteArray()).trimmed();
        if (!host.isEmpty())
            endpoints.append({host, port});
    }
    return endpoints;
}

// A read of the DHCP state: it reads 0 for the configured number of reads, then the lease
// is there (state 10, address 127.0.0.2).
void AdvanceDhcp(TEmuDevice& device, TEmuTablesState& state)
{
    // Acts only while DHCP runs on a network preset. With dhcpReadsBeforeLease set to 2, the first
    // two reads still see state 0, and the third sets the lease before its value is shown.
    if (!IsNetwork(state) || !state.dhcpStarted)
        return;
    if (state.dhcpReadsLeft > 0) {
        --state.dhcpReadsLeft;
        return;
    }
    state.dhcpStarted = false;
    state.leased = true;
    auto& values = state.values[NetworkTable][0];
    // values[1] is the DHCP state field. values[2..5] are address bytes 1–4.
    values[1] = qint64(10);
    const qint64 lease[4] = {127, 0, 0, 2};
    for (int i = 0; i < 4; ++i)
        values[2 + i] = lease[i];
    // With networkAtReboot the new lease's endpoints wait for ApplyNetwork or Reset. Otherwise
    // they are published at once.
    if (!device.config().networkAtReboot)
        state.networkEndpoints = NetworkEndpoints(state);
}

// The value of a field as stored, or the serial a mirror shows.
QVariant Stored(TEmuDevice& device, TEmuTablesState& state, int table, int row, int field)
{
    // Does no bounds check: callers must have passed the table, row and field through FindField
    // and HasRow.
    const TEmuField& f = state.schema[table].fields[field - 1];
    switch (f.mirror) {
    case TEmuField::TMirror::Serial: return StringToWin1251(device.config().serial);
    case TEmuField::TMirror::FNSerial: return StringToWin1251(device.config().fnSerial);
    case TEmuField::TMirror::None: break;
    }
    return state.values[table][row - 1][field - 1];
}

void ShowStructure(TEmuCall& call, const TEmuField& field)
{
    call.out(FieldName, field.name);
    call.out(FieldType, field.text);
    call.out(FieldSize, field.size);
    // Limits are shown as 32-bit patterns, so Max32 reads back as -1.
    call.out(MINValueOfField, int(quint32(field.min)));
    call.out(MAXValueOfField, int(quint32(field.max)));
}

void ShowValue(TEmuCall& call, const TEmuField& field, const QVariant& stored)
{
    // A text field also reports an integer when its trimmed text parses as one: "  42" gives 42,
    // anything else 0. The answer is the raw stored bytes.
    if (field.text) {
        const QString text = Win1251ToString(stored.toByteArray());
        bool ok = false;
        const qint64 number = text.trimmed().toLongLong(&ok);
        call.out(ValueOfFieldString, text);
        call.out(ValueOfFieldInteger, ok ? int(quint32(number)) : 0);
        call.answer(stored.toByteArray());
    } else {
        // A number is reported as its unsigned pattern, both as an integer and as decimal text.
        // The answer is field.size little-endian bytes, per IntToBin.
        const quint32 pattern = quint32(stored.toLongLong());
        call.out(ValueOfFieldInteger, int(pattern));
        call.out(ValueOfFieldString, QString::number(pattern));
        call.answer(IntToBin(pattern, field.size));
    }
}

// Table, row and field of the call; 93 when one of them does not exist.
int Locate(TEmuCall& call, int& table, int& row, int& field, bool needRow = true)
{
    // Inputs are recorded with table and field as one byte and row as two bytes. GetFieldStruct
    // passes needRow false, so its row is neither recorded nor checked.
    table = call.inInt(TableNumber);
    row = call.inInt(RowNumber);
    field = call.inInt(FieldNumber);
    call.inputInt(quint32(table), 1);
    if (needRow)
        call.inputInt(quint32(row), 2);
    call.inputInt(quint32(field), 1);
    auto& state = call.device().state<TEmuTablesState>();
    if (!FindField(state, table, field) || (needRow && !HasRow(state, table, row)))
        return EmuCode::NoTableOrField;
    return EmuCode::Ok;
}

int DoReadTable(TEmuCall& call)
{
    int table, row, field;
    if (const int code = Locate(call, table, row, field))
        return code;
    auto& state = call.device().state<TEmuTablesState>();
    const TEmuField& f = *FindField(state, table, field);
    // Reading the DHCP state field advances the lease countdown before the value is taken.
    if (table == NetworkTable && field == 2)
        AdvanceDhcp(call.device(), state);
    ShowStructure(call, f);
    ShowValue(call, f, Stored(call.device(), state, table, row, field));
    return EmuCode::Ok;
}

// Checks a value for a field and gives what would be stored; a positive code when refused.
int Convert(const TEmuField& field, const QVariant& value, QVariant& stored)
{
    // Text is never refused. A string is encoded and anything else is written as decimal digits,
    // and both are cut to the field size.
    if (field.text) {
        QByteArray bytes = value.typeId() == QMetaType::QString ? StringToWin1251(value.toString())
                                                                : QByteArray::number(value.toInt());
        stored = bytes.left(field.size);
        return EmuCode::Ok;
    }
    qint64 number = 0;
    // A number given as text must parse after trimming and lie between -2147483648 and Max32. A
    // number of another type is taken as it is.
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        number = value.toString().trimmed().toLongLong(&ok);
        if (!ok || number < -2147483648LL || number > Max32)
            return EmuCode::BadValue;
    } else {
        number = value.toLongLong();
    }
    // A 32-bit pattern: signed for fields that allow negatives, unsigned otherwise.
    const qint64 checked = field.min < 0 ? qint64(qint32(quint32(number))) : qint64(quint32(number));
    if (checked < field.min || checked > field.max)
        return EmuCode::OutOfRange;
    stored = qint64(quint32(number));
    return EmuCode::Ok;
}

int Write(TEmuCall& call, int table, int row, int field, const QVariant& value, bool checkPassword)
{
    TEmuDevice& device = call.device();
    auto& state = device.state<TEmuTablesState>();
    const TEmuField& f = *FindField(state, table, field);
    // Read-only and mirror fields are refused before the password is looked at. The service
    // password is demanded only for service fields and only when checkPassword is set.
    if (f.readOnly || f.mirror != TEmuField::TMirror::None)
        return EmuCode::ReadOnlyField;
    if (checkPassword && f.service && call.password() != device.config().servicePassword)
        return EmuCode::WrongPassword;
    QVariant stored;
    if (const int code = Convert(f, value, stored))
        return code;
    state.values[table][row - 1][field - 1] = stored;
    // Writing 0 to the static-IP switch starts DHCP, restarts the countdown, drops any lease and
    // sets the state field to 0. Writing 1 stops the countdown.
    if (IsNetwork(state) && table == NetworkTable && field == 1) {
        state.dhcpStarted = stored.toLongLong() == 0;
        state.dhcpReadsLeft = device.config().dhcpReadsBeforeLease;
        if (state.dhcpStarted) {
            state.leased = false;
            state.values[NetworkTable][0][1] = qint64(0);
        }
    }
    // Endpoints follow writes to any of the three network tables at once, unless networkAtReboot
    // defers them to ApplyNetwork.
    if ((table == NetworkTable || table == InterfacesTable || table == WifiTable) && !device.config().networkAtReboot)
        state.networkEndpoints = NetworkEndpoints(state);
    return EmuCode::Ok;
}

int DoWriteTable(TEmuCall& call)
{
    int table, row, field;
    if (const int code = Locate(call, table, row, field))
        return code;
    auto& state = call.device().state<TEmuTablesState>();
    const TEmuField& f = *FindField(state, table, field);
    // The value comes from the value property the caller wrote last (else the field's type).
    bool useText = f.text;
    if (call.wasWritten(ValueOfFieldString) || call.wasWritten(ValueOfFieldInteger))
        useText = call.writtenLater(ValueOfFieldString, ValueOfFieldInteger);
    const QVariant value
        = useText ? QVariant(call.inString(ValueOfFieldString)) : QVariant(call.inInt(ValueOfFieldInteger));
    // The value is recorded as the input bytes: text in Windows-1251, or a number as field-size
    // binary.
    call.input(useText ? StringToWin1251(value.toString()) : IntToBin(quint32(value.toInt()), f.size));
    if (const int code = Write(call, table, row, field, value, true))
        return code;
    // The value is shown as stored after conversion, that is truncated text or the unsigned
    // pattern, not as the caller sent it.
    ShowStructure(call, f);
    ShowValue(call, f, Stored(call.device(), state, table, row, field));
    return EmuCode::Ok;
}

int DoGetTableStruct(TEmuCall& call)
{
    const int table = call.inInt(TableNumber);
    // The table number is recorded as one byte. An unknown table gives NoTableOrField.
    call.inputInt(quint32(table), 1);
    const auto& state = call.device().state<TEmuTablesState>();
    const auto it = state.schema.constFind(table);
    if (it == state.schema.constEnd())
        return EmuCode::NoTableOrField;
    call.out(TableName, it->name);
    call.out(RowNumber, it->rows);
    call.out(FieldNumber, int(it->fields.size()));
    return EmuCode::Ok;
}

int DoGetFieldStruct(TEmuCall& call)
{
    int table, row, field;
    if (const int code = Locate(call, table, row, field, false))
        return code;
    ShowStructure(call, *FindField(call.device().state<TEmuTablesState>(), table, field));
    return EmuCode::Ok;
}

// Restores every table's values to the preset's (the schema stays).
int DoInitTable(TEmuCall& call)
{
    auto& state = call.device().state<TEmuTablesState>();
    // Each table in the schema is refilled through FillDefaults, so the cashier passwords and
    // names come back as well.
    for (auto it = state.schema.constBegin(); it != state.schema.constEnd(); ++it)
        FillDefaults(state, it.key());
    return EmuCode::Ok;
}

// A field holding a separator, a quote or a line break is quoted, so that it reads back whole.
QString CsvText(const QString& text)
{
    const auto special = [](QChar c) { return c == u';' || c == u'"' || c == u'\n' || c == u'\r'; };
    // Example: a;b becomes "a;b", and say "hi" becomes "say ""hi""". Text without any of the four
    // characters is written unchanged.
    if (std::none_of(text.begin(), text.end(), special))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The records of a CSV text with the number of the line each starts on. A record ends at a
// line break (LF, CR LF or CR) outside quotes; one inside quotes belongs to the field.
QList<QPair<int, QString>> CsvRecords(const QString& text)
{
    QList<QPair<int, QString>> records;
    QString current;
    int line = 1;
    int start = 1;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Every quote flips the state, so a doubled quote inside a quoted field leaves it
        // unchanged.
        if (c == u'"')
            quoted = !quoted; // "" inside quotes toggles twice
        if (c != u'\n' && c != u'\r') {
            current += c;
            continue;
        }
        const bool crlf = c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n';
        ++line;
        if (quoted) {
            current += c;
            if (crlf)
                current += text[++i];
            continue;
        }
        if (crlf)
            ++i;
        records.append({start, current});
        current.clear();
        start = line;
    }
    // A final record without a line break is kept. Blank records between breaks are kept as empty
    // strings for the caller to skip.
    if (!current.isEmpty())
        records.append({start, current});
    return records;
}

// Splits one CSV record into its fields ("" inside quotes is a quote).
QStringList CsvFields(const QString& line)
{
    QStringList fields;
    QString current;
    bool quoted = false;
    // Example: 4;1;1;"x;""y""" gives four fields, the last being x;"y". The result always has at
    // least one field, so an empty record gives one empty field.
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
                current += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u';') {
            fields.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    fields.append(current);
    return fields;
}

// The refusal of a tables file without a name: a driver-side argument error that says so.
int NoFileName(TEmuCall& call)
{
    // Sets the result's description before returning BadArgument.
    call.describe(QStringLiteral("Не задано имя файла"));
    return EmuCode::BadArgument;
}

// Writes every field of every table as "table;row;field;value" after a header line (UTF-8),
// through a temporary file that replaces the named one only when all was written. Records
// end with the system's line break; a line break inside a quoted text is written as it is.
int DoExportTables(TEmuCall& call)
{
#ifdef Q_OS_WIN
    const char* const eol = "\r\n";
#else
    const char* const eol = "\n";
#endif
    const QString name = call.inString(FileName).trimmed();
    if (name.isEmpty())
        return NoFileName(call);
    // The header is the exact text ImportTables requires as the first record.
    QString out = QStringLiteral("table;row;field;value") + QLatin1String(eol);
    auto& state = call.device().state<TEmuTablesState>();
    for (auto it = state.schema.constBegin(); it != state.schema.constEnd(); ++it)
        for (int r = 1; r <= it->rows; ++r)
            for (int f = 1; f <= it->fields.size(); ++f) {
                // Values go through Stored, so mirror fields export the configured serials.
                // Numbers are written as unsigned decimal.
                const QVariant value = Stored(call.device(), state, it.key(), r, f);
                const QString text = it->fields[f - 1].text ? CsvText(Win1251ToString(value.toByteArray()))
                                                            : QString::number(quint32(value.toLongLong()));
                out += QStringLiteral("%1;%2;%3;").arg(it.key()).arg(r).arg(f) + text + QLatin1String(eol);
            }
    // A failed write reports BadArgument and, per the comment above, leaves the named file as it
    // was.
    return WriteFileAtomically(name, out.toUtf8()) ? EmuCode::Ok : EmuCode::BadArgument;
}

// Applies one line of a tables file; a positive code when the line is refused.
int ImportLine(TEmuCall& call, TEmuTablesState& state, const QString& line)
{
    const QStringList parts = CsvFields(line);
    // Exactly four fields are needed, so a text value containing ';' must be quoted.
    if (parts.size() != 4)
        return EmuCode::BadValue;
    bool ok1 = false, ok2 = false, ok3 = false;
    const int table = parts[0].toInt(&ok1), row = parts[1].toInt(&ok2), field = parts[2].toInt(&ok3);
    if (!ok1 || !ok2 || !ok3)
        return EmuCode::BadValue;
    const TEmuField* f = FindField(state, table, field);
    if (!f || !HasRow(state, table, row))
        return EmuCode::NoTableOrField;
    // Read-only and mirror fields count as applied without being written, so an exported file
    // imports back whole.
    if (f->readOnly || f->mirror != TEmuField::TMirror::None)
        return EmuCode::Ok; // read-only fields are exported, not written back
    // The password check is off, so service fields are imported without the service password.
    // Network writes still start DHCP and update endpoints.
    return Write(call, table, row, field, QVariant(parts[3]), false);
}

// Reads a tables file written by ExportTables. A line that cannot be applied leaves every
// table as it was before the import, and the result's description names the line.
int DoImportTables(TEmuCall& call)
{
    const QString name = call.inString(FileName).trimmed();
    if (name.isEmpty())
        return NoFileName(call);
    QFile file(name);
    // Not in text mode: that would drop the carriage returns of quoted texts.
    if (!file.open(QIODevice::ReadOnly))
        return EmuCode::BadArgument;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    const QList<QPair<int, QString>> records = CsvRecords(in.readAll());
    auto& state = call.device().state<TEmuTablesState>();
    // A full copy of the state is kept, including DHCP and endpoints, so a refused line can roll
    // back every change made before it.
    const TEmuTablesState saved = state;
    int lineNumber = 1;
    int code = !records.isEmpty() && records[0].second.trimmed() == QLatin1String("table;row;field;value")
        ? EmuCode::Ok
        : EmuCode::BadValue;
    // Stops at the first refused line and skips blank records. lineNumber is the line where the
    // refused record starts.
    for (qsizetype i = 1; code == EmuCode::Ok && i < records.size(); ++i) {
        lineNumber = records[i].first;
        if (!records[i].second.trimmed().isEmpty())
            code = ImportLine(call, state, records[i].second);
    }
    if (code != EmuCode::Ok) {
        state = saved;
        // The description names the line and the error's text.
        call.describe(QStringLiteral("Строка %1 файла таблиц: %2").arg(lineNumber).arg(EmuErrorDescription(code)));
    }
    return code;
}

int DoShowTablesDlg(TEmuCall& call)
{
    int code = 0;
    // A failed connect returns the code connect set. The dialog then gets the connection settings,
    // the call's password and the parent window handle.
    if (!call.object().connect(code))
        return code;
    EmuUi().showTables(call.object().connectionSettings(), call.password(), call.inInt(ParentWnd));
    return EmuCode::Ok;
}

} // namespace

TEmuTablesState::TEmuTablesState(TEmuDevice& device)
{
    const TEmuDeviceConfig& config = device.config();
    // The schema comes from the preset, and every table is filled with defaults. A register whose
    // FN phase is not Fresh also gets the registration values. Endpoints are computed here
    // whatever networkAtReboot says.
    schema = PresetSchema(config.preset);
    for (auto it = schema.constBegin(); it != schema.constEnd(); ++it)
        FillDefaults(*this, it.key());
    if (config.fnPhase != TEmuFNPhase::Fresh)
        FillRegistration(*this, config);
    networkEndpoints = NetworkEndpoints(*this);
}

namespace EmuTables {

TEmuField Num(const QString& name, qint64 max, qint64 def, qint64 min)
{
    TEmuField field;
    field.name = name;
    field.min = min;
    field.max = max;
    field.def = def;
    // Size in bytes follows the range: 0..255 takes 1 and 0..65535 takes 2. Anything larger, or
    // any negative minimum, takes 4. A port with max 65535 gets 2 bytes, Max32 gets 4.
    field.size = max <= 255 && min >= 0 ? 1 : max <= 65535 && min >= 0 ? 2 : 4;
    return field;
}

TEmuField Text(const QString& name, int size, const QString& def)
{
    TEmuField field;
    field.name = name;
    field.text = true;
    field.size = size;
    // Text fields carry no numeric range. Convert never range-checks them.
    field.min = 0;
    field.max = 0;
    field.def = def;
    return field;
}

QVariant Field(TEmuDevice& device, int table, int row, int field)
{
    // Takes the device lock. A missing table, row or field gives an invalid QVariant. Text comes
    // back decoded and numbers as qint64.
    TEmuDeviceLock lock(device.mutex());
    auto& state = device.state<TEmuTablesState>();
    const TEmuField* f = FindField(state, table, field);
    if (!f || !HasRow(state, table, row))
        return {};
    const QVariant stored = Stored(device, state, table, row, field);
    return f->text ? QVariant(Win1251ToString(stored.toByteArray())) : QVariant(stored.toLongLong());
}

qint64 FieldInt(TEmuDevice& device, int table, int row, int field)
{
    // An invalid result converts to 0.
    return Field(device, table, row, field).toLongLong();
}

QString FieldText(TEmuDevice& device, int table, int row, int field)
{
    // An invalid result converts to an empty string.
    return Field(device, table, row, field).toString();
}

bool SetField(TEmuDevice& device, int table, int row, int field, const QVariant& value)
{
    TEmuDeviceLock lock(device.mutex());
    auto& state = device.state<TEmuTablesState>();
    const TEmuField* f = FindField(state, table, field);
    if (!f || !HasRow(state, table, row))
        return false;
    // Skips the read-only, mirror, password and range checks that WriteTable applies. Text is cut
    // to the field size, and a number is stored as its unsigned 32-bit pattern.
    state.values[table][row - 1][field - 1] = f->text ? QVariant(StringToWin1251(value.toString()).left(f->size))
                                                      : QVariant(qint64(quint32(value.toLongLong())));
    // Endpoints are recomputed after any field, whichever table it is in, unless networkAtReboot
    // is set.
    if (!device.config().networkAtReboot)
        state.networkEndpoints = NetworkEndpoints(state);
    return true;
}

void SetTable(TEmuDevice& device, int table, const TEmuTable& schema)
{
    TEmuDeviceLock lock(device.mutex());
    auto& state = device.state<TEmuTablesState>();
    // Replacing a table's schema also resets its values to that schema's defaults, so rows and
    // fields stay in step.
    state.schema[table] = schema;
    FillDefaults(state, table);
}

void RemoveTable(TEmuDevice& device, int table)
{
    TEmuDeviceLock lock(device.mutex());
    auto& state = device.state<TEmuTablesState>();
    // Schema and values are removed together, which keeps the equal-size rule in Valid.
    state.schema.remove(table);
    state.values.remove(table);
}

void Reset(TEmuDevice& device)
{
    TEmuDeviceLock lock(device.mutex());
    // Rebuilds the whole state as a newly made device would have it, including registration
    // values, DHCP state and endpoints.
    device.state<TEmuTablesState>() = TEmuTablesState(device);
}

void ApplyNetwork(TEmuDevice& device)
{
    TEmuDeviceLock lock(device.mutex());
    auto& state = device.state<TEmuTablesState>();
    // Publishes endpoints from the current tables. When networkAtReboot defers updates, this is
    // the step that makes new settings take effect.
    state.networkEndpoints = NetworkEndpoints(state);
}

} // namespace EmuTables

// ---- Saved fields (EmuRecordFields.h) ----

template <typename Io> void Fields(Io& io, TEmuField& x)
{
    io(x.name, x.text, x.size, x.min, x.max, x.def, x.service, x.readOnly, x.mirror);
}

template <typename Io> void Fields(Io& io, TEmuTable& x) { io(x.name, x.rows, x.fields); }

template <typename Io> void Fields(Io& io, TEmuTablesState& x)
{
    // The DHCP countdown, the lease and the published endpoints are saved with the tables, so a
    // restored device continues at the same point.
    io(x.schema, x.values, x.dhcpStarted, x.dhcpReadsLeft, x.leased, x.networkEndpoints);
}

bool Valid(const TEmuField& x)
{
    // A field's size must be 1..256 bytes and its minimum not above its maximum. Its mirror must
    // be one of the three known kinds.
    return x.size >= 1 && x.size <= 256 && x.min <= x.max
        && (x.mirror == TEmuField::TMirror::None || x.mirror == TEmuField::TMirror::Serial
            || x.mirror == TEmuField::TMirror::FNSerial);
}

// A table may have up to 65535 rows and up to 255 fields.
bool Valid(const TEmuTable& x) { return x.rows >= 0 && x.rows <= 65535 && x.fields.size() <= 255; }

// Every table's values are one row per row and one value per field, of the field's kind.
bool Valid(const TEmuTablesState& x)
{
    // Schema and values must hold the same table numbers, each in 0..255. Each table needs as many
    // rows as its schema, and each row one value per field. The DHCP countdown must not be
    // negative.
    if (x.values.size() != x.schema.size())
        return false;
    for (auto it = x.schema.cbegin(); it != x.schema.cend(); ++it) {
        if (it.key() < 0 || it.key() > 255 || !x.values.contains(it.key()))
            return false;
        const QList<QList<QVariant>>& rows = x.values[it.key()];
        if (rows.size() != it->rows)
            return false;
        for (const QList<QVariant>& row : rows) {
            if (row.size() != it->fields.size())
                return false;
        }
    }
    return x.dhcpReadsLeft >= 0;
}

void RegisterEmuTables(TEmuMethodTable& table)
{
    EmuAddStateCodec<TEmuTablesState>(table, "tables");
    constexpr const char* family = "tables";
    table.addRegister(family, ReadTable, DoReadTable, 0x1F);
    table.addRegister(family, WriteTable, DoWriteTable, 0x1E);
    table.addRegister(family, GetTableStruct, DoGetTableStruct, 0x2D);
    table.addRegister(family, GetFieldStruct, DoGetFieldStruct, 0x2E);
    table.addRegister(family, InitTable, DoInitTable, 0x2F);
    table.addRegister(family, ExportTables, DoExportTables, 0);
    table.addRegister(family, ImportTables, DoImportTables, 0);
    // The dialog method is added directly, on the dialog side, instead of through addRegister.
    table.add(ShowTablesDlg, TEmuMethod {family, DoShowTablesDlg, TEmuSide::Dialog, 0, false});
    table.addEndpoints([](TEmuDevice& device) {
        TEmuDeviceLock lock(device.mutex());
        // Reads the published list under the device lock, so changes deferred by networkAtReboot
        // are not seen until ApplyNetwork or Reset.
        return device.state<TEmuTablesState>().networkEndpoints;
    });
}
