#pragma once
// The register's settings table: the same number on every model of the base family; the family
// with model parameter CapTrevalt keeps the settings the programs touch in a table of its own.

// The settings of the base family, one row.
namespace SettingsTable {
constexpr int Number = 17;
constexpr int Row = 1;
constexpr int FormatMode = 3; // 2 once a format version after 1.0 is written
constexpr int PrintAttributes = 12; // which fiscal-document details are printed, one bit each
constexpr int FFDVersion = 17; // the format version's code (FormatVersion.h)
constexpr int MinimizeEF = 28; // which details the electronic form leaves out, one bit each
constexpr int TimeZone = 66; // 1 + the index of the zone
} // namespace SettingsTable

// The same settings on the family with model parameter CapTrevalt, one row.
namespace TrevaltSettingsTable {
constexpr int Number = 10;
constexpr int Row = 1;
constexpr int FFDVersionInForce = 4; // the format version the register works in
constexpr int FFDVersion = 29; // the format version to register with (no "1.0 new")
constexpr int BeforeRegistration = 32; // 1 written before a registration
} // namespace TrevaltSettingsTable
