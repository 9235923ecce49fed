/*
 * The control tape page walks one session's documents in the receipt database. WalkSession queries
 * the session, then calls the given fetch method until it fails or the stop button sets FStopFlag,
 * handing each fetched document to a handler. Printing feeds two lines after each document and
 * finishes the document at the end. The totals list writes four memo lines for each receipt of
 * type 1 to 4.
 */
#include "pages/device/fmuDBSession.h"

#include "common/errors/Dialogs.h"
#include "common/numbers/IntText.h"
#include "common/text/Texts.h"
#include "common/text/ValueTexts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"
#include "driver/ResultCodes.h"
#include "pages/device/StopButton.h"
#include "shell/ReportMemo.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace Layouting;

// Only the four receipt types have text. btn1Click skips every other type before calling this.
QString DBDocTypeToStr(int docType)
{
    switch (docType) {
    case 1: return GetRes("ПРИХОД");
    case 2: return GetRes("РАСХОД");
    case 3: return GetRes("ВОЗВРАТ ПРИХОДА");
    case 4: return GetRes("ВОЗВРАТ РАСХОДА");
    default: return QString();
    }
}

TfmDBSession::TfmDBSession(QWidget* parent)
    : TPage(parent), FSource(this), edtSessionNumber(NewEdit(this, "edtSessionNumber", QStringLiteral("1"))),
      Memo(NewReportMemo(this, "Memo")),
      btnStopPrintKL(NewButton(this, "btnStopPrintKL", GetRes("Прервать"), [this] { FStopFlag = true; }))
{
    setWindowTitle(GetRes("Контрольная лента"));
    btnStopPrintKL->setEnabled(false);
    Row {
        Column {
            FSource.Panel(this),
            Form {{GetRes("Номер смены:"), edtSessionNumber}},
            Memo,
        },
        Column {
            NewButton(this, "btnDBPrintKL", GetRes("Распечатать контрольную ленту"), [this] { btnDBPrintKLClick(); }),
            NewButton(this, "btn1", GetRes("Суммы чеков за смену"), [this] { btn1Click(); }),
            btnStopPrintKL,
            st,
        },
    }
        .attachTo(this);
}

int TfmDBSession::WalkSession(TDriver& d, int (TDriver::*next)(), const std::function<void(TDriver&)>& handle)
{
    btnStopPrintKL->setEnabled(true);
    FStopFlag = false;
    d.setSessionNumber(StrToInt(edtSessionNumber->text()));
    FSource.CopyTo(d);
    // A failing session query returns -1 without the "no documents" message. Both handlers treat
    // -1 like zero.
    if (d.DBQueryDocumentsInSession() != 0)
        return -1;
    int count = 0;
    int result = 0;
    // A failing fetch ends the walk before window messages are processed, so the driver's
    // result read afterwards is still the walk's own.
    do {
        result = (d.*next)();
        if (result != 0)
            break;
        handle(d);
        ++count;
        ProcessPageMessages();
    } while (!FStopFlag);
    // Reaching the end is the normal way out: its result is cleared so it is not shown as an
    // error, while any other failing code stays in the driver.
    if (result == ResultCodes::EndOfWalk)
        d.ClearResult();
    // Also shown when the very first fetch fails.
    if (count == 0)
        ShowInfo(GetRes("Нет найденных документов"));
    return count;
}

void TfmDBSession::btnDBPrintKLClick()
{
    TStopButtonOff stopOff(btnStopPrintKL);
    TPageBracket bracket(*this);
    TDriver& d = bracket.driver();
    const int printed = WalkSession(d, &TDriver::DBPrintNextDocument, [](TDriver& driver) {
        // Two blank lines after each document.
        driver.setStringQuantity(2);
        driver.FeedDocument();
    });
    // A walk that failed half-way keeps its error shown; what was printed is still closed.
    if (printed > 0) {
        KeepFailureShown(d);
        // Runs only when at least one document was printed; an empty or failed query prints
        // nothing to close.
        d.FinishDocument();
    }
}

void TfmDBSession::btn1Click()
{
    TStopButtonOff stopOff(btnStopPrintKL);
    TPageBracket bracket(*this);
    TMemoWriter memo(Memo);
    memo.Clear();
    TDriver& driver = bracket.driver();
    WalkSession(driver, &TDriver::DBGetNextDocument, [&memo](TDriver& d) {
        const int type = d.DBDocType();
        // Other types are still fetched and counted by WalkSession, but they write no lines.
        if (type < 1 || type > 4)
            return;
        memo.Add(QStringLiteral("СМЕНА %1/ФД %2").arg(d.SessionNumber()).arg(d.DocumentNumber()));
        memo.Add(DateOrTimeStr(QDateTime(d.Date().date(), d.Time().time())) + QStringLiteral("  КАССОВЫЙ ЧЕК/")
            + DBDocTypeToStr(type));
        memo.Add(QStringLiteral("ИТОГ =%1").arg(FixedToStr(d.Summ1().toDouble())));
        memo.Add(QString());
        // Lets the lines written so far reach the memo during a long walk.
        memo.FlushIfDue();
    });
}
