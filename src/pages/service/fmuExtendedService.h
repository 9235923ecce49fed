#pragma once
// The page "Расширенное": service switches without a driver method of their own — raw service
// commands, writes into the service table 10, the print-form presets and the fiscal storage's
// OSU support status.
#include "shell/Page.h"

class QComboBox;
class QLineEdit;

class TfmExtendedService : public TPage {
    Q_OBJECT
public:
    explicit TfmExtendedService(QWidget* parent = nullptr);

    // The text of an OSU support status.
    static QString OsuSupportValueToString(int status);
    // The password the service table is written with: the settings value
    // "ServiceTablePassword", 0 by default.
    static int ServiceTablePassword();

private:
    void SetTableValue(TDriver& driver, int table, int field, int value);
    void SetServiceTableValue(TDriver& driver, int table, int field, int value);
    void SendRaw(TDriver& driver, const char* hex);
    void btnGetFwVersionClick();
    void btnFNOSUSupportClick();
    void WritePrintPreset(bool compact);

    QComboBox* cbLogSettings;
    QLineEdit* edtFwVersion;
    QLineEdit* edtOSUSupport;
};
