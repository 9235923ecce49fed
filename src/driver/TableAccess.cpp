/*
 * Each access takes the driver's lock, turns the table number into a physical one (reading a model
 * parameter only for a mapped logical table), sets the table, row and field on the driver, then
 * makes one ReadTable or WriteTable call. Every step answers the driver's result code, and the
 * first nonzero code ends the access, so later calls are never made. Reads pass a callable that
 * fetches the field's value only after the read succeeded.
 */
#include "TableAccess.h"

#include "common/errors/Errors.h"
#include "driver/Fendrix.h"

namespace TableAccess {

namespace {

// Looks the physical number up and sets the field's address in the order asked; the code of
// the lookup, whose failure leaves the address unset.
int Select(TFendrix& driver, TField field, TMapping mapping, TOrder order)
{
    const TAnswer<int> table = PhysicalTable(driver, field.table, mapping);
    if (table.code != 0)
        return table.code;
    // Both branches set the same table and row and differ only in which setter the driver sees
    // first; the field is always set last.
    if (order == TOrder::RowFirst) {
        driver.setRowNumber(field.row);
        driver.setTableNumber(table.value);
    } else {
        driver.setTableNumber(table.value);
        driver.setRowNumber(field.row);
    }
    driver.setFieldNumber(field.field);
    return 0;
}

// The value callable runs only once ReadTable answered 0; after any failure the answer carries T's
// default ({}), never a stale driver value.
template <typename T, typename Value>
TAnswer<T> Read(TFendrix& driver, TField field, TMapping mapping, TOrder order, Value value)
{
    TFendrixLock lock(driver);
    if (const int code = Select(driver, field, mapping, order))
        return {code, {}};
    if (const int code = driver.ReadTable())
        return {code, {}};
    return {0, value()};
}

} // namespace

TAnswer<int> PhysicalTable(TFendrix& driver, int table, TMapping mapping)
{
    const int parameter = LogicalTables::ModelParamOf(table, mapping);
    // A parameter of 0 means the table is not mapped: the number answers itself with no lock taken
    // and no driver call.
    if (parameter == 0)
        return {0, table};
    TFendrixLock lock(driver);
    driver.setModelParamNumber(parameter);
    if (const int code = driver.ReadModelParamValue())
        return {code, 0};
    const QVariant value = driver.ModelParamValue();
    bool ok = false;
    const int number = value.toInt(&ok);
    // The Bool check is needed because a boolean QVariant converts to an int with ok set (true
    // gives 1), which would pass for a table number.
    if (!ok || value.typeId() == QMetaType::Bool)
        RaiseError(
            QStringLiteral("Параметр модели %1 не является числом: \"%2\"").arg(parameter).arg(value.toString()));
    // Reached only when the value converted to a number; otherwise RaiseError has already left the
    // function.
    return {0, number};
}

TAnswer<int> ReadInt(TFendrix& driver, TField field, TMapping mapping, TOrder order)
{
    return Read<int>(driver, field, mapping, order, [&] { return driver.ValueOfFieldInteger(); });
}

TAnswer<QString> ReadText(TFendrix& driver, TField field, TMapping mapping, TOrder order)
{
    return Read<QString>(driver, field, mapping, order, [&] { return driver.ValueOfFieldString(); });
}

int WriteInt(TFendrix& driver, TField field, TMapping mapping, int value)
{
    TFendrixLock lock(driver);
    // Writes always set the address table first; only reads take the caller's order.
    if (const int code = Select(driver, field, mapping, TOrder::TableFirst))
        return code;
    driver.setValueOfFieldInteger(value);
    return driver.WriteTable();
}

int WriteText(TFendrix& driver, TField field, TMapping mapping, const QString& value)
{
    TFendrixLock lock(driver);
    if (const int code = Select(driver, field, mapping, TOrder::TableFirst))
        return code;
    driver.setValueOfFieldString(value);
    return driver.WriteTable();
}

int WriteIntByFieldType(TFendrix& driver, TField field, TMapping mapping, int value)
{
    TFendrixLock lock(driver);
    if (const int code = Select(driver, field, mapping, TOrder::TableFirst))
        return code;
    if (const int code = driver.GetFieldStruct())
        return code;
    // A nonzero field type takes the number as text: a value of 42 is written as "42"; a zero type
    // takes the integer as is.
    if (driver.FieldType())
        driver.setValueOfFieldString(QString::number(value));
    else
        driver.setValueOfFieldInteger(value);
    return driver.WriteTable();
}

} // namespace TableAccess
