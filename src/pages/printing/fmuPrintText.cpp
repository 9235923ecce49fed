/*
 * A single typed string is printed here with one of four driver methods, a nonfiscal document is
 * opened or closed, and the memo's text is printed line by line with a stop button. Each action
 * creates a TStopButtonScope for btnStop and then a page bracket. SetRibbonFlags copies the same
 * five checkboxes into the driver for the string methods and the memo, while the two document
 * calls set nothing. FStop, set by btnStop, is handed to the scope and to PrintLinesWithFont only
 * while the memo prints.
 */
#include "pages/printing/fmuPrintText.h"

#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"
#include "pages/printing/PrintMemo.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

using namespace Layouting;

namespace {

// The memo's starting text has fourteen lines, separated by \n with none after the last line.
const char* const DefaultVerse = "Мой дядя самых честных правил,\n"
                                 "Когда не в шутку занемог,\n"
                                 "Он уважать себя заставил\n"
                                 "И лучше выдумать не мог.\n"
                                 "Его пример другим наука;\n"
                                 "Но, боже мой, какая скука\n"
                                 "С больным сидеть и день и ночь,\n"
                                 "Не отходя ни шагу прочь!\n"
                                 "Какое низкое коварство\n"
                                 "Полуживого забавлять,\n"
                                 "Ему подушки поправлять,\n"
                                 "Печально подносить лекарство,\n"
                                 "Вздыхать и думать про себя:\n"
                                 "Когда же черт возьмет тебя!";

} // namespace

// The string edit allows 4096 characters, and the font spin box is limited to 1..9. The receipt,
// journal and slip-document boxes start checked, the slip check and the two printing options
// unchecked.
TfmPrintText::TfmPrintText(QWidget* parent)
    : TPage(parent), edtStringForPrinting(NewEdit(this, "edtStringForPrinting", GetRes("Строка для печати"), 4096)),
      seFontType(NewSpin(this, "seFontType", 1, 9, 1)),
      chbUseReceiptRibbon(NewCheckBox(this, "chbUseReceiptRibbon", GetRes("Чековая лента"), true)),
      chbUseJournalRibbon(NewCheckBox(this, "chbUseJournalRibbon", GetRes("Контрольная лента"), true)),
      chbUseSlipDocument(NewCheckBox(this, "chbUseSlipDocument", GetRes("ПД"), true)),
      chkUseSlipCheck(NewCheckBox(this, "chkUseSlipCheck", GetRes("Слип-чек"))),
      chbCarryStrings(NewCheckBox(this, "chbCarryStrings", GetRes("Переносить строки"))),
      chbDelayedPrint(NewCheckBox(this, "chbDelayedPrint", GetRes("Отложенная печать"))), Memo(NewMemo(this, "Memo")),
      lblStrCount(NewLabel(this, "lblStrCount")),
      btnStop(NewButton(this, "btnStop", GetRes("Прервать"), [this] { FStop = true; }))
{
    setWindowTitle(GetRes("Текст"));
    edtStringForPrinting->setFont(CourierNewFont());
    Memo->setFont(CourierNewFont());
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setPlainText(QString::fromUtf8(DefaultVerse));
    SetMemoMaxLength(Memo, MemoTextLimit);
    // btnStop starts disabled. Only the stop scopes in the print methods handle it after that.
    btnStop->setEnabled(false);
    ShowLineCount(Memo, lblStrCount);
    using M = int (TDriver::*)();
    Column {
        Form {
            {GetRes("Строка:"), edtStringForPrinting},
            {GetRes("Шрифт:"), seFontType},
        },
        Row {chbUseReceiptRibbon, chbUseJournalRibbon, chbUseSlipDocument, chkUseSlipCheck, st},
        Row {chbCarryStrings, chbDelayedPrint, st},
        Row {
            NewButton(
                this, "btnPrintString", GetRes("Печать строки"), [this] { PrintLine(M(&TDriver::PrintString), true); }),
            NewButton(this, "btnPrintStringWithWrap", GetRes("Печать строки c переносом"),
                [this] { PrintLine(M(&TDriver::PrintStringWithWrap), true); }),
            NewButton(this, "btnPrintWideString", GetRes("Жирная строка"),
                [this] { PrintLine(M(&TDriver::PrintWideString), false); }),
            NewButton(this, "btnPrintStringWithFont", GetRes("Строка шрифтом"),
                [this] { PrintLine(M(&TDriver::PrintStringWithFont), false, true); }),
            st,
        },
        Row {
            NewButton(this, "btnOpenNonfiscalDocument", GetRes("Открыть нефискальный документ"),
                [this] { CallPlain(M(&TDriver::OpenNonfiscalDocument)); }),
            NewButton(this, "btnCloseNonFiscalDocument", GetRes("Закрыть нефискальный документ"),
                [this] { CallPlain(M(&TDriver::CloseNonFiscalDocument)); }),
            st,
        },
        Row {GetRes("Текст:"), st, GetRes("Количество строк:"), lblStrCount},
        Row {
            Memo,
            Column {
                NewButton(this, "btnPrint", GetRes("Печать"), [this] { PrintMemo(); }),
                btnStop,
                NewButton(this, "btnOpenFile", GetRes("Открыть файл"), [this] { LoadMemoFromFile(Memo); }),
                NewButton(this, "btnSaveToFile", GetRes("Сохранить в файл"), [this] { SaveMemoToFile(Memo); }),
                st,
            },
        },
    }
        .attachTo(this);
}

// The line count is recomputed each time the page is shown.
void TfmPrintText::showEvent(QShowEvent* event)
{
    TPage::showEvent(event);
    lblStrCount->setText(QString::number(MemoTextLines(Memo).size()));
}

// All five flags are sent on every call, so unchecked boxes reach the driver as false rather than
// being left at earlier values.
void TfmPrintText::SetRibbonFlags(TDriver& driver) const
{
    driver.setUseReceiptRibbon(chbUseReceiptRibbon->isChecked());
    driver.setUseJournalRibbon(chbUseJournalRibbon->isChecked());
    driver.setUseSlipDocument(chbUseSlipDocument->isChecked());
    driver.setCarryStrings(chbCarryStrings->isChecked());
    driver.setDelayedPrint(chbDelayedPrint->isChecked());
}

// The flags are set first, then the optional slip check, then the string and the optional font,
// and the chosen method is called last. Its int result is not used here.
void TfmPrintText::PrintLine(int (TDriver::*method)(), bool withSlipCheck, bool withFont)
{
    TStopButtonScope stop(btnStop);
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    SetRibbonFlags(driver);
    if (withSlipCheck)
        driver.setUseSlipCheck(chkUseSlipCheck->isChecked());
    driver.setStringForPrinting(edtStringForPrinting->text());
    if (withFont)
        driver.setFontType(seFontType->value());
    (driver.*method)();
}

// No flags or text are set before the call, so only the method itself is sent.
void TfmPrintText::CallPlain(int (TDriver::*method)())
{
    TStopButtonScope stop(btnStop);
    TPageBracket bracket(*this);
    (bracket.driver().*method)();
}

// The memo always prints with the font from the spin box, unlike the single-string buttons, where
// only "Строка шрифтом" sends it.
void TfmPrintText::PrintMemo()
{
    TStopButtonScope stop(btnStop);
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    SetRibbonFlags(driver);
    driver.setFontType(seFontType->value());
    stop.Start(FStop);
    // MemoTextLines supplies the memo's lines, and FStop is passed along so that btnStop can end
    // the printing.
    PrintLinesWithFont(driver, MemoTextLines(Memo), FStop);
}
