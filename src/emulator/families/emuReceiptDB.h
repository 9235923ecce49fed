#pragma once
// The driver's receipt database: the fiscal documents of the connected register's fiscal
// storage, found by number or walked session by session with a cursor of the driver object.
#include "emulator/EmuBackend.h"

#include <QList>

struct TEmuReceiptDBCursor : TEmuObjectState {
    explicit TEmuReceiptDBCursor(TEmuBackend&) {}
    QList<int> documents;           // numbers of the session's documents, in order
    int next = 0;                   // position of the next one
};

namespace EmuReceiptDB {
// The database's document type of a fiscal storage document: 1 income, 2 outcome, 3 income
// return, 4 outcome return for receipts; 5 for every other document.
int DocType(int findCode, int operationType);
} // namespace EmuReceiptDB
