#pragma once
// The archive's rows as the fiscal storage's units share them (emuFN and emuFNAccess): reading a
// document, appending one, the registrations and the operator's tickets. Each works on the state
// under the device's lock.
#include "emulator/EmuStore.h"
#include "emulator/families/emuFN.h"

namespace EmuFNRows {
TEmuStore* StoreOf(const TEmuFNState& s);
const QString& KeyOf(const TEmuFNState& s);
// A row that cannot be taken for its document: damage of the register's memory, reported.
TEmuFNFound Damaged(const TEmuFNState& s, int number, const char* why);
// The store could not be read: its error, for that document.
TEmuFNFound ReadFailed(const TEmuFNState& s, int number);
// The document a row holds, checked against its number.
TEmuFNFound FromRow(const TEmuFNState& s, int number, const TEmuStore::TDocumentRow& row);
// The document of that number: from the cache when it is the last one, else its row.
TEmuFNFound Read(TEmuFNState& s, int number);
// Appends a document: the next number, its TLV and fiscal sign; one row more in the store.
TEmuFNFound Append(TEmuFNState& s, TEmuFNDocument doc);
// The registration document of a registration (1: the first).
TEmuFNFound RegistrationOf(TEmuFNState& s, int index);
// Gives the ticket to the documents that wait for one up to `upTo`, the first `count` of them.
bool Confirm(TEmuFNState& s, int upTo, int count);
} // namespace EmuFNRows
