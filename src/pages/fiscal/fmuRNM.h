#pragma once
// The page "РНМ": computes a register's registration number from its ordinal number, the
// user's INN and its serial number, and reads the serial number from the register.
#include "shell/Page.h"

class QLineEdit;

// The 16-character registration number: the number as a field of 10 characters followed by
// the six check digits over the number (10), INN (12) and serial (20) fields, each text taken
// as Windows-1251 bytes; a longer text is cut to its field.
QString GenerateRNM(const QString& number, const QString& inn, const QString& serial);

class TfmRNM : public TPage {
    Q_OBJECT
public:
    explicit TfmRNM(QWidget* parent = nullptr);

private:
    void GetSerial();
    void Generate();

    QLineEdit* edtNumber;
    QLineEdit* edtINN;
    QLineEdit* edtSerial;
    QLineEdit* edtRNM;
};
