/*
 * Page that reads the register's print buffer into the memo in the chosen format: its line count,
 * one line by number, or every line in turn. It can also clear the buffer. A long read can be
 * stopped by btnStop, which only sets FStopFlag. ReadBuffer checks that flag between lines and
 * lets page events run, so the click gets through.
 */
#include "pages/printing/fmuPrintBuffer.h"

#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"
#include "pages/printing/PrintMemo.h"
#include "shell/ReportMemo.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QSpinBox>

using namespace Layouting;

// The format rows 0..2 are sent as their index; the Stop button starts disabled, and each action
// holds a TStopButtonScope on it.
TfmPrintBuffer::TfmPrintBuffer(QWidget* parent)
    : TPage(parent), seLineNumber(NewSpin(this, "seLineNumber", 0, 65535, 0)),
      cbPrintBufferFormat(NewCombo(this, "cbPrintBufferFormat",
          QStringList {GetRes("Без изменений"), GetRes("Только текст"), GetRes("Все символы")})),
      Memo(NewReportMemo(this, "Memo")),
      btnStop(NewButton(this, "btnStop", GetRes("Прервать"), [this] { FStopFlag = true; }))
{
    setWindowTitle(GetRes("Буфер"));
    btnStop->setEnabled(false);
    Column {
        Form {
            {GetRes("Номер строки:"), seLineNumber},
            {GetRes("Формат строки:"), cbPrintBufferFormat},
        },
        Row {
            Memo,
            Column {
                NewButton(this, "btnClearPrintBuffer", GetRes("Очистить буфер печати"), [this] { ClearPrintBuffer(); }),
                NewButton(this, "btnReadPrintBufferLineNumber", GetRes("Получить количество строк"),
                    [this] { ReadLineCount(); }),
                NewButton(this, "btnReadPrintBufferLine", GetRes("Получить строку по номеру"), [this] { ReadLine(); }),
                NewButton(this, "btnReadPrintBuffer", GetRes("Получить весь буфер"), [this] { ReadBuffer(); }),
                btnStop,
                NewButton(this, "btnClear", GetRes("Очистить"), [this] { Memo->clear(); }),
                st,
            },
        },
    }
        .attachTo(this);
}

void TfmPrintBuffer::ClearPrintBuffer()
{
    TStopButtonScope stop(btnStop);
    TPageBracket bracket(*this);
    Check(bracket.driver().ClearPrintBuffer());
}

void TfmPrintBuffer::ReadLineCount()
{
    TStopButtonScope stop(btnStop);
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    Memo->clear();
    Check(driver.ReadPrintBufferLineNumber());
    Memo->appendPlainText(
        QStringLiteral("%1 : %2").arg(GetRes("Количество строк в буфере печати")).arg(driver.PrintBufferLineNumber()));
    // The second line shows the driver's LineNumber after this read, labelled as the count of
    // printed lines.
    Memo->appendPlainText(
        QStringLiteral("%1 : %2").arg(GetRes("Количество напечатаных строк")).arg(driver.LineNumber()));
}

void TfmPrintBuffer::ReadLine()
{
    TStopButtonScope stop(btnStop);
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    Memo->clear();
    // The field's number, 0..65535, is used as the buffer line to read.
    driver.setLineNumber(seLineNumber->value());
    driver.setPrintBufferFormat(cbPrintBufferFormat->currentIndex());
    Check(driver.ReadPrintBufferLine());
    Memo->appendPlainText(driver.StringForPrinting());
}

void TfmPrintBuffer::ReadBuffer()
{
    TStopButtonScope stop(btnStop);
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // stop.Start gets the flag before the loop, and the loop reads it before every line.
    stop.Start(FStopFlag);
    Memo->clear();
    driver.setPrintBufferFormat(cbPrintBufferFormat->currentIndex());
    Check(driver.ReadPrintBufferLineNumber());
    const int count = driver.PrintBufferLineNumber();
    for (int i = 0; i < count && !FStopFlag; ++i) {
        driver.setLineNumber(i);
        Check(driver.ReadPrintBufferLine());
        Memo->appendPlainText(QStringLiteral("%1: %2").arg(i, 3, 10, QLatin1Char('0')).arg(driver.StringForPrinting()));
        ProcessPageMessages();
    }
}
