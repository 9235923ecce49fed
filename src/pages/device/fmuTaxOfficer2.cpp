/*
 * Implements the "НИ 2" page. Its ConfirmNI asks whenever the entered tax password differs from
 * Password, whether or not the register has the lock capability. Each button then opens a
 * TPageBracket, copies the range or the activation number into the driver, and runs one command. A
 * nonzero result from any command clears all seven output edits through ClearPage. A successful
 * short report refills the range controls and the four sums, and a successful activation read
 * fills the date, session and ЭКЛЗ number.
 */
#include "pages/device/fmuTaxOfficer2.h"

#include "common/numbers/IntText.h"
#include "common/text/Texts.h"
#include "common/text/ValueTexts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"
#include "pages/device/fmuTaxOfficer.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QSpinBox>

#include <limits>

using namespace Layouting;

namespace {
const QDate DefaultDate(2003, 12, 8);

QSpinBox* NumberBox(QWidget* parent, const char* name)
{
    // All three spins start at 1 and accept the whole int range.
    return NewSpin(parent, name, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 1);
}
} // namespace

TfmTaxOfficer2::TfmTaxOfficer2(QWidget* parent)
    : TPage(parent), seFirstSessionNumber(NumberBox(this, "seFirstSessionNumber")),
      seLastSessionNumber(NumberBox(this, "seLastSessionNumber")),
      dtpFirstSessionDate(NewDateEdit(this, "dtpFirstSessionDate", DefaultDate)),
      dtpLastSessionDate(NewDateEdit(this, "dtpLastSessionDate", DefaultDate)),
      seRegistrationNumber(NumberBox(this, "seRegistrationNumber")), edtECRDate(NewOutputEdit(this, "edtECRDate")),
      edtSessionNumber(NewOutputEdit(this, "edtSessionNumber")), edtEKLZNumber(NewOutputEdit(this, "edtEKLZNumber")),
      edtSumm1(NewOutputEdit(this, "edtSumm1")), edtSumm2(NewOutputEdit(this, "edtSumm2")),
      edtSumm3(NewOutputEdit(this, "edtSumm3")), edtSumm4(NewOutputEdit(this, "edtSumm4"))
{
    setWindowTitle(GetRes("НИ 2"));
    Row {
        Column {
            Group(GetRes("Короткий отчет"),
                Form {
                    {GetRes("Начальная смена:"), seFirstSessionNumber},
                    {GetRes("Конечная смена:"), seLastSessionNumber},
                    {GetRes("Начальная дата:"), dtpFirstSessionDate},
                    {GetRes("Конечная дата:"), dtpLastSessionDate},
                    {GetRes("Продажа:"), edtSumm1},
                    {GetRes("Покупка:"), edtSumm2},
                    {GetRes("Возврат продаж:"), edtSumm3},
                    {GetRes("Возврат покупок:"), edtSumm4},
                }),
            Group(GetRes("ЭКЛЗ"),
                Form {
                    {GetRes("№ активизации:"), seRegistrationNumber},
                    {GetRes("Дата:"), edtECRDate},
                    {GetRes("Номер смены:"), edtSessionNumber},
                    {GetRes("Регистр. номер:"), edtEKLZNumber},
                }),
            st,
        },
        Column {
            NewButton(this, "btnGetShortReportInSessionRange", GetRes("Запрос короткого отчета по диапазону смен"),
                [this] { btnGetShortReportInSessionRangeClick(); }),
            NewButton(this, "btnGetShortReportInDatesRange", GetRes("Запрос короткого отчета по диапазону дат"),
                [this] { btnGetShortReportInDatesRangeClick(); }),
            NewButton(this, "btnReadEKLZActivizationParams", GetRes("Чтение параметров активизации ЭКЛЗ"),
                [this] { btnReadEKLZActivizationParamsClick(); }),
            st,
        },
    }
        .attachTo(this);
}

bool TfmTaxOfficer2::ConfirmNI()
{
    const TDriverRef d = Driver();
    // AskTaxPassword runs only when the passwords differ, because the || operator short-circuits.
    return d->EnteredTaxPassword() == d->Password() || AskTaxPassword(*d);
}

void TfmTaxOfficer2::ClearPage()
{
    // Only output edits are cleared; the spins and date editors keep the range that was entered.
    for (QLineEdit* edit : {edtECRDate, edtSessionNumber, edtEKLZNumber, edtSumm1, edtSumm2, edtSumm3, edtSumm4})
        edit->clear();
}

void TfmTaxOfficer2::ShowShortReport(TDriver& d, int resultCode)
{
    if (resultCode != 0) {
        ClearPage();
        return;
    }
    // The range controls are overwritten with the range the driver holds after the report.
    ShowSessionRange(d, seFirstSessionNumber, seLastSessionNumber, dtpFirstSessionDate, dtpLastSessionDate);
    // Each sum is formatted by the driver's AmountToStr.
    edtSumm1->setText(d.AmountToStr(d.Summ1()));
    edtSumm2->setText(d.AmountToStr(d.Summ2()));
    edtSumm3->setText(d.AmountToStr(d.Summ3()));
    edtSumm4->setText(d.AmountToStr(d.Summ4()));
}

void TfmTaxOfficer2::btnGetShortReportInSessionRangeClick()
{
    if (!ConfirmNI())
        return;
    TPageBracket bracket(*this);
    TDriver& d = bracket.driver();
    d.setFirstSessionNumber(SpinValue(seFirstSessionNumber));
    d.setLastSessionNumber(SpinValue(seLastSessionNumber));
    // The command runs as the argument, so its result code goes straight to ShowShortReport.
    ShowShortReport(d, d.GetShortReportInSessionRange());
}

void TfmTaxOfficer2::btnGetShortReportInDatesRangeClick()
{
    if (!ConfirmNI())
        return;
    TPageBracket bracket(*this);
    TDriver& d = bracket.driver();
    d.setFirstSessionDate(dtpFirstSessionDate->date().startOfDay());
    // The dates are sent as the start of each day; the session spins are not sent for this report.
    d.setLastSessionDate(dtpLastSessionDate->date().startOfDay());
    ShowShortReport(d, d.GetShortReportInDatesRange());
}

void TfmTaxOfficer2::btnReadEKLZActivizationParamsClick()
{
    if (!ConfirmNI())
        return;
    TPageBracket bracket(*this);
    TDriver& d = bracket.driver();
    // The spin's number selects which activation's parameters are read.
    d.setRegistrationNumber(SpinValue(seRegistrationNumber));
    if (d.ReadEKLZActivizationParams() != 0) {
        ClearPage();
        return;
    }
    // Only the date part of the driver's date-time is shown.
    edtECRDate->setText(ShortDateStr(d.Date().date()));
    edtSessionNumber->setText(QString::number(d.SessionNumber()));
    edtEKLZNumber->setText(d.EKLZNumber());
}
