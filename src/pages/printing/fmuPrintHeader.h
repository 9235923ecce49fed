#pragma once
// The page "Клише": the document title (once, or ten times with waits), the header and the
// advertising text, and the end of a document.
#include "shell/Page.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;

class TfmPrintHeader : public TPage {
    Q_OBJECT
public:
    explicit TfmPrintHeader(QWidget* parent = nullptr);

private:
    void PrintDocumentTitle();
    void PrintDocumentTitle2();
    void FinishDocument();

    QLineEdit* edtDocumentName;
    QSpinBox* seDocumentNumber;
    QLineEdit* edtOpenDocumentNumber;
    QCheckBox* chkFinishDocumentMode;
};
