/*
 * Gives the wizard one shared driver object and checked helpers over it. Driver() creates the
 * object on first use with the driver's own sending to the fiscal data operator suspended, and
 * FreeDriver destroys it. Table helpers take the object's lock, call TableAccess with logical
 * mapping and pass any non-zero code to CheckResult while the lock is still held. The safe reads
 * first look up the physical table, then read it unmapped and treat a missing table or field as a
 * default. Report and tag calls go through CallWhileBusy, which retries by the registration policy
 * before checking.
 */
#include "WizardDriver.h"

#include "common/errors/Errors.h"
#include "driver/BusyRetry.h"
#include "driver/Fendrix.h"
#include "driver/FiscalTable.h"
#include "driver/FormatVersion.h"
#include "driver/ResultCodes.h"
#include "driver/TableAccess.h"

#include <QHash>

#include <memory>

namespace wizard {

namespace {

// A function-local static, so Driver, DriverExists, CreateDriver and FreeDriver all share this one
// slot, made on first use.
std::unique_ptr<TFendrix>& Global()
{
    static std::unique_ptr<TFendrix> driver;
    return driver;
}

// "Equals true" of an automation variant: a boolean true, or the automation true -1.
bool VariantIsTrue(const QVariant& value)
{
    // A Bool answers directly. Any other type counts only when it converts to an int equal to -1,
    // so 1 or a non-numeric value gives false.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok && number == -1;
}

using TableAccess::TMapping;

// The wizard's policy over an access: a failing code raises through CheckResult (the caller
// holds the object's lock, so that the description read is the failing call's).
template <typename T> T Checked(const TableAccess::TAnswer<T>& answer)
{
    // Any non-zero code raises before the value is used, so a failed read never returns
    // answer.value.
    CheckResult(answer.code);
    return answer.value;
}

// A tolerant read: a missing table or field gives the type's default, any other failure raises.
template <typename T> T CheckedOrDefault(const TableAccess::TAnswer<T>& answer)
{
    // With code NoTableOrField the result is "" for QString or 0 for int, with 0 it is the value
    // read, and any other code raises.
    if (answer.code == ResultCodes::NoTableOrField)
        return T {};
    CheckResult(answer.code);
    return answer.value;
}

} // namespace

TFendrix& Driver()
{
    // Creation returns early when the object exists, so the dereference below sees a null pointer
    // only if creation threw.
    CreateDriver();
    return *Global();
}

bool DriverExists() { return Global() != nullptr; }

void CreateDriver()
{
    // A second call keeps the existing object and whatever settings it has by now.
    if (Global())
        return;
    auto driver = std::make_unique<TFendrix>();
    // The suspension is set before the object is stored, so the object is never reachable through
    // Global() without it.
    driver->setOFDExchangeSuspended(true);
    Global() = std::move(driver);
}

// A later Driver() call makes a fresh object, suspended again.
void FreeDriver() { Global().reset(); }

TDisconnectGuard::~TDisconnectGuard()
{
    // Driver() may create a new object here if it was freed. Any exception from that or from
    // Disconnect is swallowed, because a destructor throwing during unwinding would terminate the
    // program.
    try {
        Driver().Disconnect();
    } catch (...) {
        // a failing disconnect must not hide the error that ends the handler
    }
}

void CheckResult(int resultCode)
{
    // The description is read from the driver after the failing call, so no other driver call may
    // come in between.
    if (resultCode != 0)
        RaiseError(QStringLiteral("Ошибка %1, %2").arg(resultCode).arg(Driver().ResultCodeDescription()));
}

int CallWhileBusy(int (TFendrix::*method)())
{
    TFendrix& driver = Driver();
    // The lambda calls the member through the pointer on each attempt. The result that
    // CallRetrying returns is then checked, so a call still failing after the policy's retries
    // raises.
    const int result = CallRetrying(RetryPolicies::RegistrationCall, [&] { return (driver.*method)(); });
    CheckResult(result);
    return result;
}

int GetTableNumber(int table)
{
    TFendrix& driver = Driver();
    // The lock is held across the access and the check, so the description belongs to this call.
    TFendrixLock lock(driver);
    return Checked(TableAccess::PhysicalTable(driver, table, TMapping::All));
}

void WriteTableStr(int table, int row, int field, const QString& value)
{
    TFendrix& driver = Driver();
    TFendrixLock lock(driver);
    CheckResult(TableAccess::WriteText(driver, {table, row, field}, TMapping::All, value));
}

void WriteTableInt(int table, int row, int field, int value)
{
    TFendrix& driver = Driver();
    TFendrixLock lock(driver);
    CheckResult(TableAccess::WriteIntByFieldType(driver, {table, row, field}, TMapping::All, value));
}

void WriteTableRow1Int(int table, int field, int value)
{
    TFendrix& driver = Driver();
    TFendrixLock lock(driver);
    // Uses WriteInt, not WriteIntByFieldType as WriteTableInt does, so the field's type is not
    // consulted.
    CheckResult(TableAccess::WriteInt(driver, {table, 1, field}, TMapping::All, value));
}

QString ReadTableStr(int table, int row, int field)
{
    TFendrix& driver = Driver();
    TFendrixLock lock(driver);
    return Checked(TableAccess::ReadText(driver, {table, row, field}, TMapping::All));
}

int ReadTableInt(int table, int row, int field)
{
    TFendrix& driver = Driver();
    TFendrixLock lock(driver);
    return Checked(TableAccess::ReadInt(driver, {table, row, field}, TMapping::All));
}

QString ReadTableStrSafe(int table, int row, int field)
{
    TFendrix& driver = Driver();
    TFendrixLock lock(driver);
    // A failing look-up of the physical number raises whatever its code.
    const int physical = GetTableNumber(table);
    // The number is already physical, so the read asks for no mapping. Only NoTableOrField falls
    // back to the default.
    return CheckedOrDefault(TableAccess::ReadText(driver, {physical, row, field}, TMapping::None));
}

int ReadTableIntSafe(int table, int row, int field)
{
    TFendrix& driver = Driver();
    TFendrixLock lock(driver);
    // A failing look-up of the physical number raises whatever its code.
    const int physical = GetTableNumber(table);
    return CheckedOrDefault(TableAccess::ReadInt(driver, {physical, row, field}, TMapping::None));
}

// The fiscal wrappers fix the table and row to FiscalTable's constants, and only the field varies.
QString ReadFiscalText(int field) { return ReadTableStr(FiscalTable::Number, FiscalTable::Row, field); }

QString ReadFiscalTextSafe(int field) { return ReadTableStrSafe(FiscalTable::Number, FiscalTable::Row, field); }

int ReadFiscalIntSafe(int field) { return ReadTableIntSafe(FiscalTable::Number, FiscalTable::Row, field); }

void WriteFiscalText(int field, const QString& value)
{
    WriteTableStr(FiscalTable::Number, FiscalTable::Row, field, value);
}

void WriteFiscalInt(int field, int value) { WriteTableInt(FiscalTable::Number, FiscalTable::Row, field, value); }

bool ReadTrevaltParam()
{
    TFendrix& driver = Driver();
    TFendrixLock lock(driver);
    // The parameter number is selected before the read, and the read fills ModelParamValue. Its
    // result code is not checked.
    driver.setModelParamNumber(ModelParam::CapTrevalt);
    driver.ReadModelParamValue();
    return VariantIsTrue(driver.ModelParamValue());
}

bool IsTrevalt()
{
    // The metrics are queried on every call, and a failure raises before the parameter is read.
    CheckResult(Driver().GetDeviceMetrics());
    return ReadTrevaltParam();
}

bool IsUModel19()
{
    TFendrix& driver = Driver();
    CheckResult(driver.GetDeviceMetrics());
    return driver.UModel() == 19;
}

TRegistrationTexts ReadRegistrationTexts(std::initializer_list<int> fields)
{
    using TText = QString TRegistrationTexts::*;
    // Built once per process. It maps a fiscal field number to the member it fills.
    static const QHash<int, TText> members = {
        {FiscalTable::KKTSerial, &TRegistrationTexts::KKTSerial},
        {FiscalTable::INN, &TRegistrationTexts::INN},
        {FiscalTable::RNM, &TRegistrationTexts::RNM},
        {FiscalTable::FNSerial, &TRegistrationTexts::FNSerial},
        {FiscalTable::User, &TRegistrationTexts::User},
        {FiscalTable::Cashier, &TRegistrationTexts::Cashier},
        {FiscalTable::Address, &TRegistrationTexts::Address},
        {FiscalTable::OFDName, &TRegistrationTexts::OFDName},
        {FiscalTable::OFDUrl, &TRegistrationTexts::OFDUrl},
        {FiscalTable::OFDINN, &TRegistrationTexts::OFDINN},
        {FiscalTable::PayPlace, &TRegistrationTexts::PayPlace},
    };
    TRegistrationTexts texts;
    for (const int field : fields) {
        // An unknown field gives a null member: debug builds assert, and release builds skip it so
        // that member stays empty.
        const TText member = members.value(field);
        Q_ASSERT(member != nullptr);
        if (member != nullptr)
            texts.*member = ReadFiscalText(field).trimmed();
    }
    return texts;
}

// Trevalt registers are read at table 10, row 1, field 4, and the others at table 17, row 1, field
// 17.
int ReadFFDVersion() { return IsTrevalt() ? ReadTableInt(10, 1, 4) : ReadTableInt(17, 1, 17); }

void WriteFFDVersion(int code)
{
    // For this family the code goes to table 10, field 29. FFD10New becomes FFD10Beta, and any
    // other code is written unchanged.
    if (IsTrevalt()) {
        // This family knows no "1.0 new": it is written as "1.0 beta".
        WriteTableInt(10, 1, 29, code == FormatVersion::FFD10New ? FormatVersion::FFD10Beta : code);
        return;
    }
    WriteTableInt(17, 1, 17, code);
    // Codes up to FFD10Beta leave table 17, field 3 as it is.
    if (code > FormatVersion::FFD10Beta)
        WriteTableInt(17, 1, 3, 2);
}

void SendTagStr(int tag, const QString& value)
{
    TFendrix& driver = Driver();
    // Number, value and type are set on the driver first, and FNSendTag then sends them.
    driver.setTagNumber(tag);
    driver.setTagValueStr(value);
    driver.setTagType(7);
    FNSendTag();
}

void SendTagByte(int tag, int value)
{
    TFendrix& driver = Driver();
    driver.setTagNumber(tag);
    // Only the low 8 bits are sent: for example, 300 is sent as 44.
    driver.setTagValueInt(value & 0xFF);
    driver.setTagType(0);
    FNSendTag();
}

// Each wrapper passes its member pointer, so every report call shares the same retry and check.
void FNBeginRegistrationReport() { CallWhileBusy(&TFendrix::FNBeginRegistrationReport); }
void FNBuildRegistrationReport() { CallWhileBusy(&TFendrix::FNBuildRegistrationReport); }
void FNBuildReregistrationReport() { CallWhileBusy(&TFendrix::FNBuildReregistrationReport); }
void FNSendTag() { CallWhileBusy(&TFendrix::FNSendTag); }

} // namespace wizard
