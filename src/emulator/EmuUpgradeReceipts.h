#pragma once
// The step that brings the receipts record of every register in a store from layout 2 to
// layout 3 (TEmuStore's upgrade chain runs it in the transaction that raises the layout).
// Layout 2 kept the session's receipts and their lines as rows beside the record, read whole
// whenever the record was; layout 3 keeps the running totals the session reports print.

#include "emulator/EmuStoreOutcome.h"

class TEmuLayout5Tables;

// Rewrites each register's receipts record with its session's totals computed from the rows
// and removes the rows, in the caller's transaction: done; failed when a statement failed; or
// damaged when a record or a row fails decoding or its checks (`why()` says which: the file is
// no upgrade). The caller rolls back unless it is done, and the file stays as it was.
TEmuOutcome EmuUpgradeReceiptsToLayout3(TEmuLayout5Tables& tables);

// Layout 3 had two forms: the first kept the receipts record as layout 2 did (its session's
// receipts and lines as rows of lists 0 and 1), the second the session's totals. They are told
// apart by what each register's record holds: rows in those lists, or a record that does not
// read as the second form but does as layout 2's, are brought to the second form as above; a
// record that reads as neither is left for the register's own reader to find. Damaged when a
// record with such rows cannot be brought up (the file is no upgrade).
TEmuOutcome EmuUpgradeReceiptsOfLayout3FirstForm(TEmuLayout5Tables& tables);
