#pragma once
// The page "Реквизиты": one attribute with the memo's text, or every attribute number 0..255.
#include "shell/Page.h"

class QPlainTextEdit;
class QSpinBox;

class TfmPrintAttribute : public TPage {
    Q_OBJECT
public:
    explicit TfmPrintAttribute(QWidget* parent = nullptr);

private:
    void PrintAttribute();
    void PrintAttributes();

    QSpinBox* seAttributeNumber;
    QPlainTextEdit* memAttribute;
};
