#pragma once
// The page "Операции": feeding the paper, the register's test run, cutting, continuing an
// interrupted print and the journal ribbon's operations.
#include "shell/Page.h"

class QCheckBox;
class QComboBox;
class QSpinBox;

class TfmPrintOperations : public TPage {
    Q_OBJECT
public:
    explicit TfmPrintOperations(QWidget* parent = nullptr);

private:
    // Runs the call on the bracket's driver inside the page bracket; its result goes to the result panel only.
    template <typename Fn> void Run(Fn call)
    {
        TPageBracket bracket(*this);
        call(bracket.driver());
    }

    QSpinBox* seStringQuantity;
    QCheckBox* chbUseReceiptRibbon2;
    QCheckBox* chbUseJournalRibbon2;
    QCheckBox* chkUseSlipDocument;
    QSpinBox* sePeriod;
    QComboBox* cbCutType;
    QComboBox* cbJrnOperationType;
};
