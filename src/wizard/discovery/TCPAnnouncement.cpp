#include "TCPAnnouncement.h"

#include "common/errors/Errors.h"
#include "common/numbers/IntText.h"

namespace {
// 1-based position of the first occurrence, 0 when absent.
qsizetype Pos(QStringView what, QStringView text) { return text.indexOf(what) + 1; }

// The text from the 1-based position `from` to its end, cut before its first ";".
QString FieldFrom(QStringView text, qsizetype from)
{
    const QStringView rest = from - 1 < text.size() ? text.mid(from - 1) : QStringView();
    const qsizetype end = rest.indexOf(u';');
    return (end < 0 ? rest : rest.left(end)).toString();
}

// Removes the first n characters (all when the text is shorter).
void DeleteHead(QString& text, qsizetype n) { text.remove(0, std::min(n, text.size())); }

// Blanks and control characters off both ends.
QStringView TrimBlanks(QStringView text)
{
    while (!text.isEmpty() && text.front().unicode() <= u' ')
        text = text.mid(1);
    while (!text.isEmpty() && text.back().unicode() <= u' ')
        text.chop(1);
    return text;
}

// The port text as an integer; none when it is not one.
std::optional<int> ToInt(QStringView text)
{
    try {
        return StrToInt(text.toString());
    } catch (const EError&) {
        return std::nullopt;
    }
}
} // namespace

std::optional<TTCPAnnouncement> ParseTCPAnnouncement(const QByteArray& datagram)
{
    static constexpr QStringView SN = u"SN", IP = u"IP", PORT = u"port";
    QString text = QString::fromLatin1(datagram);
    if (!text.contains(SN) || !text.contains(IP) || !text.contains(PORT))
        return std::nullopt;

    TTCPAnnouncement result;
    result.Serial = FieldFrom(text, Pos(SN, text) + 3);
    DeleteHead(text, Pos(u";", text));
    result.IP = FieldFrom(text, Pos(IP, text) + 3);
    DeleteHead(text, Pos(u";", text) + 1);

    const qsizetype portFrom = Pos(PORT, text) + 5;
    const QStringView portText = portFrom - 1 < text.size() ? QStringView(text).mid(portFrom - 1) : QStringView();
    const auto port = ToInt(TrimBlanks(portText));
    if (!port)
        return std::nullopt;
    result.Port = *port;
    return result;
}
