#include "pages/service/fmuOrmelle.h"

#include "common/CodePage.h"
#include "common/Dialogs.h"
#include "common/Errors.h"
#include "common/FormBuilder.h"
#include "common/TextFile.h"
#include "common/Texts.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextBlock>
#include <QTextCursor>
#include <QUdpSocket>

using namespace Layouting;

namespace {
// Text kept when the memo is trimmed: room for further data before the next trim.
constexpr int MemoKeep = TfmOrmelle::MemoLimit / 4 * 3;

// The visible stand-in of a control character (the Unicode control pictures).
QChar Placeholder(char16_t c)
{
    return c == 0x7F ? QChar(0x2421) : QChar(char16_t(0x2400 + c));
}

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
        const bool afterCR = FAfterCR;
        FAfterCR = c == u'\r';
        if (c == u'\n' && afterCR)
            continue; // the LF of a CR LF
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
        display += (c < 0x20 && c != u'\t') || c == 0x7F ? Placeholder(c) : ch;
    }
    return lines;
}

TfmOrmelle::TfmOrmelle(QWidget* parent)
    : TPage(parent),
      rbTCP(NewRadio(this, "rbTCP", QStringLiteral("TCP"), true)),
      rbUDP(NewRadio(this, "rbUDP", QStringLiteral("UDP"))),
      edtPort(NewEdit(this, "edtPort", QStringLiteral("4000"))),
      chbShowData(NewCheckBox(this, "chbShowData", GetRes("Отображать данные"), true)),
      chbCP866(NewCheckBox(this, "chbCP866", GetRes("Кодировка CP866"), true)),
      Memo(NewMemo(this, "Memo")),
      lblLineCount(NewLabel(this, "lblLineCount", QStringLiteral("0"))),
      btnOpenPort(NewButton(this, "btnOpenPort", GetRes("Открыть порт"), [this] { btnOpenPortClick(); })),
      btnClosePort(NewButton(this, "btnClosePort", GetRes("Закрыть порт"), [this] { btnClosePortClick(); })),
      btnClear(NewButton(this, "btnClear", GetRes("Очистить"), [this] { Memo->clear(); })),
      btnSaveData(NewButton(this, "btnSaveData", GetRes("Сохранить"), [this] { btnSaveDataClick(); })),
      FTCPServer(new QTcpServer(this)),
      FUDPServer(new QUdpSocket(this))
{
    setWindowTitle(QStringLiteral("Ormelle"));
    Memo->setFont(QFont(QStringLiteral("Courier")));
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setUndoRedoEnabled(false); // the undo history would keep every dropped text
    btnClosePort->setEnabled(false);
    Column{
        Row{GetRes("Протокол:"), rbTCP, rbUDP, GetRes("Порт:"), edtPort, chbShowData, chbCP866, st},
        Memo,
        Row{GetRes("Количество пакетов: "), lblLineCount, st, btnOpenPort, btnClosePort, btnClear, btnSaveData},
    }.attachTo(this);
    Bind(FTCPServer, &QTcpServer::newConnection, this, [this] { NewConnections(); });
    Bind(FUDPServer, &QUdpSocket::readyRead, this, [this] { ReadUdp(); });
}

TfmOrmelle::~TfmOrmelle()
{
    ClosePorts();
}

void TfmOrmelle::ClosePorts()
{
    FTCPServer->close();
    FUDPServer->close();
    const auto clients = FClients.keys();
    FClients.clear();
    for (QTcpSocket* socket : clients) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

void TfmOrmelle::btnOpenPortClick()
{
    FLineCount = 0;
    const int port = PortOf(edtPort->text());
    ClosePorts();
    const bool opened = rbTCP->isChecked() ? FTCPServer->listen(QHostAddress::Any, quint16(port))
                                           : FUDPServer->bind(QHostAddress::Any, quint16(port));
    if (!opened) {
        const QString reason = rbTCP->isChecked() ? FTCPServer->errorString() : FUDPServer->errorString();
        throw EError(GetRes("Не удалось открыть порт %1: %2").arg(port).arg(reason));
    }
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

void TfmOrmelle::NewConnections()
{
    while (QTcpSocket* socket = FTCPServer->nextPendingConnection()) {
        if (FClients.size() >= MaxClients) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        FClients.insert(socket, TLineStream{});
        Bind(socket, &QTcpSocket::readyRead, this, [this, socket] { ReadTcp(socket); });
        Bind(socket, &QTcpSocket::disconnected, this, [this, socket] {
            ReadTcp(socket);
            FClients.remove(socket);
            socket->deleteLater();
        });
    }
}

void TfmOrmelle::ReadTcp(QTcpSocket* socket)
{
    const auto it = FClients.find(socket);
    if (it == FClients.end())
        return;
    const QByteArray data = socket->readAll();
    if (!data.isEmpty())
        ServerData(data, *it);
}

void TfmOrmelle::ReadUdp()
{
    while (FUDPServer->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = FUDPServer->receiveDatagram();
        TLineStream stream;
        ServerData(datagram.data(), stream);
    }
}

void TfmOrmelle::ServerData(const QByteArray& data, TLineStream& stream)
{
    const QString text = Win1251ToString(chbCP866->isChecked() ? Str866To1251(data) : data);
    QString display;
    FLineCount += stream.Feed(text, display);
    if (chbShowData->isChecked())
        AppendToMemo(display);
    lblLineCount->setText(QString::number(FLineCount));
}

void TfmOrmelle::AppendToMemo(const QString& text)
{
    QTextDocument* document = Memo->document();
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    if (document->characterCount() <= MemoLimit)
        return;
    cursor.movePosition(QTextCursor::Start);
    cursor.setPosition(document->characterCount() - 1 - MemoKeep, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void TfmOrmelle::btnSaveDataClick()
{
    const QString fileName = Dialogs().saveFile(GetRes("Сохранить"), {}, GetRes("Текстовый файл (*.txt)"), QStringLiteral("txt"));
    if (!fileName.isEmpty())
        SaveLinesToFile(Memo->toPlainText().split(u'\n'), fileName);
}
