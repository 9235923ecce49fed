#pragma once
// The page "Архив ФН": exports the fiscal storage's document archive to a file through the
// driver, and the marking notifications to the notification archive file, confirming them to
// the fiscal storage after the file is written.
#include "shell/Page.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class TFNNotificationArchive;

class TfmFNArchive : public TPage {
    Q_OBJECT
public:
    explicit TfmFNArchive(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ReadLastDoc();
    void GetNotificationCount();
    void ReadFNArchive();
    void SaveNotifications();
    void ReadNotifications(TDriver& driver, TFNNotificationArchive& archive, int first, int count, bool all);
    int GetFFDVersion(TDriver& driver);
    void ShowProgress(int position);
    void UpdateControls();

    QSpinBox* seFirstDocumentNumber;
    QSpinBox* seLastDocumentNumber;
    QCheckBox* chkIncludeMarkingOnly;
    QProgressBar* Progress;
    QLabel* lblPercent;
    QPushButton* btnStop;
    QLineEdit* edtFirstNotification;
    QLineEdit* edtNotificationCount;
    QCheckBox* chkDownloadAll;
    bool FStopFlag = false;
};
