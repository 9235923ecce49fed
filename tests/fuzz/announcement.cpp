// A datagram on the port where registers announce themselves, read as Morantis's network
// search reads it:
// - it is taken or passed over, never more;
// - an announcement taken has a serial and an address that are pieces of the datagram without
//   ";", and a port that the datagram spells;
// - an announcement written as a register writes it reads back the same.
#include "FuzzSupport.h"
#include "wizard/discovery/TCPAnnouncement.h"

namespace {

bool Plain(const QString& text)
{
    return !text.contains(u';') && !text.contains(QStringLiteral("SN")) && !text.contains(QStringLiteral("IP"))
        && !text.contains(QStringLiteral("port"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzEnvironment();
    const QByteArray datagram(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<TTCPAnnouncement> read = ParseTCPAnnouncement(datagram);
    if (!read)
        return 0;
    const QString text = QString::fromLatin1(datagram);
    FUZZ_CHECK(!read->Serial.contains(u';') && text.contains(read->Serial), read->Serial);
    FUZZ_CHECK(!read->IP.contains(u';') && text.contains(read->IP), read->IP);
    FUZZ_CHECK(text.contains(QString::number(qAbs(qint64(read->Port)))), QString::number(read->Port));
    if (!Plain(read->Serial) || !Plain(read->IP))
        return 0;
    const QByteArray written = (QStringLiteral("SN:") + read->Serial + QStringLiteral(";IP:") + read->IP
        + QStringLiteral("; port:") + QString::number(read->Port))
                                   .toLatin1();
    const std::optional<TTCPAnnouncement> again = ParseTCPAnnouncement(written);
    FUZZ_CHECK(again && again->Serial == read->Serial && again->IP == read->IP && again->Port == read->Port,
        QString::fromLatin1(written));
    return 0;
}
