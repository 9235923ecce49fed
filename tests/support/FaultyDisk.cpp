/*
 * Wraps SQLite's default file layer in a layer named faulty-disk that passes file and path calls
 * on to the real one, so tests can make storage misbehave. Open gives each file a method table
 * whose Write refuses writes with SQLITE_FULL once the byte budget set by fillAfter runs out. Open
 * can also force main database files read-only or refuse to create files that do not exist yet.
 * The switches are atomic globals shared by every TFaultyDisk; the constructor installs the layer
 * as default and clears the on/off switches, and the destructor makes the real layer the default
 * again.
 */
#include "FaultyDisk.h"

#include <atomic>
#include <cstring>
#include <sqlite3.h>
#include <stdexcept>

namespace {

// The layer that was default when TFaultyDisk was built; calls are passed on to it.
sqlite3_vfs* Real = nullptr;
sqlite3_vfs Faulty;
std::atomic<bool> Armed {false};
// Bytes still allowed while armed; refused writes lower it too, so it can go negative.
std::atomic<qint64> Left {0};
std::atomic<bool> Full {false};
// Number of writes refused since the last fillAfter.
std::atomic<qint64> Refused {0};
std::atomic<bool> ReadOnlyFiles {false};
std::atomic<bool> NoNewFiles {false};

// Each file SQLite allocates for this layer holds this header, and right after it the real layer's
// file object of szOsFile bytes, which real points to.
struct TFile {
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* RealOf(sqlite3_file* file) { return reinterpret_cast<TFile*>(file)->real; }

int Close(sqlite3_file* f)
{
    sqlite3_file* real = RealOf(f);
    // After a failed real open pMethods is null and there is nothing to close; clearing it
    // afterwards makes a repeated Close do nothing.
    const int rc = real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
    real->pMethods = nullptr;
    return rc;
}
int Read(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset)
{
    return RealOf(f)->pMethods->xRead(RealOf(f), buffer, amount, offset);
}
int Write(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset)
{
    // fetch_sub returns the budget before this write: with 100 left, a 100-byte write passes and
    // leaves 0, while a 101-byte write is refused and leaves -1, so every later write is refused
    // too.
    if (Armed && Left.fetch_sub(amount) < amount) {
        Full = true;
        ++Refused;
        return SQLITE_FULL;
    }
    return RealOf(f)->pMethods->xWrite(RealOf(f), buffer, amount, offset);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) { return RealOf(f)->pMethods->xTruncate(RealOf(f), size); }
int Sync(sqlite3_file* f, int flags) { return RealOf(f)->pMethods->xSync(RealOf(f), flags); }
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return RealOf(f)->pMethods->xFileSize(RealOf(f), size); }
int Lock(sqlite3_file* f, int level) { return RealOf(f)->pMethods->xLock(RealOf(f), level); }
int Unlock(sqlite3_file* f, int level) { return RealOf(f)->pMethods->xUnlock(RealOf(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) { return RealOf(f)->pMethods->xCheckReservedLock(RealOf(f), out); }
int FileControl(sqlite3_file* f, int op, void* arg) { return RealOf(f)->pMethods->xFileControl(RealOf(f), op, arg); }
int SectorSize(sqlite3_file* f) { return RealOf(f)->pMethods->xSectorSize(RealOf(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return RealOf(f)->pMethods->xDeviceCharacteristics(RealOf(f)); }
int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out)
{
    return RealOf(f)->pMethods->xShmMap(RealOf(f), page, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    return RealOf(f)->pMethods->xShmLock(RealOf(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { RealOf(f)->pMethods->xShmBarrier(RealOf(f)); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) { return RealOf(f)->pMethods->xShmUnmap(RealOf(f), deleteFlag); }
int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out)
{
    *out = nullptr;
    // Memory-mapped fetch exists only from method version 3; for older real files *out stays null
    // and OK is returned.
    return RealOf(f)->pMethods->iVersion >= 3 ? RealOf(f)->pMethods->xFetch(RealOf(f), offset, amount, out) : SQLITE_OK;
}
int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* page)
{
    return RealOf(f)->pMethods->iVersion >= 3 ? RealOf(f)->pMethods->xUnfetch(RealOf(f), offset, page) : SQLITE_OK;
}

// Version 3, so SQLite may call the shared-memory and fetch entries; each one passes the call to
// the real file.
const sqlite3_io_methods Methods = {
    3,
    &Close,
    &Read,
    &Write,
    &Truncate,
    &Sync,
    &FileSize,
    &Lock,
    &Unlock,
    &CheckReservedLock,
    &FileControl,
    &SectorSize,
    &DeviceCharacteristics,
    &ShmMap,
    &ShmLock,
    &ShmBarrier,
    &ShmUnmap,
    &Fetch,
    &Unfetch,
};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* faulty = reinterpret_cast<TFile*>(file);
    // Cleared first, so on an early return SQLite sees no open file and calls no method on it.
    file->pMethods = nullptr;
    // Main database files become read-only whatever was asked, by dropping the read-write and
    // create flags.
    if (ReadOnlyFiles && (flags & SQLITE_OPEN_MAIN_DB))
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    // With NoNewFiles on, an open that may create a file succeeds only if the file already exists;
    // a nameless temporary file is refused.
    if (NoNewFiles && (flags & SQLITE_OPEN_CREATE)) {
        int exists = 0;
        if (!name || Real->xAccess(Real, name, SQLITE_ACCESS_EXISTS, &exists) != SQLITE_OK || !exists)
            return SQLITE_CANTOPEN;
    }
    // The real file object goes straight after the header, in the room that the constructor adds
    // to szOsFile.
    faulty->real = reinterpret_cast<sqlite3_file*>(faulty + 1);
    std::memset(faulty->real, 0, size_t(Real->szOsFile));
    const int rc = Real->xOpen(Real, name, faulty->real, flags, outFlags);
    // Our methods are installed only if the real open set its own, so no call reaches a file the
    // real layer did not open.
    file->pMethods = faulty->real->pMethods ? &Methods : nullptr;
    return rc;
}
int Delete(sqlite3_vfs*, const char* name, int syncDir) { return Real->xDelete(Real, name, syncDir); }
int Access(sqlite3_vfs*, const char* name, int flags, int* out) { return Real->xAccess(Real, name, flags, out); }
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    return Real->xFullPathname(Real, name, size, out);
}

} // namespace

TFaultyDisk::TFaultyDisk()
{
    // A null name asks SQLite for its current default layer.
    Real = sqlite3_vfs_find(nullptr);
    if (!Real)
        throw std::runtime_error("no default SQLite file layer");
    // Copying the whole struct keeps the real layer's other entries; besides the name, size and
    // link, only the four entries below are replaced.
    Faulty = *Real;
    Faulty.zName = "faulty-disk";
    // Each file needs room for the wrapper header plus the real layer's file.
    Faulty.szOsFile = int(sizeof(TFile)) + Real->szOsFile;
    Faulty.pNext = nullptr;
    Faulty.xOpen = &Open;
    Faulty.xDelete = &Delete;
    Faulty.xAccess = &Access;
    Faulty.xFullPathname = &FullPathname;
    Armed = false;
    ReadOnlyFiles = false;
    NoNewFiles = false;
    // Registered as default, so connections that name no layer go through it.
    sqlite3_vfs_register(&Faulty, 1);
}

TFaultyDisk::~TFaultyDisk()
{
    Armed = false;
    ReadOnlyFiles = false;
    NoNewFiles = false;
    sqlite3_vfs_unregister(&Faulty);
    // Registering the saved layer again makes it the default once more.
    sqlite3_vfs_register(Real, 1);
}

// Resets the full flag and the refusal count and sets the budget before arming, so no write sees
// the new arming with the old budget.
void TFaultyDisk::fillAfter(qint64 limit)
{
    Full = false;
    Refused = 0;
    Left = limit;
    Armed = true;
}

// Stops refusing writes but keeps the full flag and the refusal count for the test to read.
void TFaultyDisk::free() { Armed = false; }

bool TFaultyDisk::full() const { return Full; }

void TFaultyDisk::setReadOnlyFiles(bool on) { ReadOnlyFiles = on; }

void TFaultyDisk::setNoNewFiles(bool on) { NoNewFiles = on; }

qint64 TFaultyDisk::refused() const { return Refused; }
