#pragma once
// "Настройки подключения WiFi": the access point and password, the Wi-Fi address (from DHCP
// or static) and the register's TCP port.
#include "wizard/framework/NetParamsPage.h"

class TfmWiFiParams : public TNetParamsPage {
    Q_OBJECT
public:
    explicit TfmWiFiParams(QWidget* parent = nullptr);

    void FormShow() override;
    void Next() override;

private:
    // Refuses an empty access point name and, with a static address, an empty or bad address.
    void CheckInput() const;

    QLabel* lblWiFiSSID;
    QLineEdit* edtWiFiSSID;
    QLabel* lblWiFiPass;
    QLineEdit* edtWiFiPass;
};
