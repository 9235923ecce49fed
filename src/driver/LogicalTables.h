#pragma once
// The logical tables: settings a register keeps in tables whose numbers differ between models.
// The programs name such a table by its logical number and read its physical number from a
// model parameter on every access (TableAccess.h); on the base family the two are the same.
// The family with model parameter CapTrevalt keeps them as tables of its own, which the wizard
// addresses directly where that family's settings differ.
#include "driver/FiscalTable.h"
#include "driver/ModelParams.h"

// The OFD link, one row.
namespace OFDTable {
constexpr int Number = 19;
constexpr int TrevaltNumber = 15;
constexpr int Row = 1;

constexpr int Server = 1;
constexpr int Port = 2;
constexpr int KMServer = 5; // the marking-code server
constexpr int KMPort = 6;
} // namespace OFDTable

// The number of the automatic device the register works in, one row of one field.
namespace AutomatTable {
constexpr int Number = 24;
constexpr int TrevaltNumber = 16;
constexpr int Row = 1;

constexpr int AutomatNumber = 1;
} // namespace AutomatTable

namespace LogicalTables {

// Which logical tables an access maps. Zelvik's checked reads map the fiscal and the OFD table;
// the wizard's helpers, and Zelvik's write of the automat number, all three; Zelvik's tolerant
// read and its write take every number as it is.
enum class TMapping { None, FiscalAndOFD, All };

// The model parameter that holds a table's physical number under a mapping; 0 for a table the
// mapping takes as it is.
constexpr int ModelParamOf(int table, TMapping mapping)
{
    if (mapping == TMapping::None)
        return 0;
    switch (table) {
    case FiscalTable::Number: return ModelParam::FSTableNumber;
    case OFDTable::Number: return ModelParam::OFDTableNumber;
    case AutomatTable::Number: return mapping == TMapping::All ? ModelParam::AutomatTableNumber : 0;
    default: return 0;
    }
}

} // namespace LogicalTables
