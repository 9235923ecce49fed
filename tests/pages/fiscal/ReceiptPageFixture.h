#pragma once
// The receipt operations page and the agent page in one page list, with the additional payment
// types dialog, on the emulated register.
#include "FiscalPageFixture.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuReceipts.h"
#include "pages/fiscal/fmuExpayments.h"
#include "pages/fiscal/fmuFNAgent.h"
#include "pages/fiscal/fmuFNOperation.h"

#include <QRadioButton>

// A string tag as the journal shows it: number, type 7, value and the call with its result 0.
inline QString StrTag(int tag, const QString& value, const char* method = "FNAddTag")
{
    return QStringLiteral("TagNumber=%1; TagType=7; TagValueStr=%2; %3→0")
        .arg(tag)
        .arg(value, QString::fromUtf8(method));
}

class TReceiptPagesTest : public TFiscalPagesTest {
protected:
    TReceiptPagesTest()
    {
        op = new TfmFNOperation;
        agent = new TfmFNAgent;
        pages.InsertItem(op);
        pages.InsertItem(agent);
        op->show();
        agent->show();
        clearJournal();
    }

    static QStringList memResult(QWidget& page)
    {
        const QString text = control<QPlainTextEdit>(page, "memResult")->toPlainText();
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
    static void script(TFendrixMember method, int code) { EmuWorld().scripts().next(method, code); }

    TfmExPayments exPayments;
    TPages pages;
    TfmFNOperation* op = nullptr;
    TfmFNAgent* agent = nullptr;
};
