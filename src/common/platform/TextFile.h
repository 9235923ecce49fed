#pragma once
// Plain-text files of lines in the system's ANSI code page (Windows-1251).
#include <QString>
#include <QStringList>

// Writes bytes through a temporary file that replaces the file only when everything was
// written and flushed, so a failed write (a full disk, a size limit) leaves the old file as
// it was. Returns false with the reason in error.
bool WriteFileAtomically(const QString& fileName, const QByteArray& bytes, QString* error = nullptr);
// The same; a failure raises EError naming the file and the reason.
void SaveBytesToFile(const QString& fileName, const QByteArray& bytes);

// Writes the lines in Windows-1251, each followed by CR LF, without a byte-order mark.
// A file that cannot be written raises EError with the reason.
void SaveLinesToFile(const QStringList& lines, const QString& fileName);

// The lines of a text: Windows-1251 unless the text starts with a UTF-8 or UTF-16
// byte-order mark, which selects that encoding. Lines end at CR LF, LF or CR; a final
// line break adds no empty line.
QStringList TextToLines(const QByteArray& bytes);
// The lines of a file as TextToLines reads them. A file that cannot be read raises EError.
QStringList LoadLinesFromFile(const QString& fileName);
