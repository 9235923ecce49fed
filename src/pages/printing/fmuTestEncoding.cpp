/*
 * Fills a no-wrap memo with a generated test text or a loaded file, then prints it line by line in
 * the chosen font. The constructor builds the memo, its line counter and the buttons. ShowLines
 * replaces the memo's text. PrintMemo sets the font and ribbons on the driver inside a page
 * bracket. It then passes the lines, with pictured control characters turned back into real ones,
 * to PrintLinesWithFont together with FStop. The stop button only sets FStop.
 */
#include "pages/printing/fmuTestEncoding.h"

#include "common/errors/Dialogs.h"
#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"
#include "pages/printing/CharacterTables.h"
#include "pages/printing/PrintMemo.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>

using namespace Layouting;

TfmTestEncoding::TfmTestEncoding(QWidget* parent)
    : TPage(parent), Memo(NewMemo(this, "Memo")), lblStrCount(NewLabel(this, "lblStrCount")),
      seFontType(NewSpin(this, "seFontType", 1, 10, 1)),
      btnStop(NewButton(this, "btnStop", GetRes("Прервать"), [this] { FStop = true; }))
{
    setWindowTitle(GetRes("Кодировки"));
    Memo->setFont(CourierNewFont());
    WidenMemo(Memo);
    // No wrapping, so a long line stays one memo line, as it is sent to the register.
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    SetMemoMaxLength(Memo, MemoTextLimit);
    btnStop->setEnabled(false);
    ShowLineCount(Memo, lblStrCount);
    Column {
        Row {GetRes("Количество строк:"), lblStrCount, st},
        Row {
            Memo,
            Column {
                NewButton(this, "btnCodePage", GetRes("Кодовая страница"), [this] { ShowLines(CharacterTable()); }),
                NewButton(
                    this, "btnCodePageFR", GetRes("Кодовая страница ФР"), [this] { ShowLines(ReferenceTable()); }),
                NewButton(this, "btnArmenian", GetRes("Армянский текст"), [this] { ShowLines(ArmenianTable()); }),
                NewButton(this, "btnLoad", GetRes("Загрузить"), [this] { LoadMemoFromFile(Memo); }),
                NewButton(this, "btnSave", GetRes("Сохранить"), [this] { SaveMemoToFile(Memo); }),
                NewButton(this, "btnFont", GetRes("Шрифт (Font)"), [this] { ChooseFont(); }),
                Form {{GetRes("Шрифт:"), seFontType}},
                NewButton(this, "btnPrint", GetRes("Печать"), [this] { PrintMemo(); }),
                btnStop,
                st,
            },
        },
    }
        .attachTo(this);
}

void TfmTestEncoding::showEvent(QShowEvent* event)
{
    TPage::showEvent(event);
    // Recounts the memo's lines each time the page is shown.
    lblStrCount->setText(QString::number(MemoTextLines(Memo).size()));
}

// Each control character is replaced by its visible picture so the memo can show it, and PrintMemo
// reverses this before printing. Any previous memo text is replaced.
void TfmTestEncoding::ShowLines(const QStringList& lines)
{
    QStringList shown;
    for (const QString& line : lines)
        shown.append(VisibleControls(line));
    Memo->setPlainText(shown.join(u'\n'));
}

void TfmTestEncoding::ChooseFont()
{
    QFont font = Memo->font();
    // The font changes only when the dialog is accepted. It affects the screen only; the printed
    // font is the spin's number.
    if (Dialogs().chooseFont(GetRes("Шрифт"), font))
        Memo->setFont(font);
}

void TfmTestEncoding::PrintMemo()
{
    TStopButtonScope stop(btnStop);
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // The register's font number comes from the spin, 1 to 10.
    driver.setFontType(seFontType->value());
    driver.setUseReceiptRibbon(true);
    driver.setUseJournalRibbon(true);
    driver.setUseSlipDocument(true);
    // All three ribbons are on and the slip check is off for every print from this page.
    driver.setUseSlipCheck(false);
    stop.Start(FStop);
    // The memo shows control characters as pictures; the register gets the characters.
    QStringList lines = MemoTextLines(Memo);
    for (QString& line : lines)
        line = ControlsFromVisible(line);
    PrintLinesWithFont(driver, lines, FStop);
}
