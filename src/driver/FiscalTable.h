#pragma once
// The register's fiscal table: the registration data, one row. Its number is logical
// (LogicalTables.h): the table helpers of both programs read its physical number from model
// parameter FSTableNumber (Zelvik's write helper and ReadTableDef take the number as it is). The
// family with model parameter CapTrevalt keeps the same row as table 13, which the wizard
// addresses directly.

namespace FiscalTable {
constexpr int Number = 18;
constexpr int TrevaltNumber = 13;
constexpr int Row = 1;

// The fields of the row.
constexpr int KKTSerial = 1; // the register's serial number (read only)
constexpr int INN = 2; // the user's INN
constexpr int RNM = 3; // the registration number
constexpr int FNSerial = 4; // the fiscal storage's serial number (read only)
constexpr int User = 7; // the user's name
constexpr int Cashier = 8;
constexpr int Address = 9; // the address of settlement
constexpr int OFDName = 10;
constexpr int OFDUrl = 11; // the OFD's web site
constexpr int OFDINN = 12;
constexpr int TaxOfficeURL = 13; // the tax authority's web site
constexpr int PayPlace = 14; // the place of settlement
constexpr int SenderEmail = 15;
constexpr int AgentMask = 16; // the agent kinds, a bit mask
constexpr int WorkModeEx = 21; // the extended work modes, a bit mask
constexpr int ReasonCodesEx = 22; // the extended reasons for changing the registration data, a bit mask
// The number of fields of the row.
constexpr int FieldCount = 22;
} // namespace FiscalTable
