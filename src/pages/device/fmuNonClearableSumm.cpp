/*
 * Shows the fiscal storage's non-resettable sums as text lines in a memo. The first button reads
 * the four totals with FNGetNonClearableSumm. The other two buttons go through
 * ReadNonClearableSummEx, which sets the receipt type, reads the sums and writes one block. That
 * is done for the type chosen in the combo box, or for types 1 to 4 in turn. SummN picks a sum by
 * its number, and CheckTypeToStr names the type in each block's header.
 */
#include "pages/device/fmuNonClearableSumm.h"

#include "common/text/Texts.h"
#include "common/text/ValueTexts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"
#include "shell/ReportMemo.h"

#include <QComboBox>
#include <QPlainTextEdit>

using namespace Layouting;

namespace {
const QString Separator = QString(25, u'-');

// "%s: %.2f" with the system's decimal separator.
QString SummLine(const QString& caption, double value)
{
    return QStringLiteral("%1: %2").arg(caption, FixedToStr(value));
}

QString SummLine(const QString& caption, Currency value) { return SummLine(caption, value.toDouble()); }

// Numbers 1 to 15 pick their own sum; any other number, 0 or 17 included, gives Summ16.
Currency SummN(TDriver& d, int n)
{
    switch (n) {
    case 1: return d.Summ1();
    case 2: return d.Summ2();
    case 3: return d.Summ3();
    case 4: return d.Summ4();
    case 5: return d.Summ5();
    case 6: return d.Summ6();
    case 7: return d.Summ7();
    case 8: return d.Summ8();
    case 9: return d.Summ9();
    case 10: return d.Summ10();
    case 11: return d.Summ11();
    case 12: return d.Summ12();
    case 13: return d.Summ13();
    case 14: return d.Summ14();
    case 15: return d.Summ15();
    default: return d.Summ16();
    }
}
} // namespace

QString CheckTypeToStr(int checkType)
{
    switch (checkType) {
    case 1: return GetRes("прихода");
    case 2: return GetRes("возврата прихода");
    case 3: return GetRes("расхода");
    case 4: return GetRes("возврата расхода");
    case 5: return GetRes("коррекции");
    default: return QString();
    }
}

TfmNonClearableSumm::TfmNonClearableSumm(QWidget* parent)
    : TPage(parent), cbCheckType(NewCombo(this, "cbCheckType",
                         QStringList {GetRes("Приход"), GetRes("Возврат прихода"), GetRes("Расход"),
                             GetRes("Возврат расхода"), GetRes("Коррекция")})),
      Memo(NewReportMemo(this, "Memo"))
{
    setWindowTitle(GetRes("Необнуляемые суммы"));
    Row {
        Column {
            Form {{GetRes("Тип:"), cbCheckType}},
            Memo,
        },
        Column {
            NewButton(this, "btnFNGetNonClearableSumm", GetRes("Запрос необнуляемых сумм"),
                [this] { btnFNGetNonClearableSummClick(); }),
            NewButton(this, "btnFNGetNonClearableSummEx", GetRes("Запрос необнуляемых сумм (расш.)"),
                [this] { btnFNGetNonClearableSummExClick(); }),
            NewButton(this, "btnReadAllNonClearableSumm", GetRes("Запрос всех необн. сумм (расш.)"),
                [this] { btnReadAllNonClearableSummClick(); }),
            st,
        },
    }
        .attachTo(this);
}

void TfmNonClearableSumm::btnFNGetNonClearableSummClick()
{
    TPageBracket bracket(*this);
    Memo->clear();
    TDriver& d = bracket.driver();
    Check(d.FNGetNonClearableSumm());
    Memo->appendPlainText(SummLine(GetRes("Приход"), d.Summ1()));
    Memo->appendPlainText(SummLine(GetRes("Возврат прихода"), d.Summ2()));
    Memo->appendPlainText(SummLine(GetRes("Расход"), d.Summ3()));
    Memo->appendPlainText(SummLine(GetRes("Возврат расхода"), d.Summ4()));
}

void TfmNonClearableSumm::ReadNonClearableSummEx(TDriver& d, TMemoWriter& memo, int checkType)
{
    d.setCheckType(checkType);
    Check(d.FNGetNonClearableSummEx());
    // The header names the type read back from the driver after the call.
    memo.Add(QStringLiteral("%1 %2:").arg(GetRes("Необн. суммы"), CheckTypeToStr(d.CheckType())));
    // The correction type has four sums, one per correction kind, and no total line.
    if (checkType == 5) {
        const char* const labels[] = {"Коррекция прихода         ", "Коррекция возврата прихода",
            "Коррекция расхода         ", "Коррекция возврата расхода"};
        for (int i = 0; i < 4; ++i)
            memo.Add(SummLine(QString::fromUtf8(labels[i]), SummN(d, i + 1)));
        return;
    }
    // Sixteen sums near the 64-bit limit exceed it together: the total is added up in a
    // floating type, exact while it stays below 2^53 ten-thousandths.
    long double total = 0;
    // Each label is "Summ" plus the number, padded to six characters so the colons line up, e.g.
    // "Summ1 " and "Summ10".
    for (int i = 1; i <= 16; ++i) {
        const Currency value = SummN(d, i);
        total += value.raw();
        memo.Add(SummLine(QStringLiteral("Summ%1").arg(i).leftJustified(6), value));
    }
    memo.Add(Separator);
    // The total was summed in raw units, so dividing by Currency::Scale turns it back into
    // currency units before it is formatted with two decimals.
    memo.Add(SummLine(QStringLiteral("Total "), double(total / Currency::Scale)));
}

void TfmNonClearableSumm::btnFNGetNonClearableSummExClick()
{
    TPageBracket bracket(*this);
    TMemoWriter memo(Memo);
    // The combo items are in receipt-type order, so index plus one is the type: index 0 "Приход"
    // is type 1 and index 4 "Коррекция" is type 5. The memo is not cleared here, unlike in the
    // read-all handler.
    ReadNonClearableSummEx(bracket.driver(), memo, cbCheckType->currentIndex() + 1);
}

void TfmNonClearableSumm::btnReadAllNonClearableSummClick()
{
    TPageBracket bracket(*this);
    TMemoWriter memo(Memo);
    memo.Clear();
    TDriver& driver = bracket.driver();
    // Only types 1 to 4 are read here, each block followed by a separator; the correction type 5
    // is left to the single-type button.
    for (int checkType = 1; checkType <= 4; ++checkType) {
        ReadNonClearableSummEx(driver, memo, checkType);
        memo.Add(Separator);
    }
    memo.CaretToStart();
}
