#pragma once
// "Параметры подключения по TCP": lists the registers announcing themselves on the local
// network, takes or lets the user type an address and port, and checks the connection.
#include "wizard/discovery/TCPDeviceSearch.h"
#include "wizard/framework/ParamPage.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TfmTCPParams : public TParamPage {
    Q_OBJECT
public:
    explicit TfmTCPParams(QWidget* parent = nullptr);
    ~TfmTCPParams() override;

    void FormShow() override;
    void Next() override;
    void Prev() override;

    // The listener behind the list.
    TTCPDeviceSearch& Search() { return FSearch; }

private:
    void DeviceFound(const TTCPSearchItem& item);
    void ListClick();
    void btnCheckConnectionClick();
    void ShowListenerFailure();
    void StopSearch();

    QLineEdit* edtIP;
    QLineEdit* edtTCPPort;
    QPushButton* btnCheckConnection;
    QLabel* lblInfo;
    QProgressBar* gifProgress;
    QTreeWidget* ListView;
    TTCPDeviceSearch FSearch;
};
