#pragma once
// The page "Чек коррекции (ФФД 1.05)": issues a correction receipt in one call, in the old
// one-sum form or with payment and VAT sums, optionally after the correction basis tags.
#include "common/numbers/Currency.h"
#include "shell/Page.h"

#include <array>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;

class TfmFNOperation2 : public TPage {
    Q_OBJECT
public:
    explicit TfmFNOperation2(QWidget* parent = nullptr);

private:
    // The sum fields in driver order: Summ1 .. Summ12, then Summ17 .. Summ20.
    static constexpr int SummCount = 16;
    using TSumms = std::array<Currency, SummCount>;
    TSumms ReadSumms() const;
    int CalculationSign() const;

    void BeginCorrection(TDriver& driver);
    void SendTags(TDriver& driver);
    void BuildCorrection2(TDriver& driver, const TSumms& summs);
    void ShowResult(TDriver& driver);

    void CorrectionWithTags();
    void BuildCorrection();
    void BeginCorrectionClick();
    void BuildCorrection2Click();

    QComboBox* cbCorrectionType;
    QComboBox* cbCalculationSign;
    QComboBox* cbTaxSystem;
    std::array<QLineEdit*, SummCount> FSummEdits {};
    QCheckBox* chkAddTaxes;
    QLineEdit* edtDocNumber;
    QDateEdit* dtpDate;
    QPlainTextEdit* Memo;
};
