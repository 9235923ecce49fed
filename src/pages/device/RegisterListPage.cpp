/*
 * Runs a register list for the derived pages. RunList writes the caption and calls the list; the
 * list calls TestStop, CheckRead and AddLine per register. An EAbort from either ends the list,
 * with its message as the memo's last line. FWriter points at RunList's stack writer only while
 * RunList runs, so the three helpers work only from inside a list.
 */
#include "pages/device/RegisterListPage.h"

#include "common/errors/Errors.h"
#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"
#include "pages/device/StopButton.h"
#include "shell/ReportMemo.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPushButton>

TRegisterListPage::TRegisterListPage(QWidget* parent)
    : TPage(parent), Memo(NewReportMemo(this, "Memo")),
      btnStop(NewButton(this, "btnStop", GetRes("Прервать"), [this] { FStopFlag = true; }))
{
    btnStop->setEnabled(false);
}

void TRegisterListPage::RunList(const QString& caption, const std::function<void(TDriver&)>& list)
{
    // The stop button works only while a list runs.
    TStopButtonOff stopOff(btnStop);
    TPageBracket bracket(*this);
    btnStop->setEnabled(true);
    FStopFlag = false;
    TMemoWriter memo(Memo);
    FWriter = &memo;
    memo.Clear();
    AddLine(QString());
    AddLine(caption);
    AddLine(QStringLiteral(" ") + QString(54, u'-'));
    try {
        // The list runs on the bracket's object to the end, also when the program lets go of it
        // meanwhile.
        list(bracket.driver());
        memo.CaretToStart();
    } catch (const EAbort& e) {
        // The abort text, such as the stop message, becomes the last line. The caret is then left
        // where the writing ended instead of moving to the start.
        AddLine(e.message());
    } catch (...) {
        // Other exceptions go on to the caller, but FWriter is reset first so that it never points
        // at the destroyed writer.
        FWriter = nullptr;
        throw;
    }
    FWriter = nullptr;
}

void TRegisterListPage::TestStop()
{
    FWriter->FlushIfDue();
    if (FStopFlag)
        throw EAbort(GetRes("<Прервано пользователем>"));
}

void TRegisterListPage::CheckRead(TDriver& driver, int resultCode)
{
    if (resultCode != 0)
        throw EAbort(QStringLiteral("<%1: %2 %3>")
                         .arg(GetRes("Прервано в результате ошибки"))
                         .arg(driver.ResultCode())
                         .arg(driver.ResultCodeDescription()));
}

void TRegisterListPage::AddLine(const QString& line) { FWriter->Add(line); }
