#pragma once
// The page "КТ": sends a goods code of a chosen marking type to the register.
#include "shell/Page.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

class TfmFNKTN : public TPage {
    Q_OBJECT
public:
    explicit TfmFNKTN(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void MarkingTypeChange();
    void SendItemCodeData();

    QComboBox* cbMarkingType;
    QLineEdit* edtGTIN;
    QPlainTextEdit* memBarcode;
    QLabel* lblDataInfo;
    QRadioButton* rbASCII;
    QRadioButton* rbHEX;
};
