/*
 * Implements the "НИ" page. Each button first passes ConfirmNI, which on a register with the
 * tax-password lock and a mismatched entered tax password asks before the driver's Password is
 * entered as the tax password; only then does it open a TPageBracket and work through the driver
 * it gives. Inputs are copied from the controls into driver properties before the command, and the
 * command's result code decides the outcome: zero refills the output controls from driver
 * properties, and nonzero clears them or leaves them as they were. Reports that succeed copy the
 * session range the driver holds afterwards into the four range controls through ShowSessionRange.
 */
#include "pages/device/fmuTaxOfficer.h"

#include "common/errors/Dialogs.h"
#include "common/numbers/IntText.h"
#include "common/numbers/Money.h"
#include "common/settings/ControlParams.h"
#include "common/text/Texts.h"
#include "common/text/ValueTexts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSpinBox>

#include <limits>

using namespace Layouting;

namespace {
// The initial date of both report-range date editors.
const QDate DefaultDate(2003, 12, 8);
// Maximum text length of the three input edits.
constexpr int MaxText = 100;

// Only the date part is shown; the time of day is dropped.
QString ShortDate(const QDateTime& value) { return ShortDateStr(value.date()); }

QSpinBox* NumberBox(QWidget* parent, const char* name, int value)
{
    // The range spans the whole int, so any number typed or read back is shown without being
    // clamped.
    return NewSpin(parent, name, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), value);
}
} // namespace

bool AskTaxPassword(TDriver& driver)
{
    // The "%d" in the resource text is replaced literally with the driver's Password; no
    // printf-style formatting is involved.
    const QString text = GetRes("Будет введен пароль налогового инспектора (%d)\r\n"
                                "В случае ошибки принтер будет заблокирован до ввода правильного пароля.\r\n"
                                "Продолжить?")
                             .replace(QStringLiteral("%d"), QString::number(driver.Password()));
    // True only when the answer is Yes; any other result stops the caller before the driver is
    // used.
    return Dialogs().message(TMsgIcon::Warning, GetRes("Внимание!"), text, TMsgButtons::YesNo, TMsgResult::Yes)
        == TMsgResult::Yes;
}

void ShowSessionRange(TDriver& driver, QSpinBox* first, QSpinBox* last, QDateEdit* firstDate, QDateEdit* lastDate)
{
    first->setValue(driver.FirstSessionNumber());
    last->setValue(driver.LastSessionNumber());
    // Both range dates take only the date part of the driver's date-times.
    firstDate->setDate(driver.FirstSessionDate().date());
    lastDate->setDate(driver.LastSessionDate().date());
}

TfmTaxOfficer::TfmTaxOfficer(QWidget* parent)
    : TPage(parent), edtNewPasswordTI(NewEdit(this, "edtNewPasswordTI", QStringLiteral("0"), MaxText)),
      edtRNM(NewEdit(this, "edtRNM", QStringLiteral("0"), MaxText)),
      edtINN(NewEdit(this, "edtINN", QStringLiteral("0"), MaxText)),
      seRegistrationNumber(NumberBox(this, "seRegistrationNumber", 0)),
      edtFreeRegistration(NewOutputEdit(this, "edtFreeRegistration")),
      edtSessionNumber(NewOutputEdit(this, "edtSessionNumber")), edtDate(NewOutputEdit(this, "edtDate")),
      dtpFirstSessionDate(NewDateEdit(this, "dtpFirstSessionDate", DefaultDate)),
      dtpLastSessionDate(NewDateEdit(this, "dtpLastSessionDate", DefaultDate)),
      seFirstSessionNumber(NumberBox(this, "seFirstSessionNumber", 0)),
      seLastSessionNumber(NumberBox(this, "seLastSessionNumber", 0)),
      cbReportType(NewCombo(this, "cbReportType", QStringList {GetRes("короткий"), GetRes("длинный")}))
{
    // The password, РНМ and ИНН edits accept only number keys.
    setWindowTitle(GetRes("НИ"));
    for (QLineEdit* edit : {edtNewPasswordTI, edtRNM, edtINN})
        SetNumberKeyFilter(edit);
    // A password is never written to the stored values.
    SetTag(edtNewPasswordTI, NotStoredTag);
    // The left column holds the fiscalisation inputs and outputs and the report range; the right
    // column holds one button per driver command.
    Row {
        Column {
            Group(GetRes("Фискализация"),
                Form {
                    {GetRes("Новый пароль НИ:"), edtNewPasswordTI},
                    {GetRes("РНМ:"), edtRNM},
                    {GetRes("ИНН:"), edtINN},
                    {GetRes("Номер фискализации:"), seRegistrationNumber},
                    {GetRes("Количество оставшихся фискализаций:"), edtFreeRegistration},
                    {GetRes("Номер смены перед фискализацией:"), edtSessionNumber},
                    {GetRes("Дата фискализации:"), edtDate},
                }),
            Group(GetRes("Отчеты"),
                Form {
                    {GetRes("Начальная дата:"), dtpFirstSessionDate},
                    {GetRes("Конечная дата:"), dtpLastSessionDate},
                    {GetRes("Начальная смена:"), seFirstSessionNumber},
                    {GetRes("Конечная смена:"), seLastSessionNumber},
                    {GetRes("Тип отчета:"), cbReportType},
                }),
            st,
        },
        Column {
            NewButton(this, "btnFiscalization", GetRes("Фискализация"), [this] { btnFiscalizationClick(); }),
            NewButton(this, "btnGetFiscalizationParameters", GetRes("Параметры фискализации"),
                [this] { btnGetFiscalizationParametersClick(); }),
            NewButton(this, "btnGetRangeDatesAndSessions", GetRes("Получить диапазон дат и смен"),
                [this] { btnGetRangeDatesAndSessionsClick(); }),
            NewButton(this, "btnFiscalReportforDatesRange", GetRes("Отчёт по диапазону дат"),
                [this] { btnFiscalReportforDatesRangeClick(); }),
            NewButton(this, "btnFiscalReportforSessionRange", GetRes("Отчёт по диапазону смен"),
                [this] { btnFiscalReportforSessionRangeClick(); }),
            NewButton(this, "btnInterruptFullReport", GetRes("Прервать полный отчёт"),
                [this] { btnInterruptFullReportClick(); }),
            NewButton(this, "btnOperationalTaxReport", GetRes("Оперативный отчет НИ"),
                [this] { btnOperationalTaxReportClick(); }),
            st,
        },
    }
        .attachTo(this);
}

bool TfmTaxOfficer::ConfirmNI()
{
    const TDriverRef d = Driver();
    // No question is asked without the lock capability, or when the entered tax password already
    // equals Password.
    if (d->CapTaxPasswordLock() && d->EnteredTaxPassword() != d->Password())
        return AskTaxPassword(*d);
    return true;
}

void TfmTaxOfficer::ShowRange(TDriver& driver)
{
    ShowSessionRange(driver, seFirstSessionNumber, seLastSessionNumber, dtpFirstSessionDate, dtpLastSessionDate);
}

void TfmTaxOfficer::btnFiscalizationClick()
{
    // On a register with the lock, the irreversibility warning comes first and its default answer
    // is No. ConfirmNI may then ask a second question, and declining either one returns before any
    // driver property is set.
    if (Driver()->CapTaxPasswordLock()
        && Dialogs().message(TMsgIcon::Warning, GetRes("Внимание!"),
               GetRes("Фискализацию аппарата нельзя отменить.\r\nВы хотите продолжить?"), TMsgButtons::YesNo,
               TMsgResult::No)
            != TMsgResult::Yes)
        return;
    if (!ConfirmNI())
        return;
    TPageBracket bracket(*this);
    TDriver& d = bracket.driver();
    // The new password is checked as integer text before StrToInt converts it.
    CheckIntStr(edtNewPasswordTI->text(), GetRes("Новый пароль НИ"));
    d.setNewPasswordTI(StrToInt(edtNewPasswordTI->text()));
    d.setRNM(edtRNM->text());
    d.setINN(edtINN->text());
    // On failure the three output edits are emptied; the inputs and the registration number keep
    // what was typed.
    if (d.Fiscalization() != 0) {
        edtFreeRegistration->clear();
        edtSessionNumber->clear();
        edtDate->clear();
        return;
    }
    // On success the registration number and the outputs come from what the driver holds after
    // Fiscalization.
    seRegistrationNumber->setValue(d.RegistrationNumber());
    edtFreeRegistration->setText(QString::number(d.FreeRegistration()));
    edtSessionNumber->setText(QString::number(d.SessionNumber()));
    edtDate->setText(ShortDate(d.Date()));
}

void TfmTaxOfficer::btnGetFiscalizationParametersClick()
{
    if (!ConfirmNI())
        return;
    TPageBracket bracket(*this);
    TDriver& d = bracket.driver();
    // The spin's number selects which fiscalisation's parameters are read.
    d.setRegistrationNumber(SpinValue(seRegistrationNumber));
    // On failure only the date and session are cleared; edtFreeRegistration keeps its last value.
    if (d.GetFiscalizationParameters() != 0) {
        edtDate->clear();
        edtSessionNumber->clear();
        return;
    }
    // On success the three input edits are overwritten with the values read back, so a later
    // Fiscalization click sends those values unless they are edited.
    edtNewPasswordTI->setText(QString::number(d.NewPasswordTI()));
    edtRNM->setText(GetRNM(d.RNM()));
    edtINN->setText(GetINN(d.INN()));
    edtSessionNumber->setText(QString::number(d.SessionNumber()));
    edtDate->setText(ShortDate(d.Date()));
}

void TfmTaxOfficer::btnGetRangeDatesAndSessionsClick()
{
    if (!ConfirmNI())
        return;
    TPageBracket bracket(*this);
    TDriver& d = bracket.driver();
    // A failing read leaves the range controls as they were.
    if (d.GetRangeDatesAndSessions() == 0)
        ShowRange(d);
}

void TfmTaxOfficer::btnFiscalReportforDatesRangeClick()
{
    if (!ConfirmNI())
        return;
    TPageBracket bracket(*this);
    TDriver& d = bracket.driver();
    // Combo index 1 ("длинный") sends true; index 0 ("короткий") sends false.
    d.setReportType(cbReportType->currentIndex() == 1);
    // Each chosen date becomes a date-time at the start of that day.
    d.setFirstSessionDate(dtpFirstSessionDate->date().startOfDay());
    d.setLastSessionDate(dtpLastSessionDate->date().startOfDay());
    // After the report the controls show the range the driver holds, which may differ from what
    // was entered.
    if (d.FiscalReportForDatesRange() == 0)
        ShowRange(d);
}

void TfmTaxOfficer::btnFiscalReportforSessionRangeClick()
{
    if (!ConfirmNI())
        return;
    TPageBracket bracket(*this);
    TDriver& d = bracket.driver();
    d.setReportType(cbReportType->currentIndex() == 1);
    // Session numbers go from the spins; the date editors are not sent for this report.
    d.setFirstSessionNumber(SpinValue(seFirstSessionNumber));
    d.setLastSessionNumber(SpinValue(seLastSessionNumber));
    if (d.FiscalReportForSessionRange() == 0)
        ShowRange(d);
}

void TfmTaxOfficer::btnInterruptFullReportClick()
{
    if (!ConfirmNI())
        return;
    TPageBracket bracket(*this);
    // No inputs are sent, and the result code is not used.
    bracket.driver().InterruptFullReport();
}

void TfmTaxOfficer::btnOperationalTaxReportClick()
{
    if (!ConfirmNI())
        return;
    TPageBracket bracket(*this);
    // No inputs are sent, and the result code is not used.
    bracket.driver().PrintOperationalTaxReport();
}
