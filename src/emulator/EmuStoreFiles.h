#pragma once
// The store's file as the system sees it, beside what SQLite tells: whether a file was ever
// written, whether it can be written, its size against the process's limit, a free dated name
// beside it, and where a file this process holds open is now.
#include <QString>
#include <QtGlobal>

namespace EmuStoreFiles {
// The limit on the size of a file this process writes, or -1 when there is none.
qint64 FileSizeLimit();
// The file or its log reached the size limit of the process (the system answers EFBIG, or a
// short write that the database reports as a full disk).
bool AtSizeLimit(const QString& file, int errnoValue);
// The process may write the file (or make files in the folder).
bool Writable(const QString& path);
// A file whose header was never written: no bytes, or (up to a bound) nothing but zeroes.
bool NeverWritten(const QString& file);
// A file as the system knows it, whatever its name: its device and inode.
struct TFileId {
    quint64 device = 0;
    quint64 inode = 0;
    bool known() const { return inode != 0; }
    bool operator==(const TFileId&) const = default;
};
// What the name gives now (unknown when it names nothing).
TFileId FileIdOf(const QString& name);
// The same for a name already in the system's encoding (asked at every call: nothing converted).
TFileId FileIdOf(const QByteArray& name);
// This process holds the file open (a descriptor of it is among the process's open files).
bool IsOpenHere(const TFileId& file);
// Where a file this process has open is now, found by its device and inode among the process's
// open files: its path, and whether it is deleted (then the path is its last name). A file
// deleted under the name it was opened by but still linked under another name in the same folder
// is found there; one whose other names are elsewhere is taken as deleted, since no name of it
// can be told.
bool FindOpenFile(const TFileId& file, QString& path, bool& deleted);
// A name through which this process reaches a file it holds open, whatever became of the file's
// own names (its descriptor's, "/proc/self/fd/<n>"); empty when it holds none.
QString HeldName(const TFileId& file);
// Removes or renames `name` only while it still gives `file` (so that a file put at the name
// since is left alone); true when it was done.
bool RemoveIfSame(const QString& name, const TFileId& file);
bool RenameIfSame(const QString& name, const TFileId& file, const QString& to);
// The index (SQLite's "-shm", in which every program using a file in its log mode holds a lock)
// is held by a program that holds no lock on `file`: a program uses it, and the log beside it,
// for another file (one that stood at this path, and was moved away or replaced while the
// program held it). Told from the system's list of locks, which is read only when somebody
// holds a lock on the index (its own locks asked of the index first). A holder that is ending,
// or gone, is no evidence (the system closes an ending program's descriptors one by one, the
// file's possibly first), and what is found must be found again on a second reading a moment
// later.
bool IndexServesAnotherFile(const QString& index, const QString& file);
// SQLite's own locks on a file in its log mode and on its index, taken (without waiting) as
// another program's connection would hold them, so that while this lives no other program writes
// the file (a checkpoint, which copies the log's pages into it, needs the index's checkpoint lock,
// or a lock on the whole file when the last connection closes) nor the log (a commit, and the log
// started anew, need the index's write lock). They are locks of open file descriptions of this
// object's own: they conflict with the locks every program's connection takes, this process's
// among them, and no descriptor closed elsewhere in this process drops them. Not for a file this
// process holds open as a store (its connection's locks would refuse them for as long as it holds
// a write). With no index beside the file, no program holds it: only the file is locked, and
// whether an index was made meanwhile is asked at the end (`indexMade`).
class TQuietLog {
public:
    TQuietLog(const QString& file, const QString& index);
    ~TQuietLog();
    TQuietLog(const TQuietLog&) = delete;
    TQuietLog& operator=(const TQuietLog&) = delete;
    // The locks are held (on the file, and on the index when there is one).
    bool held() const { return FHeld; }
    // Not held because another program holds a lock that refuses them (a connection writing or
    // checkpointing, or closing the file), where the system might give them a moment later.
    bool busy() const { return FBusy; }
    // An index is beside the file now where there was none when the locks were taken.
    bool indexMade() const;

private:
    QString FIndex;
    int FFile = -1;
    int FIndexFd = -1;
    bool FHeld = false;
    bool FBusy = false;
};
// A free name beside `file`: "<file>.<what>-<date>", numbered when taken.
QString DatedName(const QString& file, const char* what);
// Gives the finished file `made` the first dated name beside `file` that is free at that moment
// (never one another program took meanwhile): that name, or empty when none could be given.
// `made` keeps its own name too until it is removed (but on a volume with no links).
QString PublishAs(const QString& made, const QString& file, const char* what);
} // namespace EmuStoreFiles
