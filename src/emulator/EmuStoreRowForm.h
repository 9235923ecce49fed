#pragma once
// How the store's rows are kept, shared by the tables of the current layout (EmuStoreTables) and
// the forms of earlier layouts the upgrade steps read and write: each row's check and the form
// of its values, and how a long record is cut into pieces and joined again.
#include "emulator/EmuRecordBytes.h"
#include "emulator/EmuSql.h"
#include "emulator/EmuStoreTables.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <libdeflate.h>

namespace EmuRowForm {

// ---- A row's check ----
// The CRC-32 of a row: its table's name, then each value with its kind and, for a text or
// bytes, its length, so that no value passes for another of another kind, length or place.
class TRowCheck {
public:
    explicit TRowCheck(const char* table) { add(table, qstrlen(table) + 1); }
    TRowCheck& operator<<(qint64 number)
    {
        add("n", 1);
        return raw(number);
    }
    TRowCheck& operator<<(QByteArrayView bytes)
    {
        add("b", 1);
        raw(bytes.size());
        add(bytes.data(), bytes.size());
        return *this;
    }
    TRowCheck& operator<<(const QString& text)
    {
        // A short text of ASCII alone (a device's key, a family's name) is its own UTF-8.
        char plain[64];
        qsizetype size = text.size() <= qsizetype(sizeof plain) ? text.size() : -1;
        for (qsizetype n = 0; n < size; ++n) {
            const char16_t c = text[n].unicode();
            if (c >= 0x80)
                size = -1;
            else
                plain[n] = char(c);
        }
        if (size >= 0)
            return *this << Text {QByteArrayView(plain, size)};
        const QByteArray utf8 = text.toUtf8();
        return *this << Text {utf8};
    }
    // As a signed 32-bit number, which a row keeps in 4 bytes whatever its value.
    qint64 value() const { return qint32(libdeflate_crc32(FCrc, FHeld, size_t(FUsed))); }

private:
    // A text's UTF-8.
    struct Text {
        QByteArrayView utf8;
    };
    TRowCheck& operator<<(Text text)
    {
        add("t", 1);
        raw(text.utf8.size());
        add(text.utf8.data(), text.utf8.size());
        return *this;
    }

    // The bytes are gathered and taken into the CRC in runs (a row's values are many short
    // pieces, each of which would cost a call of its own): the CRC of the bytes in their order.
    void add(const char* bytes, qsizetype size)
    {
        if (size <= 0)
            return;
        if (FUsed + size > qsizetype(sizeof FHeld)) {
            take(FHeld, FUsed);
            FUsed = 0;
        }
        if (size >= qsizetype(sizeof FHeld)) {
            take(bytes, size);
            return;
        }
        std::memcpy(FHeld + FUsed, bytes, size_t(size));
        FUsed += size;
    }
    void take(const char* bytes, qsizetype size) { FCrc = libdeflate_crc32(FCrc, bytes, size_t(size)); }
    TRowCheck& raw(qint64 number)
    {
        char bytes[8];
        for (int n = 0; n < 8; ++n)
            bytes[n] = char(quint64(number) >> (8 * n) & 0xFF);
        add(bytes, 8);
        return *this;
    }
    quint32 FCrc = 0;
    char FHeld[256];
    qsizetype FUsed = 0;
};

// The checks of each table's rows: of its key and its values.
inline qint64 IdentityCheck(QByteArrayView id, qint64 commits)
{
    return (TRowCheck("identity") << id << commits).value();
}

// A document's ticket, the one value of its row that changes after it is made, is mixed into
// its check as this mark: the ticket given, the check takes the mark in place (SQL's
// (crc | m) - (crc & m) is crc ^ m), so that a row found wrong stays wrong. (Its bit 31 is 0: the
// check's sign stays as it was.)
constexpr qint64 TicketMark = 0x7469636B;

inline qint64 DocumentCheck(const QString& device, qint64 number, qint64 session, bool ticket, QByteArrayView data)
{
    return (TRowCheck("documents") << device << number << session << data).value() ^ (ticket ? TicketMark : 0);
}

using TKind = TEmuStatement::TKind;

// How a row's values are kept, looked at before any of them is read (a value read as another
// kind is converted, and its kind is then no longer what the file holds).
enum class TForm {
    Checked, // every value of its kind, the check a number
    Earlier, // a row an earlier layout wrote without its check, in a file being brought up
    Wrong, // anything else: damage
};

// `kinds`: those of the row's columns in order, the check last.
inline TForm FormOf(const TEmuStatement& row, std::initializer_list<TKind> kinds, bool earlierRows)
{
    int column = 0;
    for (const TKind kind : kinds) {
        const TKind found = row.kind(column);
        if (found != kind)
            return earlierRows && column + 1 == int(kinds.size()) && found == TKind::Null ? TForm::Earlier
                                                                                          : TForm::Wrong;
        ++column;
    }
    return TForm::Checked;
}

// Whether a row whose form was `form` is whole: checked and its check `check`, or an earlier row.
inline bool Holds(TForm form, const TEmuStatement& row, int column, const std::function<qint64()>& check)
{
    return form == TForm::Earlier || (form == TForm::Checked && row.number(column) == check());
}

// The row a statement on a device's documents stands on (device, number, session, ticket, data,
// check), when it is the device's and its check holds.
inline bool DocumentOf(const QString& device, const TEmuStatement& stmt, bool earlierRows, TEmuDocumentRow& row)
{
    const TForm form = FormOf(
        stmt, {TKind::Text, TKind::Number, TKind::Number, TKind::Number, TKind::Blob, TKind::Number}, earlierRows);
    const QString key = stmt.text(0);
    row.number = stmt.number(1);
    const qint64 session = stmt.number(2);
    const qint64 ticket = stmt.number(3);
    row.ticket = ticket != 0;
    row.data = stmt.blob(4);
    return key == device && (ticket == 0 || ticket == 1)
        && Holds(form, stmt, 5, [&] { return DocumentCheck(device, row.number, session, row.ticket, row.data); });
}

// ---- How a record is kept ----
// A record's head: "I" and its bytes, or, when it is longer than a piece, "C", the number of
// pieces and the whole length, the pieces being rows of list PiecesList in order. The head tells
// which; the pieces are read only for a record kept in them.
constexpr int PiecesList = -1;

inline qsizetype PieceCount(const QByteArray& bytes, qsizetype piece)
{
    return bytes.size() <= piece ? 0 : (bytes.size() + piece - 1) / piece;
}

inline QByteArrayView Piece(const QByteArray& bytes, qsizetype n, qsizetype piece)
{
    return QByteArrayView(bytes).sliced(n * piece, qMin(piece, bytes.size() - n * piece));
}

// Whether `a` and `b` hold the same `size` bytes from `from` on (both hold that many).
inline bool SameSpan(const QByteArray& a, const QByteArray& b, qsizetype from, qsizetype size)
{
    return from + size <= a.size() && from + size <= b.size()
        && std::memcmp(a.constData() + from, b.constData() + from, size_t(size)) == 0;
}

inline bool KeptInPieces(const QByteArray& head) { return !head.isEmpty() && head.front() == 'C'; }

// The head of a record's bytes (its pieces are Piece 0..PieceCount - 1).
inline QByteArray Head(const QByteArray& bytes, qsizetype piece)
{
    const qsizetype pieces = PieceCount(bytes, piece);
    if (!pieces)
        return 'I' + bytes;
    return EmuEncode([&](TEmuBytesOut& out) {
        out.u8(quint8('C'));
        out.i64(pieces);
        out.i64(bytes.size());
    });
}

// A record's bytes from its head and, for one kept in pieces, its pieces as (index, bytes) in
// index order; null when they are whole, otherwise what is wrong with them.
inline const char* Join(
    const QByteArray& head, const QList<QPair<qint64, QByteArray>>& pieces, qsizetype piece, QByteArray& bytes)
{
    bytes.clear();
    if (head.isEmpty())
        return "has an unknown form";
    if (head.front() == 'I') {
        bytes = head.mid(1);
        return nullptr;
    }
    if (head.front() != 'C')
        return "has an unknown form";
    TEmuBytesIn in(QByteArrayView(head).sliced(1));
    const qint64 count = in.i64();
    const qint64 length = in.i64();
    if (!in.ok() || !in.atEnd() || count != pieces.size() || length <= piece || length > count * piece
        || length <= (count - 1) * piece)
        return "names pieces it does not have";
    for (qsizetype n = 0; n < pieces.size(); ++n) {
        if (pieces[n].first != n || pieces[n].second.size() != (n + 1 < pieces.size() ? piece : length - n * piece))
            return "has a piece missing, moved or cut";
        bytes += pieces[n].second;
    }
    return nullptr;
}

} // namespace EmuRowForm
