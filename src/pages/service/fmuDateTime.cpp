/*
 * Sets the register's date and time from two pickers or from the computer's clock, and shows the
 * computer's clock in a label refreshed once a second. Each button handler opens a page bracket,
 * puts the value into the driver's date or time property, then calls the matching driver command.
 * The date commands always pass the chosen date at midnight; the time command from the picker
 * passes the time on the zero date.
 */
#include "pages/service/fmuDateTime.h"

#include "common/platform/Now.h"
#include "common/text/Texts.h"
#include "common/text/ValueTexts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"

#include <QDateEdit>
#include <QLabel>
#include <QTimeEdit>
#include <QTimer>

using namespace Layouting;

namespace {
// A time picker's value carries no date of its own: the zero date of the platform's dates.
QDateTime TimeOnly(const QTime& time) { return QDateTime(QDate(1899, 12, 30), time); }
} // namespace

// The pickers start at fixed values until the user or a "current" button changes them.
TfmDateTime::TfmDateTime(QWidget* parent)
    : TPage(parent), dtpDate(NewDateEdit(this, "dtpDate", QDate(2003, 12, 8))),
      dtpTime(NewTimeEdit(this, "dtpTime", QTime(17, 11, 29))), lblDateTime(NewLabel(this, "lblDateTime")),
      Timer(Named(new QTimer(this), "Timer"))
{
    setWindowTitle(GetRes("Дата и время"));
    Column {
        Group(GetRes("Дата"),
            Row {
                dtpDate,
                NewButton(this, "btnCurrentDate", GetRes("Текущая дата"), [this] { dtpDate->setDate(Now().date()); }),
                NewButton(this, "btnSetDate", GetRes("Установить дату"), [this] { btnSetDateClick(); }),
                NewButton(this, "btnConfirmDate", GetRes("Подтвердить дату"), [this] { btnConfirmDateClick(); }),
                st,
            }),
        Group(GetRes("Время"),
            Row {
                dtpTime,
                NewButton(this, "btnCurrentTime", GetRes("Текущее время"), [this] { dtpTime->setTime(Now().time()); }),
                NewButton(this, "btnSetTime", GetRes("Установить время"), [this] { btnSetTimeClick(); }),
                st,
            }),
        Group(GetRes("Текущие дата и время"),
            Row {
                lblDateTime,
                st,
                NewButton(this, "btnSetCurrentDateTime", GetRes("Установить текущие дату и время"),
                    [this] { btnSetCurrentDateTimeClick(); }),
            }),
        st,
    }
        .attachTo(this);
    Timer->setInterval(1000);
    Bind(Timer, &QTimer::timeout, this, [this] { TimerTimer(); });
    Timer->start();
    // Called once by hand so the label shows the clock at once instead of staying empty until the
    // first tick a second later.
    TimerTimer();
}

void TfmDateTime::btnSetDateClick()
{
    const TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // The date property takes a full date-time; only the picker's date goes in, with the time part
    // always midnight.
    driver.setDate(QDateTime(dtpDate->date(), QTime(0, 0)));
    driver.SetDate();
}

void TfmDateTime::btnConfirmDateClick()
{
    const TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    driver.setDate(QDateTime(dtpDate->date(), QTime(0, 0)));
    driver.ConfirmDate();
}

void TfmDateTime::btnSetTimeClick()
{
    const TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // The picker's time goes in on the zero date, so the date part carries nothing from the date
    // picker.
    driver.setTime(TimeOnly(dtpTime->time()));
    driver.SetTime();
}

// Date, confirmation and time from the computer's clock; the first refusal ends it silently.
void TfmDateTime::btnSetCurrentDateTimeClick()
{
    const TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    const QDate date = Now().date();
    driver.setDate(QDateTime(date, QTime(0, 0)));
    Check(driver.SetDate());
    // The property is set anew before the confirmation, so ConfirmDate is given the same date that
    // SetDate was given.
    driver.setDate(QDateTime(date, QTime(0, 0)));
    Check(driver.ConfirmDate());
    // Unlike the picker handler, the whole current date-time goes into the time property, read
    // from the clock again at this moment.
    driver.setTime(Now());
    Check(driver.SetTime());
}

void TfmDateTime::TimerTimer()
{
    const QDateTime now = Now();
    // Date and time are joined by two spaces, each in the platform's short date and long time
    // formats.
    lblDateTime->setText(ShortDateStr(now.date()) + QStringLiteral("  ") + LongTimeStr(now.time()));
}
