// The listener page on loopback: a TCP stream split at awkward places, UDP datagrams, a flood
// that must leave the memo within its bound, a UDP stream that must leave the window
// responsive, long lines, the client limit, errors on opening, saving what was received,
// and every socket closed with the page.
#include "NothingMoreHappens.h"
#include "ScriptedDialogs.h"
#include "common/platform/ProgramModules.h"
#include "common/platform/TextFile.h"
#include "common/text/CodePage.h"
#include "pages/service/fmuOrmelle.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QUdpSocket>

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {
constexpr int WaitMs = 20000;

// A port that was free a moment ago on 127.0.0.1 for both protocols.
quint16 FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    QUdpSocket udp;
    return udp.bind(QHostAddress::LocalHost, port) ? port : FreePort();
}

// Qt's messages while it lives (from any thread), instead of on the standard error stream.
class TQtMessages {
public:
    TQtMessages()
    {
        Current = this;
        FPrevious = qInstallMessageHandler(&Handler);
    }
    ~TQtMessages()
    {
        qInstallMessageHandler(FPrevious);
        Current = nullptr;
    }
    TQtMessages(const TQtMessages&) = delete;
    TQtMessages& operator=(const TQtMessages&) = delete;
    QStringList Lines() const
    {
        const QMutexLocker locker(&FMutex);
        return FLines;
    }

private:
    static void Handler(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        const QMutexLocker locker(&Current->FMutex);
        Current->FLines << text;
    }
    static inline TQtMessages* Current = nullptr;
    QtMessageHandler FPrevious = nullptr;
    mutable QMutex FMutex;
    QStringList FLines;
};

class TOrmelleTest : public ::testing::Test {
protected:
    TOrmelleTest() : dialogs(InstallScriptedDialogs()) { }

    void Open(bool tcp)
    {
        (tcp ? page->rbTCP : page->rbUDP)->setChecked(true);
        port = FreePort();
        page->edtPort->setText(QString::number(port));
        page->btnOpenPort->click();
        ASSERT_TRUE(page->btnClosePort->isEnabled()) << dialogs.messages().join(u'\n').toStdString();
    }

    std::unique_ptr<QTcpSocket> Connect()
    {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(socket->waitForConnected(WaitMs));
        return socket;
    }

    // Sends one piece and waits until the memo shows the text expected so far, so that every
    // piece arrives in a read of its own.
    void SendPiece(QTcpSocket& socket, const QByteArray& bytes, const QString& memoSoFar)
    {
        socket.write(bytes);
        socket.flush();
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->Memo->toPlainText() == memoSoFar; }, WaitMs))
            << page->Memo->toPlainText().toStdString();
    }

    QString count() const { return page->lblLineCount->text(); }

    TScriptedDialogs& dialogs;
    std::unique_ptr<TfmOrmelle> page = std::make_unique<TfmOrmelle>();
    quint16 port = 0;
};
} // namespace

TEST(LineStream, CountsEachLineOnceAcrossPieces)
{
    const struct {
        QStringList pieces;
        int lines;
        const char* display;
    } cases[] = {
        {{""}, 0, ""},
        {{"A\r\nB"}, 2, "A\nB"},
        {{"A\r\n"}, 1, "A\n"},
        {{"\r\n\r\n"}, 2, "\n\n"},
        {{"A\r", "\nB\n", "\rC"}, 4, "A\nB\n\nC"},
        {{"AB", "C", "D\r", "\n"}, 1, "ABCD\n"},
        {{"x\ty\x01\x1b\x7f"}, 1, "x\ty\u2401\u241b\u2421"},
    };
    for (const auto& c : cases) {
        TLineStream stream;
        QString display;
        int lines = 0;
        for (const QString& piece : c.pieces)
            lines += stream.Feed(piece, display);
        EXPECT_EQ(lines, c.lines) << c.pieces.join('|').toStdString();
        EXPECT_EQ(display, QString::fromUtf8(c.display)) << c.pieces.join('|').toStdString();
    }
}

TEST_F(TOrmelleTest, TcpStreamSplitInsideLinesAndBreaksIsCountedOnce)
{
    Open(true);
    EXPECT_FALSE(page->btnOpenPort->isEnabled());
    auto client = Connect();
    // CP866 text, split inside a line, between CR and LF and inside a run of breaks.
    SendPiece(*client, StringTo866(u"Прив"), "Прив");
    SendPiece(*client, StringTo866(u"ет\r"), "Привет\n");
    SendPiece(*client, StringTo866(u"\nмир\t\x01"), "Привет\nмир\t\u2401");
    SendPiece(*client, "\r\n\r", "Привет\nмир\t\u2401\n\n");
    SendPiece(*client, "\nZ", "Привет\nмир\t\u2401\n\nZ");
    EXPECT_EQ(count(), "4");
    EXPECT_EQ(page->LineCount(), 4);

    // Without recoding the bytes are taken as they are (the system's code page).
    page->chbCP866->setChecked(false);
    SendPiece(*client, StringToWin1251(u"\r\nЯ"), "Привет\nмир\t\u2401\n\nZ\nЯ");
    EXPECT_EQ(count(), "5");

    // Hidden data are still counted.
    page->chbShowData->setChecked(false);
    client->write("\r\n1\r\n2");
    ASSERT_TRUE(QTest::qWaitFor([&] { return count() == QString("7"); }, WaitMs)) << count().toStdString();
}

TEST_F(TOrmelleTest, UdpDatagramsAppendWithoutBreaksAndCountEach)
{
    Open(false);
    QUdpSocket sender;
    for (const QByteArray& datagram : {QByteArray("A"), QByteArray("B"), QByteArray()})
        sender.writeDatagram(datagram, QHostAddress::LocalHost, port);
    sender.writeDatagram("C\r\nD", QHostAddress::LocalHost, port);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->Memo->toPlainText() == QString("ABC\nD"); }, WaitMs))
        << page->Memo->toPlainText().toStdString();
    EXPECT_EQ(count(), "4") << "A, B, nothing for the empty datagram, then two lines";

    // Closing stops listening; opening again starts the count afresh.
    page->btnClosePort->click();
    EXPECT_TRUE(page->btnOpenPort->isEnabled());
    EXPECT_FALSE(page->btnClosePort->isEnabled());
    page->btnOpenPort->click();
    sender.writeDatagram("E", QHostAddress::LocalHost, quint16(page->edtPort->text().toInt()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count() == QString("1"); }, WaitMs)) << count().toStdString();
}

TEST_F(TOrmelleTest, FloodLeavesTheMemoWithinItsBound)
{
    Open(true);
    auto client = Connect();
    // 105 blocks of 1000 lines of 100 bytes: a little over 10 MB.
    constexpr int Blocks = 105;
    QByteArray block;
    for (int i = 0; i < 1000; ++i)
        block += QByteArray(98, 'x') + "\r\n";
    for (int i = 0; i < Blocks; ++i)
        client->write(block);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->LineCount() == Blocks * 1000; }, 120000)) << page->LineCount();
    // The memo follows within its append interval; the count is shown with it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->lblLineCount->text() == QString::number(Blocks * 1000); }, WaitMs));
    EXPECT_LE(page->Memo->document()->characterCount(), TfmOrmelle::MemoLimit);
    EXPECT_TRUE(page->Memo->toPlainText().endsWith(QString(98, 'x') + '\n')) << "the newest text stays";
}

// A TCP stream read in many slices: the UDP socket, which is not open, is never asked for
// datagrams (Qt warns at every such question).
TEST_F(TOrmelleTest, TcpStreamAsksNothingOfTheUdpSocketThatIsNotOpen)
{
    const TQtMessages messages;
    Open(true);
    auto client = Connect();
    constexpr int Lines = 20000;
    for (int i = 0; i < Lines; ++i)
        client->write(QByteArray(30, 'y') + "\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->LineCount() == Lines; }, 120000)) << page->LineCount();
    EXPECT_TRUE(messages.Lines().filter(QStringLiteral("QUdpSocket")).isEmpty())
        << messages.Lines().filter(QStringLiteral("QUdpSocket")).size()
        << " messages, the first: " << messages.Lines().value(0).toStdString();
}

TEST_F(TOrmelleTest, ClientsBeyondTheLimitAreRefusedAndAllCloseWithThePage)
{
    Open(true);
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (int i = 0; i < TfmOrmelle::MaxClients; ++i)
        clients.push_back(Connect());
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->ClientCount() == TfmOrmelle::MaxClients; }, WaitMs))
        << page->ClientCount();
    auto extra = Connect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return extra->state() == QAbstractSocket::UnconnectedState; }, WaitMs))
        << "extra->state()";
    EXPECT_EQ(page->ClientCount(), TfmOrmelle::MaxClients);

    page.reset();
    for (auto& client : clients)
        ASSERT_TRUE(QTest::qWaitFor([&] { return client->state() == QAbstractSocket::UnconnectedState; }, WaitMs))
            << "client->state()";
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_FALSE(late.waitForConnected(2000)) << "the listening socket is closed too";
}

TEST_F(TOrmelleTest, PortThatCannotBeOpenedLeavesThePageClosed)
{
    for (const QString& text : {QStringLiteral("порт"), QStringLiteral("70000")}) {
        dialogs.clear();
        page->edtPort->setText(text);
        page->btnOpenPort->click();
        EXPECT_EQ(dialogs.messages().size(), 1) << text.toStdString();
        EXPECT_TRUE(page->btnOpenPort->isEnabled());
        EXPECT_FALSE(page->btnClosePort->isEnabled());
    }
    QTcpServer busy;
    ASSERT_TRUE(busy.listen(QHostAddress::LocalHost, 0));
    dialogs.clear();
    page->edtPort->setText(QString::number(busy.serverPort()));
    page->btnOpenPort->click();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith("Не удалось открыть порт"));
    EXPECT_TRUE(page->btnOpenPort->isEnabled());
}

TEST_F(TOrmelleTest, APortOpenedWithoutTheNetworkModuleIsARussianMessageAndThePageStaysClosed)
{
    // The sockets are made, and the network module loaded, when a port is first opened: here
    // the module is not where the program looks for it.
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    SetModuleFolder(empty.path());
    const auto restore = qScopeGuard([] { SetModuleFolder({}); });
    page->edtPort->setText(QString::number(FreePort()));
    page->btnOpenPort->click();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].contains("Не удалось загрузить модуль программы liblumidor_network.so"))
        << dialogs.messages()[0].toStdString();
    EXPECT_TRUE(page->btnOpenPort->isEnabled());
    EXPECT_FALSE(page->btnClosePort->isEnabled());
    // Once the module can be found, the same click opens the port.
    SetModuleFolder({});
    dialogs.clear();
    Open(true);
}

TEST_F(TOrmelleTest, LongLinesAreShownInPiecesWhileCountAndSaveKeepTheBytesReceived)
{
    Open(false);
    page->chbCP866->setChecked(false);
    // A line three and a half times the memo's line length, split over two datagrams, then
    // control bytes, a CR LF and the Cyrillic letters of code page 1251.
    const QByteArray longLine = QByteArray(TfmOrmelle::LineLimit * 7 / 2, 'x');
    const QByteArray datagrams[] = {longLine.left(TfmOrmelle::LineLimit * 2 - 5),
        longLine.mid(TfmOrmelle::LineLimit * 2 - 5), QByteArray("\x01\x1b\x7f\t\r\n"), StringToWin1251(u"Привет\rмир")};
    QByteArray sent;
    QUdpSocket sender;
    for (const QByteArray& datagram : datagrams) {
        sender.writeDatagram(datagram, QHostAddress::LocalHost, port);
        sent += datagram;
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->ShownBytes() == sent; }, WaitMs));
    }
    EXPECT_EQ(page->LineCount(), 2 + 1 + 2) << "two datagrams of one line each, then one, then two";

    ASSERT_TRUE(QTest::qWaitFor([&] { return page->Memo->toPlainText().endsWith("мир"); }, WaitMs));
    const QStringList lines = page->Memo->toPlainText().split('\n');
    for (const QString& line : lines)
        EXPECT_LE(line.size(), TfmOrmelle::LineLimit);
    EXPECT_EQ(lines.mid(lines.size() - 3),
        QStringList({QString(TfmOrmelle::LineLimit / 2, 'x') + "\u2401\u241b\u2421\t", "Привет", "мир"}));

    // The file holds the bytes as they came, control bytes and line breaks included; an
    // earlier file of the name is replaced whole.
    QTemporaryDir dir;
    const QString file = dir.filePath("data.txt");
    SaveBytesToFile(file, QByteArray(100000, 'o'));
    dialogs.paths.enqueue(file);
    page->btnSaveData->click();
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), sent);
    ASSERT_FALSE(dialogs.shown.isEmpty());
    EXPECT_EQ(dialogs.shown.last().filter, "Текстовый файл (*.txt)");
    page->btnClear->click();
    EXPECT_TRUE(page->Memo->toPlainText().isEmpty());
    EXPECT_TRUE(page->ShownBytes().isEmpty());
}

TEST_F(TOrmelleTest, SavingRecodedDataWritesTheRecodedBytes)
{
    Open(false);
    QUdpSocket sender;
    sender.writeDatagram(StringTo866(u"Ёлка\r\n\x02"), QHostAddress::LocalHost, port);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->ShownBytes().isEmpty(); }, WaitMs));
    QTemporaryDir dir;
    const QString file = dir.filePath("data.txt");
    dialogs.paths.enqueue(file);
    page->btnSaveData->click();
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), StringToWin1251(u"Ёлка\r\n\x02"));
}

TEST_F(TOrmelleTest, UdpStreamWithoutBreaksLeavesTheWindowResponsiveAndEveryDatagramHandled)
{
    // 1,400-byte datagrams without a line break at 200 a second from another thread, while a
    // 10 ms timer of the window's event loop notes what it sees between its ticks: the memo
    // stays within its limit all along and the loop turns while the stream is still coming.
    // The longest pause between ticks is recorded as a figure, not checked: it depends on the
    // machine's load.
    constexpr int Datagrams = 1000;
    constexpr int Size = 1400;
    page->resize(900, 700);
    page->show();
    Open(false);
    // The first text shown loads fonts and lays the page out once: not part of the stream.
    QUdpSocket warmUp;
    warmUp.writeDatagram(QByteArray(Size, 'w'), QHostAddress::LocalHost, port);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->lblLineCount->text() == "1"; }, WaitMs));
    ASSERT_TRUE(StaysAsItIs([&] { return page->lblLineCount->text(); })) << "one datagram, one line";
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.elapsed();
    qint64 longestGap = 0;
    int largestMemo = 0;
    int ticksMidStream = 0; // ticks that saw some of the stream handled, but not all of it
    const QTextDocument* document = page->Memo->document();
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestGap = qMax(longestGap, now - last);
        last = now;
        largestMemo = qMax(largestMemo, document->characterCount());
        const int lines = page->LineCount();
        ticksMidStream += lines > 1 && lines < 1 + Datagrams ? 1 : 0;
    });
    tick.start();
    QByteArray lastDatagram;
    std::thread sender([&, port = port] {
        QUdpSocket socket;
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; i < Datagrams; ++i) {
            QByteArray datagram(Size, char('a' + i % 26));
            datagram[0] = '\x01'; // a control byte shown as a symbol
            if (i + 1 == Datagrams)
                lastDatagram = datagram;
            socket.writeDatagram(datagram, QHostAddress::LocalHost, port);
            next += std::chrono::milliseconds(5);
            std::this_thread::sleep_until(next);
        }
    });
    const bool handled = QTest::qWaitFor([&] { return page->LineCount() >= 1 + Datagrams; }, 120000);
    tick.stop();
    sender.join();
    ASSERT_TRUE(handled) << page->LineCount() << " of " << Datagrams << " datagrams handled";
    EXPECT_EQ(page->LineCount(), 1 + Datagrams);
    RecordProperty("longest_event_loop_gap_ms", int(longestGap));
    EXPECT_GE(ticksMidStream, 2) << "the window's loop turned while the datagrams were handled";
    EXPECT_LE(largestMemo, TfmOrmelle::MemoLimit) << "the memo never grew past its limit";

    ASSERT_TRUE(QTest::qWaitFor([&] { return page->lblLineCount->text() == QString::number(1 + Datagrams); }, WaitMs));
    EXPECT_LE(document->characterCount(), TfmOrmelle::MemoLimit);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        ASSERT_LE(block.length() - 1, TfmOrmelle::LineLimit) << "block " << block.blockNumber();
    EXPECT_TRUE(page->ShownBytes().endsWith(lastDatagram)) << "the newest data stay";
    EXPECT_EQ(page->ShownBytes().size() % Size, 0) << "text is dropped by whole reads";
}
