#pragma once
// The page "SD-карта": formats the register's SD card and uploads a loader or firmware file to
// it in blocks of 128 bytes, with progress and a stop button.
#include "shell/Page.h"

#include <atomic>

class QLabel;
class QProgressBar;

class TfmSDCard : public TPage {
    Q_OBJECT
public:
    explicit TfmSDCard(QWidget* parent = nullptr);

    // File types of the upload (the driver's FileType).
    static constexpr int LoaderFile = 0;
    static constexpr int FirmwareFile = 1;

private:
    void btnFormatSDCardClick();
    void ChooseAndWrite(int fileType);
    void WriteFile(const QString& fileName, int fileType);
    void SendBlocks(TDriver& driver, const QByteArray& data);
    void ShowEnd(TDriver& driver);

    std::atomic<bool> FStopFlag {false};
    QPushButton* btnStop;
    QProgressBar* ProgressBar;
    QLabel* lblLoading;
    QLabel* lblSuccess;
};
