#pragma once
// The page "Принтер IBM": the short and the long status of a register in the IBM printer
// mode, with its eight status bytes decoded bit by bit.
#include "shell/Page.h"

class QPlainTextEdit;

class TfmIBMPrinter : public TPage {
    Q_OBJECT
public:
    explicit TfmIBMPrinter(QWidget* parent = nullptr);

private:
    void ShortStatus();
    void LongStatus();

    QPlainTextEdit* Memo;
};
