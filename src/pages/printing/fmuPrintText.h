#pragma once
// The page "Текст": one line printed by each of the register's text methods, the memo printed
// line by line in a font, and a non-fiscal document opened or closed.
#include "shell/Page.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class TDriver;

class TfmPrintText : public TPage {
    Q_OBJECT
public:
    explicit TfmPrintText(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Sets the five ribbon flags in their fixed order.
    void SetRibbonFlags(TDriver& driver) const;
    // Runs one driver method with the ribbon flags (and the slip-check flag when asked) and the
    // edit's line as StringForPrinting.
    void PrintLine(int (TDriver::*method)(), bool withSlipCheck, bool withFont = false);
    void PrintMemo();
    void CallPlain(int (TDriver::*method)());

    QLineEdit* edtStringForPrinting;
    QSpinBox* seFontType;
    QCheckBox* chbUseReceiptRibbon;
    QCheckBox* chbUseJournalRibbon;
    QCheckBox* chbUseSlipDocument;
    QCheckBox* chkUseSlipCheck;
    QCheckBox* chbCarryStrings;
    QCheckBox* chbDelayedPrint;
    QPlainTextEdit* Memo;
    QLabel* lblStrCount;
    QPushButton* btnStop;
    bool FStop = false;
};
