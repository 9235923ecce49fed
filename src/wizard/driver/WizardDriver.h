#pragma once
// The wizard's global driver object and the helpers through which the steps use it:
// the result check, register table fields (with the logical table numbers), the format
// version, tags and the busy rule.
#include <QString>

#include <initializer_list>

class TFendrix;

namespace wizard {

// The global driver object; created on first use when the connection step has not yet
// created it (a failure to create it raises an error).
TFendrix& Driver();
bool DriverExists();
// Creates the global object (once per run) with the driver's own sending to the fiscal
// data operator suspended.
void CreateDriver();
void FreeDriver();

// Disconnects the global driver object however a handler ends.
class TDisconnectGuard {
public:
    TDisconnectGuard() = default;
    TDisconnectGuard(const TDisconnectGuard&) = delete;
    TDisconnectGuard& operator=(const TDisconnectGuard&) = delete;
    ~TDisconnectGuard();
};

// Raises "Ошибка <code>, <description>" for a non-zero result.
void CheckResult(int resultCode);

// The busy rule (RetryPolicies::RegistrationCall); then the last result is checked.
int CallWhileBusy(int (TFendrix::*method)());

// Register table fields, over the one table access (TableAccess.h) with the wizard's policy: a
// failing call raises through CheckResult. Every helper maps the logical tables.
//
// The physical number of a table: the fiscal, OFD and automat number tables are looked up in
// their model parameters (LogicalTables.h); any other number is used unchanged.
int GetTableNumber(int table);
void WriteTableStr(int table, int row, int field, const QString& value);
// Writes a number as text into a text field and as a number into a number field.
void WriteTableInt(int table, int row, int field, int value);
// Writes a number into row 1 without asking for the field's structure.
void WriteTableRow1Int(int table, int field, int value);
QString ReadTableStr(int table, int row, int field);
int ReadTableInt(int table, int row, int field);
// Like the reads above, but a missing table or field (result 93) gives "" or 0.
QString ReadTableStrSafe(int table, int row, int field);
int ReadTableIntSafe(int table, int row, int field);

// A field of the fiscal table's row (FiscalTable), by its number: the checked read of a text,
// the tolerant reads and the writes.
QString ReadFiscalText(int field);
QString ReadFiscalTextSafe(int field);
int ReadFiscalIntSafe(int field);
void WriteFiscalText(int field, const QString& value);
void WriteFiscalInt(int field, int value);

// Model parameter CapTrevalt of the register (read without checking the result).
bool ReadTrevaltParam();
// Queries the device metrics, then model parameter CapTrevalt.
bool IsTrevalt();
// Queries the device metrics: true for model 19.
bool IsUModel19();

// The registration data of the fiscal table's row (FiscalTable) as trimmed texts.
struct TRegistrationTexts {
    QString KKTSerial;
    QString INN;
    QString RNM;
    QString FNSerial;
    QString User;
    QString Cashier;
    QString Address;
    QString OFDName;
    QString OFDUrl;
    QString OFDINN;
    QString PayPlace;
};
// Reads the fields asked for, in the order asked, each read checked; a field not asked for
// stays empty.
TRegistrationTexts ReadRegistrationTexts(std::initializer_list<int> fields);

// The fiscal document format version code of the register.
int ReadFFDVersion();
void WriteFFDVersion(int code);

// Tags of the open document, sent with the busy rule.
void SendTagStr(int tag, const QString& value);
void SendTagByte(int tag, int value);

// The registration report calls and the tag call, with the busy rule.
void FNBeginRegistrationReport();
void FNBuildRegistrationReport();
void FNBuildReregistrationReport();
void FNSendTag();

} // namespace wizard
