/*
 * Generates the test lines for the code page pages, and converts control characters to and from
 * their visible pictures for showing in a memo.
 */
#include "pages/printing/CharacterTables.h"

namespace {

// Zero-padded, upper-case hexadecimal: Hex(26, 2) gives "1A".
QString Hex(int value, int digits) { return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper(); }

} // namespace

QStringList CharacterTable()
{
    QStringList lines;
    for (int row = 0; row < 16; ++row) {
        QString chars;
        for (int code = row * 16; code < row * 16 + 16; ++code)
            chars += QChar(char16_t(code));
        lines.append(QStringLiteral("0x%1 %2").arg(Hex(row * 16, 2), chars));
    }
    return lines;
}

QStringList ReferenceTable()
{
    QStringList lines;
    for (int row = 0; row < 32; ++row) {
        QString refs;
        for (int code = row * 8; code < row * 8 + 8; ++code)
            refs += QStringLiteral("&#%1;").arg(code);
        lines.append(QStringLiteral("0x%1 %2").arg(Hex(row * 8, 2), refs));
    }
    return lines;
}

QStringList ArmenianTable()
{
    QString rest;
    for (char16_t code = 0x0530; code <= 0x058F; ++code)
        rest += QChar(code);
    QStringList lines;
    // The 96 code points split into 8-character chunks give 12 lines, each headed by its first
    // code point, as in "0x0530: ".
    while (!rest.isEmpty()) {
        const QString chunk = rest.left(8);
        lines.append(QStringLiteral("0x%1: ").arg(Hex(chunk.at(0).unicode(), 4)) + chunk);
        rest.remove(0, chunk.size());
    }
    return lines;
}

QString VisibleControls(QString line)
{
    for (QChar& c : line)
        if (c.unicode() < 0x20)
            c = QChar(char16_t(0x2400 + c.unicode()));
    return line;
}

QString ControlsFromVisible(QString line)
{
    for (QChar& c : line)
        if (c.unicode() >= 0x2400 && c.unicode() < 0x2420)
            c = QChar(char16_t(c.unicode() - 0x2400));
    return line;
}
