#pragma once
// The page "Теги ОФД": sends one tag of any value type to the open document or bound to the
// last item operation, and reads the driver's description of a tag number.
#include "shell/Page.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QTimeEdit;

class TfmFNTag : public TPage {
    Q_OBJECT
public:
    explicit TfmFNTag(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Enables the value fields that the selected tag type uses.
    void UpdateFields();
    // Selects the list item of the type code; no item has it: no selection.
    void SetTagType(int code);
    void UpdateDrvObject(TDriver& driver);

    void SendTag();
    void SendTagOperation();
    void GetTagDescription();
    void SetCurrent();

    QLineEdit* edtTagNumber;
    QComboBox* cbTagType;
    QLineEdit* edtTagDescription;
    QLineEdit* edtTagValueInt;
    QLineEdit* edtTagValueStr;
    QDateEdit* dtPickerDate;
    QTimeEdit* dtPickerTime;
    QLineEdit* edtTagVAlueFVLN;
    QLineEdit* edtTagValueBin;
    QLineEdit* edtTagValueLength;
};
