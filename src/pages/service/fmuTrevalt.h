#pragma once
// The page "Trevalt": the text of an error code of the Trevalt module.
#include "shell/Page.h"

class QLineEdit;

class TfmTrevalt : public TPage {
    Q_OBJECT
public:
    explicit TfmTrevalt(QWidget* parent = nullptr);

private:
    void btnOpenDrawerClick();

    QLineEdit* edtErrorCode;
    QLineEdit* edtErrorDescription;
};
