#pragma once
// Additional payment types of the legacy receipt page: sums 5 to 16 (sum 16 in `edtSumm17`).
#include "shell/fmuExpaymentsBase.h"

class TfmExPayments2 : public TExPaymentsForm {
    Q_OBJECT
public:
    explicit TfmExPayments2(QWidget* parent = nullptr);
    ~TfmExPayments2() override;
};

// The process-wide dialog (the last one created and not yet destroyed), or null.
extern TfmExPayments2* fmExPayments2;
