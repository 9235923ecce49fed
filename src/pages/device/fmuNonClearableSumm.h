#pragma once
// The page "Необнуляемые суммы": the fiscal storage's non-resettable totals, the four totals
// at once or the sixteen sums of one receipt type.
#include "shell/Page.h"

class QComboBox;
class QPlainTextEdit;
class TDriver;
class TMemoWriter;

// The receipt type (1..5) as the genitive word of the block header; other values give "".
QString CheckTypeToStr(int checkType);

class TfmNonClearableSumm : public TPage {
    Q_OBJECT
public:
    explicit TfmNonClearableSumm(QWidget* parent = nullptr);

private:
    void btnFNGetNonClearableSummClick();
    void btnFNGetNonClearableSummExClick();
    void btnReadAllNonClearableSummClick();
    // Reads the sums of the receipt type and writes its block; a failing read ends the handler.
    void ReadNonClearableSummEx(TDriver& driver, TMemoWriter& memo, int checkType);

    QComboBox* cbCheckType;
    QPlainTextEdit* Memo;
};
