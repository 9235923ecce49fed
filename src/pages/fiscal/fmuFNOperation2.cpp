/*
 * Builds correction receipts in three ways: with a basis (begin, send the basis number and date
 * tags, then build v2), with the legacy v1 call that sends only sum 1 and the calculation sign, or
 * in two separate steps where the begin and the v2 build are pressed one after the other. The
 * sixteen sum edits follow SummFields, whose order ties each array slot to a driver sum number.
 * Every completed build lists the receipt number, the document number and the fiscal sign in Memo.
 */
#include "fmuFNOperation2.h"

#include "common/numbers/Money.h"
#include "common/numbers/NumberTexts.h"
#include "common/text/ReportLines.h"
#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"
#include "shell/ReportMemo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace Layouting;

namespace {

// Tag numbers used by SendTags: the basis document number is sent as a string, and its date as a
// Unix time.
constexpr int TagBasisNumber = 1179;
constexpr int TagBasisDate = 1178;

// number is the driver sum number (Summ1 to Summ20), name is the edit's object name and caption is
// its form label.
struct TSummField {
    int number;
    const char* name;
    const char* caption;
};

// Holds sixteen entries: sums 1 to 12, then 17 to 20, with 13 to 16 left out. BuildCorrection2
// sends the slots by position, so slot 12 goes to setSumm17, and reordering this table would send
// the sums to the wrong setters.
const std::array<TSummField, 16>& SummFields()
{
    static const std::array<TSummField, 16> fields = {{
        {1, "edtSumm1", "Сумма расчета:"},
        {2, "edtSumm2", "Сумма по чеку нал:"},
        {3, "edtSumm3", "Сумма по чеку безналичн.:"},
        {4, "edtSumm4", "Сумма по чеку предопл:"},
        {5, "edtSumm5", "Сумма по чеку постопл.:"},
        {6, "edtSumm6", "Сумма по чеку встречн. предост.:"},
        {7, "edtSumm7", "Сумма НДС 22%:"},
        {8, "edtSumm8", "Сумма НДС 10%:"},
        {9, "edtSumm9", "Сумма расч. по ставке 0%:"},
        {10, "edtSumm10", "Сумма расч. по чеку без НДС:"},
        {11, "edtSumm11", "Сумма расч. по расч. ст.22/122:"},
        {12, "edtSumm12", "Сумма расч. по расч. ст.10/110:"},
        {17, "edtSumm17", "Сумма НДС 5%"},
        {18, "edtSumm18", "Сумма НДС 7%"},
        {19, "edtSumm19", "Сумма  рас. рпл расч. ст. 5/105"},
        {20, "edtSumm20", "Сумма  рас. рпл расч. ст. 7/107"},
    }};
    return fields;
}

} // namespace

TfmFNOperation2::TfmFNOperation2(QWidget* parent) : TPage(parent)
{
    setWindowTitle(GetRes("Чек коррекции (ФФД 1.05)"));

    cbCorrectionType
        = NewCombo(this, "cbCorrectionType", QStringList {GetRes("0. Cамостоятельно "), GetRes("1. По предписанию")});
    cbCalculationSign = NewCombo(
        this, "cbCalculationSign", QStringList {GetRes("1. Коррекция прихода"), GetRes("3. Коррекция расхода")});
    cbTaxSystem = NewCombo(this, "cbTaxSystem",
        QStringList {GetRes("Общая"), GetRes("УСН доход"), GetRes("УСН доход - расход"), GetRes("ЕНВД"), GetRes("ЕСН"),
            GetRes("ПСН")});
    std::vector<TRowItems> sums;
    for (size_t i = 0; i < FSummEdits.size(); ++i) {
        const TSummField& field = SummFields()[i];
        // The VAT 5 and 7 fields take Qt's length, the others at most 16 characters.
        FSummEdits[i] = NewEdit(this, field.name, QStringLiteral("0"), field.number <= 12 ? 16 : 0);
        sums.push_back({GetRes(field.caption), FSummEdits[i]});
    }
    chkAddTaxes = NewCheckBox(this, "chkAddTaxes", GetRes("Передавать суммы НДС: 5%, 7%, 5/105, 7/107  "));
    edtDocNumber = NewEdit(this, "edtDocNumber", QStringLiteral("0"), 32);
    // The basis date starts at a fixed date and is sent at midnight of whatever date is chosen.
    dtpDate = NewDateEdit(this, "dtpDate", QDate(2019, 3, 12));
    Memo = NewReportMemo(this, "Memo");

    QPushButton* btnCorrectionReceiptWithTags = NewButton(this, "btnCorrectionReceiptWithTags",
        GetRes("Сформировать чек коррекции с основанием (ФФД 1.05)"), [this] { CorrectionWithTags(); });
    QPushButton* btnFNBuildCorrectionReceipt = NewButton(this, "btnFNBuildCorrectionReceipt",
        GetRes("Сформировать чек коррекции v1 (устаревш.)"), [this] { BuildCorrection(); });
    QPushButton* btnFNBeginCorrectionReceipt = NewButton(this, "btnFNBeginCorrectionReceipt",
        GetRes("Начать форм. чека коррекции (ФФД 1.05)"), [this] { BeginCorrectionClick(); });
    QPushButton* btnFNBuildCorrectionReceipt2 = NewButton(this, "btnFNBuildCorrectionReceipt2",
        GetRes("Сформировать чек коррекции v2 (ФФД 1.05)"), [this] { BuildCorrection2Click(); });

    Column {
        Row {Form {
                 {GetRes("Тип коррекции:"), cbCorrectionType},
                 {GetRes("Признак расчета:"), cbCalculationSign},
                 {GetRes("Сист. налогообл.:"), cbTaxSystem},
                 {GetRes("Номер док-та основания:"), edtDocNumber},
                 {GetRes("Дата док-та основания корр.:"), dtpDate},
                 {chkAddTaxes},
             },
            Form(sums)},
        Grid {
            {btnCorrectionReceiptWithTags, btnFNBuildCorrectionReceipt},
            {btnFNBeginCorrectionReceipt, btnFNBuildCorrectionReceipt2},
        },
        Memo,
    }
        .attachTo(this);
}

// Reads all sixteen edits in SummFields order and labels each with its driver number for GetSumm.
// Slot 12, for example, is named "Summ17".
TfmFNOperation2::TSumms TfmFNOperation2::ReadSumms() const
{
    TSumms summs {};
    for (size_t i = 0; i < summs.size(); ++i)
        summs[i] = GetSumm(FSummEdits[i]->text(), QStringLiteral("Summ%1").arg(SummFields()[i].number));
    return summs;
}

// Index 1 gives 3 (Коррекция расхода). Any other index, including 0 or -1, gives 1.
int TfmFNOperation2::CalculationSign() const { return cbCalculationSign->currentIndex() == 1 ? 3 : 1; }

// Passes the result through Check, so a failed begin stops the caller before tags or sums are
// sent.
void TfmFNOperation2::BeginCorrection(TDriver& driver) { Check(driver.FNBeginCorrectionReceipt()); }

void TfmFNOperation2::SendTags(TDriver& driver)
{
    driver.SendTagStr(TagBasisNumber, edtDocNumber->text());
    driver.SendTagUnixTime(TagBasisDate, QDateTime(dtpDate->date(), QTime(0, 0)));
}

// Expects the correction to be begun already, either by CorrectionWithTags or by a separate begin
// button press.
void TfmFNOperation2::BuildCorrection2(TDriver& driver, const TSumms& summs)
{
    driver.setSumm1(summs[0]);
    driver.setSumm2(summs[1]);
    driver.setSumm3(summs[2]);
    driver.setSumm4(summs[3]);
    driver.setSumm5(summs[4]);
    driver.setSumm6(summs[5]);
    driver.setSumm7(summs[6]);
    driver.setSumm8(summs[7]);
    driver.setSumm9(summs[8]);
    driver.setSumm10(summs[9]);
    driver.setSumm11(summs[10]);
    driver.setSumm12(summs[11]);
    driver.setSumm17(summs[12]);
    driver.setSumm18(summs[13]);
    driver.setSumm19(summs[14]);
    driver.setSumm20(summs[15]);
    driver.setAddTaxesEnabled(chkAddTaxes->isChecked());
    driver.setCorrectionType(cbCorrectionType->currentIndex());
    driver.setCalculationSign(CalculationSign());
    // The tax system is sent as a bit: index 0 gives 1, index 2 gives 4 and index 5 (ПСН) gives
    // 32. qMax turns index -1 into bit 1.
    driver.setTaxType(1 << qMax(0, cbTaxSystem->currentIndex()));
    Check(driver.FNBuildCorrectionReceipt2());
    ShowResult(driver);
}

// Appends through TReportLines to Memo, which the callers clear first.
void TfmFNOperation2::ShowResult(TDriver& driver)
{
    TReportLines report(Memo);
    report.AddLine(GetRes("Номер чека"), UInt32Str(driver.ReceiptNumber()));
    report.AddLine(GetRes("Номер ФД"), UInt32Str(driver.DocumentNumber()));
    report.AddLine(GetRes("Фискальный признак"), UInt32Str(driver.FiscalSign()));
}

void TfmFNOperation2::CorrectionWithTags()
{
    const TPageBracket bracket(*this);
    Memo->clear();
    // The sums are read first, so that a wrong one leaves no correction begun.
    const TSumms summs = ReadSumms();
    TDriver& driver = bracket.driver();
    BeginCorrection(driver);
    SendTags(driver);
    BuildCorrection2(driver, summs);
}

// The v1 build needs no begin call and sends only sum 1, with the calculation sign passed as the
// check type.
void TfmFNOperation2::BuildCorrection()
{
    const TPageBracket bracket(*this);
    Memo->clear();
    TDriver& driver = bracket.driver();
    driver.setSumm1(GetSumm(FSummEdits[0]->text(), QStringLiteral("Summ1")));
    driver.setCheckType(CalculationSign());
    Check(driver.FNBuildCorrectionReceipt());
    ShowResult(driver);
}

void TfmFNOperation2::BeginCorrectionClick()
{
    const TPageBracket bracket(*this);
    Memo->clear();
    BeginCorrection(bracket.driver());
}

// Builds without beginning a correction, so it relies on an earlier begin button press. The sums
// are read when this button is pressed.
void TfmFNOperation2::BuildCorrection2Click()
{
    const TPageBracket bracket(*this);
    Memo->clear();
    BuildCorrection2(bracket.driver(), ReadSumms());
}
