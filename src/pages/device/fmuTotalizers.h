#pragma once
// The page "Регистры": one operation, cash or extended cash register by number.
#include "shell/Page.h"

class QLineEdit;
class QSpinBox;

class TfmTotalizers : public TPage {
    Q_OBJECT
public:
    explicit TfmTotalizers(QWidget* parent = nullptr);

private:
    void btnGetOperationRegClick();
    void btnGetCashRegClick();
    void btnGetCashRegExClick();
    // Sets RegisterNumber, calls the read and shows the name and the content; a failing read
    // leaves both edits empty.
    template <typename Read> void ReadRegister(Read read);

    QSpinBox* seRegisterNumber;
    QLineEdit* edtRegName;
    QLineEdit* edtRegContent;
};
