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
// Where a file this process has open is now, found by its device and inode among the process's
// open files: its path, and whether it was deleted (then the path is its last name).
bool FindOpenFile(quint64 device, quint64 inode, QString& path, bool& deleted);
// A free name beside `file`: "<file>.<what>-<date>", numbered when taken.
QString DatedName(const QString& file, const char* what);
} // namespace EmuStoreFiles
