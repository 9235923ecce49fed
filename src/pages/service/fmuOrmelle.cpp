/*
 * Receives TCP or UDP data on one port and shows it in a capped memo. Socket callbacks only
 * restart a zero-interval drain timer. Drain then reads up to ReadSlice bytes of datagrams and up
 * to ReadSlice bytes from each TCP client per turn, and passes each piece to ServerData.
 * ServerData recodes the data, counts its lines through a TLineStream and queues the display text
 * in Show. Flush, run by a single-shot timer or when the queue reaches a quarter of MemoLimit,
 * moves the queued text into the memo and trims whole chunks from its front, keeping FShownBytes
 * in step.
 */
#include "pages/service/fmuOrmelle.h"

#include "common/errors/Dialogs.h"
#include "common/errors/Errors.h"
#include "common/platform/NetSockets.h"
#include "common/platform/TextFile.h"
#include "common/text/CodePage.h"
#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

using namespace Layouting;

namespace {
// The visible stand-in of a control character (the Unicode control pictures).
QChar Placeholder(char16_t c) { return c == 0x7F ? QChar(0x2421) : QChar(char16_t(0x2400 + c)); }

// Accepts only a decimal integer from 0 to 65535 after trimming spaces: " 4000 " gives 4000, while
// "70000" or "abc" throws EError quoting the text as typed.
int PortOf(const QString& text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    if (!ok || port < 0 || port > 65535)
        throw EError(GetRes("Некорректный номер порта: \"%1\"").arg(text));
    return port;
}
} // namespace

int TLineStream::Feed(const QString& text, QString& display)
{
    int lines = 0;
    display.reserve(display.size() + text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        // FAfterCR is updated for every character and kept between calls, so a CR ending one Feed
        // and an LF starting the next still make one break.
        const bool afterCR = FAfterCR;
        FAfterCR = c == u'\r';
        if (c == u'\n' && afterCR)
            continue; // the LF of a CR LF
        // A break adds a line only if none of that line's characters was counted yet: "ab\n" gives
        // 1 (counted at 'a'), "\n\n" gives 2, and "ab\r\n" gives 1 because its LF is skipped
        // above.
        if (c == u'\r' || c == u'\n') {
            lines += FLineCounted ? 0 : 1;
            FLineCounted = false;
            display += u'\n';
            continue;
        }
        if (!FLineCounted) {
            ++lines;
            FLineCounted = true;
        }
        // Tab passes through, and other C0 controls and DEL become their picture characters.
        // Breaks aside, each input character therefore gives exactly one display character, which
        // Show's line length relies on.
        display += (c < 0x20 && c != u'\t') || c == 0x7F ? Placeholder(c) : ch;
    }
    return lines;
}

TfmOrmelle::TfmOrmelle(QWidget* parent)
    : TPage(parent), rbTCP(NewRadio(this, "rbTCP", QStringLiteral("TCP"), true)),
      rbUDP(NewRadio(this, "rbUDP", QStringLiteral("UDP"))), edtPort(NewEdit(this, "edtPort", QStringLiteral("4000"))),
      chbShowData(NewCheckBox(this, "chbShowData", GetRes("Отображать данные"), true)),
      chbCP866(NewCheckBox(this, "chbCP866", GetRes("Кодировка CP866"), true)),
      // Read-only: the memo shows, and "Сохранить" writes, what was received.
      Memo(NewMemo(this, "Memo", true)), lblLineCount(NewLabel(this, "lblLineCount", QStringLiteral("0"))),
      btnOpenPort(NewButton(this, "btnOpenPort", GetRes("Открыть порт"), [this] { btnOpenPortClick(); })),
      btnClosePort(NewButton(this, "btnClosePort", GetRes("Закрыть порт"), [this] { btnClosePortClick(); })),
      btnClear(NewButton(this, "btnClear", GetRes("Очистить"), [this] { btnClearClick(); })),
      btnSaveData(NewButton(this, "btnSaveData", GetRes("Сохранить"), [this] { btnSaveDataClick(); })),
      FDrainTimer(new QTimer(this)), FFlushTimer(new QTimer(this))
{
    setWindowTitle(QStringLiteral("Ormelle"));
    // A fixed-width font and no wrapping: line breaking is left to Show, which cuts lines at
    // LineLimit.
    Memo->setFont(QFont(QStringLiteral("Courier")));
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setUndoRedoEnabled(false); // the undo history would keep every dropped text
    btnClosePort->setEnabled(false);
    Column {
        Row {GetRes("Протокол:"), rbTCP, rbUDP, GetRes("Порт:"), edtPort, chbShowData, chbCP866, st},
        Memo,
        Row {GetRes("Количество пакетов: "), lblLineCount, st, btnOpenPort, btnClosePort, btnClear, btnSaveData},
    }
        .attachTo(this);
    // Starting an active single-shot timer restarts it, so many ready-read signals in one turn
    // still lead to one Drain.
    FDrainTimer->setSingleShot(true);
    FDrainTimer->setInterval(0);
    // ServerData starts this timer only when it is inactive, so later data do not push the flush
    // back: text waits at most AppendIntervalMs.
    FFlushTimer->setSingleShot(true);
    FFlushTimer->setInterval(AppendIntervalMs);
    Bind(FDrainTimer, &QTimer::timeout, this, [this] { Drain(); });
    Bind(FFlushTimer, &QTimer::timeout, this, [this] { Flush(); });
}

TfmOrmelle::~TfmOrmelle() { ClosePorts(); }

void TfmOrmelle::ClosePorts()
{
    if (FTCPServer)
        FTCPServer->Close();
    if (FUDPServer)
        FUDPServer->Close();
    FClients.clear(); // each connection is aborted as it is freed
}

void TfmOrmelle::MakeSockets()
{
    // The sockets, and the network module behind them, are made when a port is first opened.
    if (FTCPServer)
        return;
    const INetSockets& sockets = NetSockets();
    auto tcp = sockets.NewTcpServer();
    auto udp = sockets.NewUdpSocket();
    // New connections are accepted through RunGuarded, while readiness only restarts the drain
    // timer, so all reading happens in Drain.
    tcp->SetOnNewConnection([this] { RunGuarded([this] { NewConnections(); }); });
    udp->SetOnReadyRead([this] { FDrainTimer->start(); });
    FTCPServer = std::move(tcp);
    FUDPServer = std::move(udp);
}

void TfmOrmelle::btnOpenPortClick()
{
    // The count is reset before the port text is parsed, so even an invalid port zeroes it; the
    // label shows the new value at the next Flush.
    FLineCount = 0;
    const int port = PortOf(edtPort->text());
    // Both sockets are closed before either is opened, so switching protocol or port leaves only
    // the newly chosen one listening.
    ClosePorts();
    MakeSockets();
    const bool opened
        = rbTCP->isChecked() ? FTCPServer->Listen(quint16(port)) : FUDPServer->Bind(quint16(port), false, false);
    if (!opened) {
        const QString reason = rbTCP->isChecked() ? FTCPServer->ErrorString() : FUDPServer->ErrorString();
        throw EError(GetRes("Не удалось открыть порт %1: %2").arg(port).arg(reason));
    }
    // Room for the datagrams of a moment in which the window is busy (the system may give less).
    if (rbUDP->isChecked())
        FUDPServer->SetReceiveBufferSize(4 * 1024 * 1024);
    // The buttons swap only after a successful open; a throw above leaves them as they were.
    btnOpenPort->setEnabled(false);
    btnClosePort->setEnabled(true);
    btnClosePort->setFocus();
}

void TfmOrmelle::btnClosePortClick()
{
    ClosePorts();
    btnClosePort->setEnabled(false);
    btnOpenPort->setEnabled(true);
    btnOpenPort->setFocus();
}

void TfmOrmelle::btnClearClick()
{
    FFlushTimer->stop();
    FPending.clear();
    FShownBytes.clear();
    FChunks.clear();
    FLastLineLength = 0;
    Memo->clear();
}

void TfmOrmelle::NewConnections()
{
    // Every pending connection is taken from the server, even past the limit, so its queue
    // empties; a refused one never gets callbacks.
    while (std::unique_ptr<INetTcpConnection> connection = FTCPServer->NextPendingConnection()) {
        if (FClients.size() >= MaxClients)
            continue; // aborted as it is freed
        INetTcpConnection* socket = connection.get();
        // A bounded buffer: a sender faster than the window waits for it.
        socket->SetReadBufferSize(4 * ReadSlice);
        socket->SetOnReadyRead([this] { FDrainTimer->start(); });
        // On disconnect, everything still buffered is read (the limit is BytesAvailable) before
        // the entry is erased, so the client's last bytes are still counted and shown.
        socket->SetOnDisconnected([this, socket] {
            RunGuarded([this, socket] { ReadTcp(socket, socket->BytesAvailable()); });
            FClients.erase(socket);
        });
        // The map owns the connection and is keyed by its raw pointer; the per-client TLineStream
        // keeps the break state between reads.
        FClients.emplace(socket, TClient {std::move(connection), {}});
    }
}

void TfmOrmelle::Drain()
{
    // Only the socket that is open is asked: a UDP socket that is not bound warns at every
    // question.
    const bool udp = FUDPServer && FUDPServer->Bound();
    // Each datagram costs its size, but at least 1, so empty datagrams also use up the budget: at
    // most 65536 of them are read in one turn.
    qint64 budget = ReadSlice;
    while (udp && budget > 0 && FUDPServer->HasPendingDatagrams()) {
        const QByteArray datagram = FUDPServer->ReceiveDatagram();
        budget -= qMax<qint64>(1, datagram.size());
        // Each datagram gets a fresh stream, so a CR at the end of one datagram and an LF at the
        // start of the next count as two breaks.
        TLineStream stream;
        ServerData(datagram, stream);
    }
    bool more = udp && FUDPServer->HasPendingDatagrams();
    // The keys are copied first so the loop does not walk the map itself; the count check below
    // skips any socket that is no longer in it.
    std::vector<INetTcpConnection*> clients;
    for (const auto& client : FClients)
        clients.push_back(client.first);
    for (INetTcpConnection* socket : clients) {
        ReadTcp(socket, ReadSlice);
        more = more || (FClients.count(socket) && socket->BytesAvailable() > 0);
    }
    // The timer is restarted only while data are left, so an idle port takes no extra turns.
    if (more)
        FDrainTimer->start();
}

void TfmOrmelle::ReadTcp(INetTcpConnection* socket, qint64 limit)
{
    const auto it = FClients.find(socket);
    // A socket that is no longer in the map, or a zero limit, reads nothing; the disconnect
    // handler passes BytesAvailable, which may be 0.
    if (it == FClients.end() || limit <= 0)
        return;
    const QByteArray data = socket->Read(limit);
    if (!data.isEmpty())
        ServerData(data, it->second.stream);
}

void TfmOrmelle::ServerData(const QByteArray& data, TLineStream& stream)
{
    // Both paths end as code page 1251 bytes: with the box ticked, the data are first converted
    // from 866.
    const QByteArray bytes = chbCP866->isChecked() ? Str866To1251(data) : data;
    QString display;
    // Lines are counted whether or not the data are shown.
    FLineCount += stream.Feed(Win1251ToString(bytes), display);
    if (chbShowData->isChecked())
        Show(display, bytes);
    if (!FFlushTimer->isActive())
        FFlushTimer->start();
}

void TfmOrmelle::Show(const QString& display, const QByteArray& bytes)
{
    const qsizetype before = FPending.size();
    // Room for the text plus one inserted break per LineLimit characters.
    FPending.reserve(before + display.size() + display.size() / LineLimit + 1);
    for (const QChar c : display) {
        // FLastLineLength carries across calls, so a line split over several reads is still cut
        // correctly: with LineLimit 256, the 257th character of a line gets an inserted "\n" in
        // front of it and starts the count again at 1.
        if (c == u'\n') {
            FLastLineLength = 0;
        } else if (FLastLineLength == LineLimit) {
            FPending += u'\n';
            FLastLineLength = 1;
        } else {
            ++FLastLineLength;
        }
        FPending += c;
    }
    // The chunk keeps all bytes of this read but counts the inserted breaks only among its
    // characters, so it maps a range of memo text to a range of bytes.
    FShownBytes += bytes;
    // Small runs join the last one, so the list stays short whatever the sizes of the reads.
    constexpr qsizetype JoinBelow = 4096;
    // A new chunk starts only once the last one holds 4096 characters or more. With reads of 1000
    // characters, one chunk grows to 5000 before the next one begins.
    if (FChunks.empty() || FChunks.back().chars >= JoinBelow)
        FChunks.push_back({});
    FChunks.back().chars += FPending.size() - before;
    FChunks.back().bytes += bytes.size();
    // However fast data arrive, the text waiting for the memo stays bounded.
    if (FPending.size() >= MemoLimit / 4)
        Flush();
}

void TfmOrmelle::Flush()
{
    // Stopped so that a flush forced by Show leaves no timer flush behind.
    FFlushTimer->stop();
    // The label is refreshed even when nothing is pending, such as when showing is turned off.
    lblLineCount->setText(QString::number(FLineCount));
    if (FPending.isEmpty())
        return;
    QTextDocument* document = Memo->document();
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(FPending);
    FPending.clear();
    // characterCount includes the document's final paragraph separator, so the text length used
    // below is one less.
    if (document->characterCount() <= MemoLimit)
        return;
    // Drop whole runs from the front until what stays fits the limit with room to spare.
    const qsizetype keep = MemoLimit / 4 * 3;
    const qsizetype chars = document->characterCount() - 1;
    qsizetype dropChars = 0;
    qsizetype dropBytes = 0;
    // Only whole chunks are dropped, so the cut falls on a chunk boundary and the byte count stays
    // aligned. With 1,000,500 characters in chunks of 5000, dropping must reach 250,500, which
    // takes 51 chunks and leaves 745,500 characters.
    while (!FChunks.empty() && chars - dropChars > keep) {
        dropChars += FChunks.front().chars;
        dropBytes += FChunks.front().bytes;
        FChunks.pop_front();
    }
    cursor.setPosition(0);
    // qMin keeps the selection inside the document.
    cursor.setPosition(int(qMin(dropChars, chars)), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // Removes exactly the bytes of the chunks whose text was cut.
    FShownBytes.remove(0, dropBytes);
}

void TfmOrmelle::btnSaveDataClick()
{
    // Flushing first applies any pending trim, so the file holds exactly the bytes of the memo's
    // text.
    Flush();
    const QString fileName
        = Dialogs().saveFile(GetRes("Сохранить"), {}, GetRes("Текстовый файл (*.txt)"), QStringLiteral("txt"));
    // An empty name, such as from a cancelled dialog, writes nothing.
    if (!fileName.isEmpty())
        SaveBytesToFile(fileName, FShownBytes);
}
