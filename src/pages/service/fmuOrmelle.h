#pragma once
// The page "Ormelle": a receive-only TCP or UDP listener on a port typed by the user. What
// arrives is shown (optionally recoded from code page 866) and its lines are counted; the
// page never answers.
#include "shell/Page.h"

#include <QHash>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTcpServer;
class QTcpSocket;
class QUdpSocket;

// Line counting and display text of one stream (a TCP connection or one datagram). A line is
// counted once: at its first character or at the break that ends it; CR, LF and CR LF are
// breaks, also when CR and LF arrive in different reads; a final break starts no new line.
class TLineStream {
public:
    // Feeds the next piece of text; returns the lines it adds. `display` gets the text with
    // each break as one "\n" and every other control character as a visible placeholder.
    int Feed(const QString& text, QString& display);

private:
    bool FAfterCR = false;
    bool FLineCounted = false;
};

class TfmOrmelle : public TPage {
    Q_OBJECT
public:
    explicit TfmOrmelle(QWidget* parent = nullptr);
    ~TfmOrmelle() override;

    // The memo keeps at most this many characters; older text is dropped first.
    static constexpr int MemoLimit = 1'000'000;
    // Connections beyond this many at a time are closed at once.
    static constexpr int MaxClients = 16;

    QRadioButton* rbTCP;
    QRadioButton* rbUDP;
    QLineEdit* edtPort;
    QCheckBox* chbShowData;
    QCheckBox* chbCP866;
    QPlainTextEdit* Memo;
    QLabel* lblLineCount;
    QPushButton* btnOpenPort;
    QPushButton* btnClosePort;
    QPushButton* btnClear;
    QPushButton* btnSaveData;

    int LineCount() const { return FLineCount; }
    int ClientCount() const { return int(FClients.size()); }

private:
    void btnOpenPortClick();
    void btnClosePortClick();
    void btnSaveDataClick();
    void ClosePorts();
    void NewConnections();
    void ReadTcp(QTcpSocket* socket);
    void ReadUdp();
    // The data handler of both servers: recode, show and count.
    void ServerData(const QByteArray& data, TLineStream& stream);
    void AppendToMemo(const QString& text);

    int FLineCount = 0;
    QTcpServer* FTCPServer;
    QUdpSocket* FUDPServer;
    QHash<QTcpSocket*, TLineStream> FClients;
};
