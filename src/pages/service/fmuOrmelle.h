#pragma once
// The page "Ormelle": a receive-only TCP or UDP listener on a port typed by the user. What
// arrives is shown (optionally recoded from code page 866) and its lines are counted; the
// page never answers.
#include "common/platform/NetSockets.h"
#include "shell/Page.h"

#include <deque>
#include <map>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTimer;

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
    // A memo line holds at most this many characters: a longer line is shown in pieces.
    static constexpr int LineLimit = 256;
    // Connections beyond this many at a time are closed at once.
    static constexpr int MaxClients = 16;
    // Bytes read from each socket in one turn of the event loop.
    static constexpr qint64 ReadSlice = 64 * 1024;
    // Received text reaches the memo at most this often (ms).
    static constexpr int AppendIntervalMs = 40;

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

    qint64 LineCount() const { return FLineCount; }
    int ClientCount() const { return int(FClients.size()); }
    // The bytes the memo shows, as they were received (recoded when CP866 is ticked).
    QByteArray ShownBytes() const { return FShownBytes; }

private:
    // A run of the memo's text: its characters and the received bytes they show.
    struct TChunk {
        qsizetype chars = 0;
        qsizetype bytes = 0;
    };

    void btnOpenPortClick();
    void btnClosePortClick();
    void btnClearClick();
    void btnSaveDataClick();
    void ClosePorts();
    void MakeSockets();
    void NewConnections();
    // Reads one slice from every socket with data waiting; comes back while any has more.
    void Drain();
    void ReadTcp(INetTcpConnection* socket, qint64 limit);
    // The data handler of both servers: recode, show and count.
    void ServerData(const QByteArray& data, TLineStream& stream);
    // Queues the display text (lines cut at LineLimit) and its bytes for the memo.
    void Show(const QString& display, const QByteArray& bytes);
    // Puts the queued text into the memo, drops the oldest beyond MemoLimit, shows the count.
    void Flush();

    qint64 FLineCount = 0;
    // A connection and the lines of what it sent.
    struct TClient {
        std::unique_ptr<INetTcpConnection> connection;
        TLineStream stream;
    };
    std::unique_ptr<INetTcpServer> FTCPServer; // made with FUDPServer when a port is first opened
    std::unique_ptr<INetUdpSocket> FUDPServer;
    std::map<INetTcpConnection*, TClient> FClients;
    QTimer* FDrainTimer;
    QTimer* FFlushTimer;
    QString FPending; // text not yet in the memo
    QByteArray FShownBytes; // the bytes of the memo's text and of FPending
    std::deque<TChunk> FChunks; // the memo's text and FPending, oldest first
    int FLastLineLength = 0; // characters in the last line of the memo and FPending
};
