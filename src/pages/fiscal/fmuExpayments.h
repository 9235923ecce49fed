#pragma once
// Additional payment types of the fiscal-storage receipt page: sums 3 to 13.
#include "shell/fmuExpaymentsBase.h"

class TfmExPayments : public TExPaymentsForm {
    Q_OBJECT
public:
    explicit TfmExPayments(QWidget* parent = nullptr);
    ~TfmExPayments() override;
};

// The process-wide dialog (the last one created and not yet destroyed), or null.
extern TfmExPayments* fmExPayments;
