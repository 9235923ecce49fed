#pragma once
// One access to a field of a register table, the core of both programs' table helpers. Each
// function makes the driver calls of one access under the object's lock and answers the result
// code with the value; what a failing code does is the caller's policy: Zelvik's helpers end the
// handler silently (Check, Driver.h), the wizard's raise "Ошибка N, description" (CheckResult,
// WizardDriver.h).
#include "driver/LogicalTables.h"

#include <QString>

class TFendrix;

namespace TableAccess {

using LogicalTables::TMapping;

// The order an access sets the field's address in: Zelvik's reads name the row first, every
// other access the table.
enum class TOrder { TableFirst, RowFirst };

// A field of a table, the table by the number the caller knows (logical or physical).
struct TField {
    int table = 0;
    int row = 0;
    int field = 0;
};

// The result code of an access (0 is success, otherwise the code of the call that failed,
// after which no call is made) and the value read, the type's default unless the code is 0.
template <typename T> struct TAnswer {
    int code = 0;
    T value {};
};

// The physical number of a table: a logical one's is read from its model parameter, any other
// number answers itself without a call. A parameter value that is no number raises EError.
TAnswer<int> PhysicalTable(TFendrix& driver, int table, TMapping mapping);

TAnswer<int> ReadInt(TFendrix& driver, TField field, TMapping mapping, TOrder order = TOrder::TableFirst);
TAnswer<QString> ReadText(TFendrix& driver, TField field, TMapping mapping, TOrder order = TOrder::TableFirst);

// The writes answer the result code.
int WriteInt(TFendrix& driver, TField field, TMapping mapping, int value);
int WriteText(TFendrix& driver, TField field, TMapping mapping, const QString& value);
// Asks for the field's structure first: a text field takes the number as its decimal text.
int WriteIntByFieldType(TFendrix& driver, TField field, TMapping mapping, int value);

} // namespace TableAccess
