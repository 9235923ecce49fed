#pragma once
// A register memory file looked at and changed from outside the program, with a connection of
// its own (as another program or a user would).
#include <QByteArray>
#include <QString>

// Runs SQL statements on the file; a statement that fails fails the test.
void Sql(const QString& file, const QString& statements);
// Gives every row of the file the check its values give now, as the store's own writer would
// have: what SQL changed then passes the rows' checks and reaches the checks of what they hold
// (a file of an earlier layout, as the layout of checked rows has them).
void Reseal(const QString& file);
// Sql(), then Reseal().
void SqlResealed(const QString& file, const QString& statements);
// The first column of the first row a query gives (-1 when it gives none or fails).
qint64 SqlNumber(const QString& file, const char* query);
// The file's bytes as they are (empty when it cannot be read).
QByteArray FileBytes(const QString& file);
