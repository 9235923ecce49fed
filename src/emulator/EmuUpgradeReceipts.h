#pragma once
// The step that brings the receipts record of every register in a store from layout 2 to
// layout 3 (TEmuStore's upgrade chain runs it in the transaction that raises the layout).
// Layout 2 kept the session's receipts and their lines as rows beside the record, read whole
// whenever the record was; layout 3 keeps the running totals the session reports print.

#include "emulator/EmuStoreOutcome.h"

class TEmuStoreTables;

// Rewrites each register's receipts record with its session's totals computed from the rows
// and removes the rows, in the caller's transaction: done; failed when a statement failed; or
// damaged when a record or a row fails decoding or its checks (`why()` says which: the file is
// no upgrade). The caller rolls back unless it is done, and the file stays as it was.
TEmuOutcome EmuUpgradeReceiptsToLayout3(TEmuStoreTables& tables);
