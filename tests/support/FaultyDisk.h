#pragma once
// A disk with faults, for the tests of the registers' memory: an SQLite file layer (VFS) put in
// front of the system's, as the default one, for the life of the object. It passes every
// operation through, except the faults switched on: writes that fail once `limit` bytes have
// been written since (SQLITE_FULL, as on a full disk), database files that open read-only (as a
// file without write permission), and no new file (as a folder that cannot be written: a
// database's log cannot be made). They work for any user, the superuser included.
#include <QtGlobal>

class TFaultyDisk {
public:
    TFaultyDisk();
    ~TFaultyDisk();
    TFaultyDisk(const TFaultyDisk&) = delete;
    TFaultyDisk& operator=(const TFaultyDisk&) = delete;

    // Writes fail from byte `limit` on (counted from now).
    void fillAfter(qint64 limit);
    // Space comes back: every write passes again.
    void free();
    // A write has failed since fillAfter().
    bool full() const;
    // Writes refused since fillAfter().
    qint64 refused() const;
    // Database files open read-only while on.
    void setReadOnlyFiles(bool on);
    // No file is made while on (a log, a new database).
    void setNoNewFiles(bool on);
};
