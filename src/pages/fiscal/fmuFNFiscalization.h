#pragma once
// The page "Фискализация ФН": registers the register with its fiscal storage and re-registers
// it, reads the fiscalisation results back into its fields and boxes, and reads a registration
// document as text or one of its tags as hexadecimal TLV data.
#include "shell/Page.h"

#include <QtGlobal>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TReportLines;
class TTypedLengthLimit;

class TfmFNFiscalization : public TPage {
    Q_OBJECT
public:
    explicit TfmFNFiscalization(QWidget* parent = nullptr);

    // The time zones of the place of settlement: the item text and its hint.
    struct TTimeZone {
        const char* text;
        const char* hint;
    };
    static const std::array<TTimeZone, 11>& TimeZones();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // What a registration or re-registration sends, read from the fields before anything is sent.
    struct TRegistrationInput;
    TRegistrationInput ReadRegistrationInput();
    // False when the user declines to go on without OSU support.
    bool CheckAndQueryforOSU(TDriver& driver);
    void CheckINNLength();

    void BeginFiscalization();
    void Fiscalization();
    void BuildReregistrationReport();
    void BuildReport(bool reregistration);
    void WriteRegistrationTables(TDriver& driver, const TRegistrationInput& input);
    void GetFiscalizationResult();
    void GetFiscalizationResultByNumber();
    void AddFiscalizationResult(
        TDriver& driver, TReportLines& report, const QString& innOFD, int workModeEx, bool trimINN);
    void ReadRegistrationDoc();
    void ReadRegistrationTag();
    void EditReasonCodes();

    // Decoders that also set the page's fields and boxes from the value.
    void AddTaxSystem(TReportLines& report, int value);
    void AddWorkMode(TReportLines& report, int value);
    void AddWorkModeEx(TReportLines& report, int value);

    void TaxSystemClick();
    void WorkModeClick();
    void UpdateForm();
    void TimeZoneChange();

    int WorkModeExByte() const;

    QComboBox* cbReportTypeInt;
    QLineEdit* edtINN;
    TTypedLengthLimit* FINNLimit;
    QComboBox* cbINNType;
    QLineEdit* edtKKTRegistrationNumber;
    QComboBox* cbTimeZone;
    QLineEdit* edtTaxType;
    std::array<QCheckBox*, 6> chbTax {}; // by bit; bit 3 has no box
    QLineEdit* edtWorkMode;
    std::array<QCheckBox*, 8> chbWorkMode {};
    QLineEdit* edtWorkModeEx;
    std::array<QCheckBox*, 8> chkWorkModeEx {};
    QLineEdit* edtAutomatNumber;
    QComboBox* cbReasonCode;
    QLineEdit* edtReasonCodeEx;
    QLineEdit* edtRegistrationNumber;
    QLineEdit* edtTagNumber;
    QPlainTextEdit* Memo;
};
