// The listener page on loopback: a TCP stream split at awkward places, UDP datagrams, a flood
// that must leave the memo within its bound, the client limit, errors on opening, saving,
// and every socket closed with the page.
#include "pages/service/fmuOrmelle.h"

#include "common/CodePage.h"
#include "common/TextFile.h"
#include "ScriptedDialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <gtest/gtest.h>
#include <memory>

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

class TOrmelleTest : public ::testing::Test {
protected:
    TOrmelleTest() : dialogs(InstallScriptedDialogs()) {}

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
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->Memo->toPlainText() == memoSoFar; }, WaitMs)) << page->Memo->toPlainText().toStdString();
    }

    QString count() const { return page->lblLineCount->text(); }

    TScriptedDialogs& dialogs;
    std::unique_ptr<TfmOrmelle> page = std::make_unique<TfmOrmelle>();
    quint16 port = 0;
};
} // namespace

TEST(LineStream, CountsEachLineOnceAcrossPieces)
{
    const struct { QStringList pieces; int lines; const char* display; } cases[] = {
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->Memo->toPlainText() == QString("ABC\nD"); }, WaitMs)) << page->Memo->toPlainText().toStdString();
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
    EXPECT_LE(page->Memo->document()->characterCount(), TfmOrmelle::MemoLimit);
    EXPECT_TRUE(page->Memo->toPlainText().endsWith(QString(98, 'x') + '\n')) << "the newest text stays";
}

TEST_F(TOrmelleTest, ClientsBeyondTheLimitAreRefusedAndAllCloseWithThePage)
{
    Open(true);
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (int i = 0; i < TfmOrmelle::MaxClients; ++i)
        clients.push_back(Connect());
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->ClientCount() == TfmOrmelle::MaxClients; }, WaitMs)) << page->ClientCount();
    auto extra = Connect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return extra->state() == QAbstractSocket::UnconnectedState; }, WaitMs)) << "extra->state()";
    EXPECT_EQ(page->ClientCount(), TfmOrmelle::MaxClients);

    page.reset();
    for (auto& client : clients)
        ASSERT_TRUE(QTest::qWaitFor([&] { return client->state() == QAbstractSocket::UnconnectedState; }, WaitMs)) << "client->state()";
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

TEST_F(TOrmelleTest, SavedFileHoldsTheMemoLines)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("data.txt");
    page->Memo->setPlainText("первая\nвторая");
    dialogs.paths.enqueue(file);
    page->btnSaveData->click();
    EXPECT_EQ(LoadLinesFromFile(file), QStringList({"первая", "вторая"}));
    ASSERT_FALSE(dialogs.shown.isEmpty());
    EXPECT_EQ(dialogs.shown.last().filter, "Текстовый файл (*.txt)");
    page->btnClear->click();
    EXPECT_TRUE(page->Memo->toPlainText().isEmpty());
}
