#pragma once
// Register tables of an emulated device: the schema of the preset (table -> name, rows,
// fields with type, size, limits, default, service and read-only flags) and the values.
// The emulator knows only physical table numbers.
#include "emulator/EmuConfig.h"
#include "emulator/EmuDevice.h"

#include <QMap>
#include <QVariant>

struct TEmuField {
    enum class TMirror { None, Serial, FNSerial };
    QString name;
    bool text = false;
    int size = 1; // bytes of a number, characters (code page 1251) of a text
    qint64 min = 0;
    qint64 max = 255;
    QVariant def; // qint64 for a number, QString for a text
    bool service = false; // written only with the service password
    bool readOnly = false;
    TMirror mirror = TMirror::None; // shows the register's or the fiscal storage's serial

    TEmuField& asService()
    {
        service = true;
        return *this;
    }
    TEmuField& asReadOnly()
    {
        readOnly = true;
        return *this;
    }
};

struct TEmuTable {
    QString name;
    int rows = 1;
    QList<TEmuField> fields;
};

struct TEmuTablesState : TEmuFamilyState {
    explicit TEmuTablesState(TEmuDevice& device);
    QMap<int, TEmuTable> schema;
    // [table][row - 1][field - 1]: quint32 pattern (as qint64) of a number, code page 1251
    // bytes of a text.
    QMap<int, QList<QList<QVariant>>> values;
    // DHCP: reads of 16.2 left before the lease; a lease held.
    bool dhcpStarted = false;
    int dhcpReadsLeft = 0;
    bool leased = false;
    // The network endpoints in force (applied at once or at RebootKKT).
    QList<TEmuEndpoint> networkEndpoints;
};

namespace EmuTables {
// Schema builders.
TEmuField Num(const QString& name, qint64 max = 255, qint64 def = 0, qint64 min = 0);
TEmuField Text(const QString& name, int size, const QString& def = {});

// A field's value: qint64 (unsigned pattern) of a number, QString of a text; invalid when the
// table, row or field does not exist. Mirrors show the serials.
QVariant Field(TEmuDevice& device, int table, int row, int field);
qint64 FieldInt(TEmuDevice& device, int table, int row, int field);
QString FieldText(TEmuDevice& device, int table, int row, int field);
// Sets a field without any check (tests and other families); false when it does not exist.
bool SetField(TEmuDevice& device, int table, int row, int field, const QVariant& value);
// Replaces or adds a whole table (values at their defaults), or removes one.
void SetTable(TEmuDevice& device, int table, const TEmuTable& schema);
void RemoveTable(TEmuDevice& device, int table);
// Restores the preset's schema and values (ResetSettings, InitEEPROM).
void Reset(TEmuDevice& device);
// Applies the network tables to the endpoints the device answers on (RebootKKT).
void ApplyNetwork(TEmuDevice& device);
} // namespace EmuTables
