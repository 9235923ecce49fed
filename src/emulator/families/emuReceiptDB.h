#pragma once
// The driver's receipt database: the fiscal documents of the connected register's fiscal
// storage, found by number or walked session by session with a cursor of the driver object.
#include "emulator/EmuBackend.h"

// The session walk: the session, the number to look from for its next document, and the last
// document of the walk (the archive's last when it started; 0: no walk).
struct TEmuReceiptDBCursor : TEmuObjectState {
    explicit TEmuReceiptDBCursor(TEmuBackend&) { }
    int session = 0;
    int next = 1;
    int last = 0;
};

namespace EmuReceiptDB {
// The database's document type of a fiscal storage document: 1 income, 2 outcome, 3 income
// return, 4 outcome return for receipts; 5 for every other document.
int DocType(int findCode, int operationType);
} // namespace EmuReceiptDB
