/*
 * Page that drives the receipt presenter. Three buttons set the receipt output type and hand out
 * the receipt, and two open and close the shutter. One reads the register status and shows the two
 * paper sensors as yes/no lines in the memo. Each action gets its driver from a TPageBracket built
 * on the page.
 */
#include "fmuPresenter.h"

#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"
#include "shell/ReportMemo.h"

#include <QPlainTextEdit>

using namespace Layouting;

TfmPresenter::TfmPresenter(QWidget* parent) : TPage(parent), Memo(NewReportMemo(this, "Memo"))
{
    setWindowTitle(GetRes("Презентер"));
    Row {
        Memo,
        Column {
            NewButton(this, "btnOutputReceipt", GetRes("Выдать чек"), [this] { OutputReceipt(0); }),
            NewButton(this, "btnHoldReceipt", GetRes("Фиксировать чек"), [this] { OutputReceipt(1); }),
            NewButton(this, "btnOutputHeldReceipt", GetRes("Выдать чек с фиксацией"), [this] { OutputReceipt(2); }),
            NewButton(this, "btnOpenScreen", GetRes("Открыть заслонку"), [this] { OpenScreen(); }),
            NewButton(this, "btnCloseScreen", GetRes("Закрыть заслонку"), [this] { CloseScreen(); }),
            NewButton(this, "btnGetStatus", GetRes("Получить состояние"), [this] { GetStatus(); }),
            st,
        },
    }
        .attachTo(this);
}

// type goes straight to setReceiptOutputType before OutputReceipt: 0 comes from "Выдать чек", 1
// from "Фиксировать чек" and 2 from "Выдать чек с фиксацией".
void TfmPresenter::OutputReceipt(int type)
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    driver.setReceiptOutputType(type);
    driver.OutputReceipt();
}

void TfmPresenter::OpenScreen()
{
    TPageBracket bracket(*this);
    bracket.driver().OpenScreen();
}

void TfmPresenter::CloseScreen()
{
    TPageBracket bracket(*this);
    bracket.driver().CloseScreen();
}

void TfmPresenter::GetStatus()
{
    TPageBracket bracket(*this);
    // The memo is cleared first, so a failed status read leaves it empty instead of showing older
    // sensor values.
    Memo->clear();
    TDriver& driver = bracket.driver();
    if (driver.GetECRStatus() != 0)
        return;
    Memo->setPlainText(GetRes("Бумага на входе в накопитель") + QLatin1Char(' ') + BoolToYesNo(driver.PresenterIn())
        + QLatin1Char('\n') + GetRes("Бумага на выходе из накопителя") + QLatin1Char(' ')
        + BoolToYesNo(driver.PresenterOut()));
}
