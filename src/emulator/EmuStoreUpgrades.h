#pragma once
// The steps that bring a file an earlier version wrote up to the layout this program writes
// (TEmuStore::Layout), run by the store when it opens such a file, in the transaction that also
// sets the new layout number: all of them or nothing.
//
// The rules of a step:
// - One function per step, from layout n to n + 1, listed in the table of steps; a change of
//   what a record holds raises TEmuStore::Layout and adds its step (the layout fingerprint test
//   fails until both are done).
// - A step reads the records of layout n with the checks of the current reader: bounded, typed,
//   each record whole or not at all. What it cannot read that way is no upgrade: the file is put
//   aside as it was found and the user told that an earlier version wrote it. Once the steps
//   are done every record is read as the register reads it, and every family's record of a
//   register the store knows must be there, before the new layout is set.
// - A step writes layout n + 1 exactly, and nothing else: the steps up to layout 5 through
//   layout 5's tables as it kept them (EmuLayout5Tables.h), the forms an earlier layout had
//   alone with statements of their own, so that only the step into the current layout writes
//   the current tables (through the store's own writer). A step that reads records through the
//   families' field lists holds only while those lists are what layout n wrote; each step is
//   tested on a file the release before it wrote (tests/emulator/data).
#include "emulator/EmuStoreOutcome.h"

class TEmuStoreTables;

// There are steps up from `layout` to the current one.
bool EmuCanUpgrade(int layout);
// Runs the steps from `layout` up in the open transaction, each with its user_version: done,
// failed (a statement failed: nothing is kept), or damaged when a record cannot be read as the
// earlier layout wrote it (`why()` says which).
TEmuOutcome EmuUpgrade(TEmuStoreTables& tables, int layout);
