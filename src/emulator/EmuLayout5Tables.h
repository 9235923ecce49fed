#pragma once
// The tables of layout 5 as that layout kept them, for the upgrade steps: the steps of layouts 1
// to 5 read and write a file through these, so that a file comes up to layout 5 as it was, and
// the step from 5 on is the only one that writes the current layout's tables.
//
//   devices(key, version, crc)                 keyed by the device's key ("COM<n>", "world")
//   records(device, family, version, data, crc)   a family's record: its head, "I" and the
//                                              record, or "C", the number of pieces and the
//                                              length, the pieces being rows of list -1
//   rows(device, family, list, idx, data, crc)    the pieces, and the lists of earlier layouts
//   documents(device, number, session, ticket, data, crc)   with a rowid, a unique index on
//                                              (device, number)
//   identity(id, commits, crc)                 as the current layout keeps it
// The rows' checks are made as EmuStoreRowForm.h makes them (TRowCheck), over these values. Every row read is checked
// (or, while the tables' earlier rows are read, taken as it is when it has no check yet).
#include "emulator/EmuStoreTables.h"

class TEmuLayout5Tables {
public:
    explicit TEmuLayout5Tables(TEmuStoreTables& tables) : FTables(tables) { }

    // The connection's tables, for what is the same in every layout (the identity, statements).
    TEmuStoreTables& tables() { return FTables; }
    template <typename Fn> TEmuOutcome each(const char* sql, std::initializer_list<TEmuSqlValue> values, Fn&& row)
    {
        return FTables.each(sql, values, std::forward<Fn>(row));
    }
    TEmuOutcome run(const char* sql, std::initializer_list<TEmuSqlValue> values = {})
    {
        return FTables.run(sql, values);
    }
    bool exec(const char* sql) { return FTables.exec(sql); }
    sqlite3* handle() const { return FTables.handle(); }
    int lastCode() const { return FTables.lastCode(); }
    const char* lastMessage() const { return FTables.lastMessage(); }

    // Makes the tables and indexes of layout 5 that are not there.
    TEmuOutcome makeTables();
    // The tables of an earlier layout get the column of the check, empty, so that the writers
    // can write them as layout 5 does.
    TEmuOutcome addCheckColumns();
    // Makes the tables of layout 5 anew from those there, each row with its check computed from
    // its values as they are (the step into the layout of checked rows).
    TEmuOutcome remakeWithChecks();
    // Makes the documents table anew in layout 5's form, every row copied as it is (the step into
    // the layout whose documents table has a rowid).
    TEmuOutcome remakeDocuments();

    // ---- Devices ----
    TEmuOutcome version(const QString& device, qint64& version);
    // The families whose record's version is above `version` or below 1, with that version.
    TEmuOutcome changedSince(const QString& device, quint64 version, QList<QPair<QString, qint64>>& families);

    // ---- Records ----
    // A family's record whole, its pieces joined: found, missing (none, or the mark of a reset,
    // `reset` then set, with its version), or damaged.
    TEmuOutcome readRecord(
        const QString& device, const QString& family, QByteArray& bytes, quint64& version, bool* reset = nullptr);
    // Writes a family's record whole under `version` (every piece it had before removed).
    TEmuOutcome writeRecord(const QString& device, const QString& family, quint64 version, const QByteArray& bytes);
    TEmuOutcome markReset(const QString& device, const QString& family, quint64 version);
    // The rows of a list of a family's, in index order, until `row` answers false.
    TEmuOutcome rows(const QString& device, const QString& family, int list,
        const std::function<bool(qint64 index, const QByteArray& data)>& row);

    // ---- Fiscal documents ----
    TEmuOutcome hasDocument(const QString& device, qint64 number);
    TEmuOutcome addDocument(const QString& device, qint64 number, qint64 session, bool ticket, const QByteArray& data);
    TEmuOutcome rewriteDocument(const QString& device, qint64 number, const QByteArray& data);
    TEmuOutcome firstUnconfirmed(const QString& device, qint64& number);

private:
    TEmuOutcome putRecord(const QString& device, const QString& family, quint64 version, const QByteArray& head);
    bool earlierRows() const { return FTables.readsEarlierRows(); }

    TEmuStoreTables& FTables;
};
