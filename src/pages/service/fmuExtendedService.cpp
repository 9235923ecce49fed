/*
 * Service buttons that send fixed raw commands, write single integer fields of the register's
 * tables, and read the board firmware version and the fiscal storage's OSU support status. Most
 * buttons come from two small factories in the constructor: one sends a hex command, the other
 * writes a value into a field of table 10 under the service password. Both table writes set the
 * table, row 1 and the field, read the field's structure and then write; TPasswordKeeper puts the
 * driver's password back after a service write. A print-form preset is a fixed list of table
 * writes applied in order.
 */
#include "pages/service/fmuExtendedService.h"

#include "common/settings/ParamStore.h"
#include "common/text/CodePage.h"
#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSettings>

using namespace Layouting;

namespace {
// The table every service-factory button and the logging button write to.
constexpr int ServiceTable = 10;
// The fallback password when the settings are missing or hold no integer.
constexpr int DefaultServicePassword = 0;

// Restores the driver's password when the scope ends, however it ends.
class TPasswordKeeper {
public:
    // The password is captured at construction; the destructor restores it even when Check ends
    // the scope early.
    explicit TPasswordKeeper(TDriver& driver) : FDriver(driver), FPassword(driver.Password()) { }
    ~TPasswordKeeper() { FDriver.setPassword(FPassword); }
    TPasswordKeeper(const TPasswordKeeper&) = delete;
    TPasswordKeeper& operator=(const TPasswordKeeper&) = delete;

private:
    TDriver& FDriver;
    int FPassword;
};

// One write of a print-form preset: table, field, classic value, compact value.
struct TPresetWrite {
    int table;
    int field;
    int classic;
    int compact;
};

std::vector<TPresetWrite> PrintPreset()
{
    // Each entry holds both variants; WritePrintPreset chooses one value per entry.
    std::vector<TPresetWrite> writes = {{1, 16, 1, 3}, {1, 29, 4, 2}, {17, 18, 0, 6}, {17, 56, 0, 6}, {8, 1, 1, 1}};
    // The list has 28 writes: five fixed ones, then table 8 fields 2 to 17 and 19 to 23 with 1 for
    // classic and 5 for compact, field 18 with 2 and 4, and field 24 with 5 in both.
    for (int field = 2; field <= 17; ++field)
        writes.push_back({8, field, 1, 5});
    writes.push_back({8, 18, 2, 4});
    for (int field = 19; field <= 23; ++field)
        writes.push_back({8, field, 1, 5});
    writes.push_back({8, 24, 5, 5});
    return writes;
}
} // namespace

TfmExtendedService::TfmExtendedService(QWidget* parent)
    : TPage(parent), cbLogSettings(NewCombo(this, "cbLogSettings",
                         QStringList {GetRes("0 - Выключено "), GetRes("1 - COM порт "), GetRes("2 - По сети "),
                             GetRes("3 - На SD")})),
      edtFwVersion(NewOutputEdit(this, "edtFwVersion")), edtOSUSupport(NewOutputEdit(this, "edtOSUSupport"))
{
    setWindowTitle(GetRes("Расширенное"));
    // The hex text is captured as a pointer; each caller passes a string literal, which lives for
    // the whole program, so the pointer is still valid when the button is clicked.
    const auto raw = [this](const char* name, const char* caption, const char* hex) {
        return Button(name, caption, [this, hex] {
            const TPageBracket bracket(*this);
            SendRaw(bracket.driver(), hex);
        });
    };
    // Field and value are captured by value, so each button keeps its own pair; every click opens
    // its own bracket.
    const auto service = [this](const char* name, const char* caption, int field, int value) {
        return Button(name, caption, [this, field, value] {
            const TPageBracket bracket(*this);
            SetServiceTableValue(bracket.driver(), ServiceTable, field, value);
        });
    };
    // Returns the same button so a hinted button can sit in the grid where a plain one would.
    const auto hint = [](QPushButton* button, const char* text) {
        button->setToolTip(GetRes(text));
        return button;
    };
    QPushButton* btnGetFwVersion = hint(
        NewButton(this, "btnGetFwVersion", GetRes("Запрос версии прошивки платы"), [this] { btnGetFwVersionClick(); }),
        "Только для аппаратов с Устройством Модернизации");
    Column {
        Grid {
            {raw("btnSetDFU", "Перейти в режим DFU", "FEED00000000")},
            {raw("btnFormatSD", "Отформатировать карту SD", "FE0400000000")},
            {hint(raw("SetLastFDDate", "Установить дату последнего ФД", "FEE201020304"),
                "Требуется прошивка 23.04.21 и новее")},
            {hint(service("btnEnableWorkaroundBugFN", "Включить обход бага ФН 996044050x", 14, 1),
                 "Обход периодической ошибки (48) \"ФН не отвечает\" на ФН с номерами 996044050x.\n"
                 "Для ФН 7x не нужен: достаточно обновить прошивку.\n"
                 "Требуется прошивка 15.06.22 и новее"),
                service("DisableWorkaroundBugFN", "Выключить обход бага ФН", 14, 0)},
            {hint(raw("btnEnable100Mbit", "Включить 100 Мбит", "FE0E01010000"), "Требуется прошивка 04.10.22 и новее"),
                raw("btnDisable100Mbit", "Выключить 100 Мбит", "FE0E01000000")},
            {service("btnSetNarrowTape", "Включить узкую ленту", 7, 1),
                service("btnSetWideTape", "Включить широкую ленту", 7, 0)},
            {hint(service("btnSetFNTimeout2sec", "Установить таймаут ФН 2 сек", 10, 2),
                 "Для быстрой работы аппарата без ФН"),
                service("btnSetFNTimeout30sec", "Установить таймаут ФН 30 сек", 10, 30)},
            {NewButton(this, "btnSetLogging", GetRes("Записать настроойку логирования"),
                 [this] {
                     const TPageBracket bracket(*this);
                     // The combo's index is written as the value, so the items must stay in the
                     // order of their codes 0 to 3, as their leading digits show.
                     SetServiceTableValue(bracket.driver(), ServiceTable, 15, cbLogSettings->currentIndex());
                 }),
                cbLogSettings},
            {btnGetFwVersion, edtFwVersion},
            {service("btnDecreaseReceiptSensorSensitive", "Понизить чувств. датчика чековой ленты", 11, 50),
                service("btnResetReceiptSensorSensitive", "Вернуть значение чувств. датчика чеков. ленты", 11, 130)},
            {NewButton(this, "btnFNOSUSupport", GetRes("Поддержка ФН-ом ОСУ:"), [this] { btnFNOSUSupportClick(); }),
                edtOSUSupport},
            {NewButton(this, "bntEnableClassicPrint", GetRes("Включить классическую форму печати"),
                 [this] { WritePrintPreset(false); }),
                NewButton(this, "bntEnableCompactPrint", GetRes("Включить компактную форму печати"),
                    [this] { WritePrintPreset(true); })},
        }
            .stretchColumn(2),
        st,
    }
        .attachTo(this);
}

QString TfmExtendedService::OsuSupportValueToString(int status)
{
    // Only 0, 1 and 255 have texts; any other status is shown as its decimal number followed by
    // the unknown-value note.
    switch (status) {
    case 0: return GetRes("0x00, ФН поддерживает ОСУ, режим ОСУ не активен");
    case 1: return GetRes("0x01, ФН поддерживает ОСУ и ОСУ активна");
    case 255: return GetRes("0xFF, ФН не поддерживает ОСУ");
    default: return QString::number(status) + GetRes(", Неизвестное значение");
    }
}

int TfmExtendedService::ServiceTablePassword()
{
    const auto store = OpenParamsForRead();
    // Without a readable settings store the default password is used.
    if (!store)
        return DefaultServicePassword;
    bool ok = false;
    const int value = store->value(QStringLiteral("ServiceTablePassword"), DefaultServicePassword).toInt(&ok);
    // A stored value that does not convert to an integer also falls back to the default.
    return ok ? value : DefaultServicePassword;
}

void TfmExtendedService::SetTableValue(TDriver& driver, int table, int field, int value)
{
    driver.setTableNumber(table);
    driver.setRowNumber(1);
    driver.setFieldNumber(field);
    driver.setValueOfFieldInteger(value);
    // Check ends the handler at the first failing call, so a failed structure read means the write
    // is never tried.
    Check(driver.GetFieldStruct());
    Check(driver.WriteTable());
}

// The service table is written with the service password; the operator's password is put
// back afterwards, also when a call fails.
void TfmExtendedService::SetServiceTableValue(TDriver& driver, int table, int field, int value)
{
    const TPasswordKeeper keeper(driver);
    driver.setTableNumber(table);
    driver.setRowNumber(1);
    driver.setFieldNumber(field);
    driver.setValueOfFieldInteger(value);
    Check(driver.GetFieldStruct());
    // The service password is set only after the structure read, so only the write itself uses it;
    // the structure is read with the operator's password.
    driver.setPassword(ServiceTablePassword());
    Check(driver.WriteTable());
}

void TfmExtendedService::SendRaw(TDriver& driver, const char* hex)
{
    // fromHex turns the text into bytes, two hex digits a byte.
    Check(driver.SendCommand(QByteArray::fromHex(hex)));
}

void TfmExtendedService::btnGetFwVersionClick()
{
    const TPageBracket bracket(*this);
    // Cleared first, so a failed request leaves the field empty instead of showing an old version.
    edtFwVersion->clear();
    QByteArray answer;
    Check(bracket.driver().SendCommand(QByteArray::fromHex("FEEB00000000"), answer));
    // The first two bytes of the answer are skipped; the rest is decoded from Windows-1251 and
    // trimmed of surrounding blanks.
    edtFwVersion->setText(Win1251ToString(answer.mid(2)).trimmed());
}

void TfmExtendedService::btnFNOSUSupportClick()
{
    const TPageBracket bracket(*this);
    edtOSUSupport->clear();
    TDriver& driver = bracket.driver();
    // The result is not checked: a refusal just leaves the field empty, with no message.
    driver.FNGetOSUSupportStatus();
    if (driver.ResultCode() == 0)
        edtOSUSupport->setText(OsuSupportValueToString(driver.FNOSUSupportStatus()));
}

void TfmExtendedService::WritePrintPreset(bool compact)
{
    const TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // Writes go in list order; if one fails, the rest are skipped and the earlier ones stay
    // written.
    for (const TPresetWrite& write : PrintPreset())
        SetTableValue(driver, write.table, write.field, compact ? write.compact : write.classic);
}
