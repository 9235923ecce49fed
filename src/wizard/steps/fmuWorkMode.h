#pragma once
// "Тип налогообложения и режим работы ККТ": the tax systems, work modes, extended work modes
// and agent kinds of a registration, the automatic device number, the re-registration reason
// with its extended reasons, and optionally the register's time zone.
#include "wizard/framework/ParamPage.h"

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfmWorkMode : public TParamPage {
    Q_OBJECT
public:
    explicit TfmWorkMode(QWidget* parent = nullptr);

    void FormShow() override;
    void Next() override;

private:
    void UpdateAutomatControls();
    void UpdateTimeZoneHint();
    void SelectReasonCodes();
    void ReadRegisterValues();
    // Asks about the OSU-only modes when the register or its storage lacks them; false to stop.
    bool CheckOSUSupport();

    // Boxes by bit; the tax systems have no box for bit 3.
    std::array<QCheckBox*, 8> FTax {};
    std::array<QCheckBox*, 8> FWorkMode {};
    std::array<QCheckBox*, 8> FWorkModeEx {};
    std::array<QCheckBox*, 8> FAgent {};

    QLabel* lblAgent;
    QLabel* lblAutomatNumber;
    QLineEdit* edtAutomatNumber;
    QLabel* lblReasonCode;
    QComboBox* cbReasonCode;
    QLabel* lblReasonCodexEx;
    QLineEdit* edtReasonCodes;
    QPushButton* btnSelectReasonCodes;
    QLabel* lblTimeZone;
    QComboBox* cbTimeZone;
    QLabel* lblHint;
};
