/*
 * Builds the read-only report memo, writes report lines into it in batches and saves its lines as
 * a file. Lines reach a TMemoWriter through the sink that TReportLines calls: Add only queues them
 * in FPending, and Flush adds all queued lines to the end of the document in one edit. FHasLines
 * records whether the document already holds text, so that Flush can put a new batch on its own
 * line. Flush is called by FlushIfDue, CaretToStart and the destructor. MemoLines turns the memo
 * back into lines, which SaveMemoAs writes to the file the user picks.
 */
#include "shell/ReportMemo.h"

#include "common/errors/Dialogs.h"
#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"

#include <QFont>
#include <QPlainTextEdit>
#include <QTextCursor>

// ---- The memo -------------------------------------------------------------------------------

QPlainTextEdit* NewReportMemo(QWidget* parent, const char* name)
{
    QPlainTextEdit* memo = NewMemo(parent, name, true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(13);
    memo->setFont(font);
    return memo;
}

// FHasLines starts true when the memo already holds text, so the first batch is put on a new line
// instead of being joined to the last one; a null memo gives false.
TMemoWriter::TMemoWriter(QPlainTextEdit* memo, int intervalMs)
    : FMemo(memo), FInterval(intervalMs), FHasLines(memo && !memo->document()->isEmpty())
{
    FSinceFlush.start();
}

TMemoWriter::~TMemoWriter()
{
    // The lines still pending reach the memo when the writer goes out of scope, also when the
    // report is left by an exception.
    RunGuarded([this] { Flush(); });
}

void TMemoWriter::Clear()
{
    FPending.clear();
    FHasLines = false;
    if (FMemo)
        FMemo->clear();
}

void TMemoWriter::Flush()
{
    // The interval restarts even when nothing is written. For example, with 100 ms, a FlushIfDue
    // at 150 ms flushes, and the next one is due at 250 ms.
    FSinceFlush.restart();
    if (FPending.isEmpty() || !FMemo)
        return;
    // One edit at the end of the document; a new block separates the batch from the lines
    // already there (also when those are empty lines, which an empty-looking document holds).
    QTextCursor cursor(FMemo->document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    if (FHasLines)
        cursor.insertBlock();
    // Each '\n' in the joined text starts a new block, so pending lines "a" and "b" become two
    // memo lines.
    cursor.insertText(FPending.join(u'\n'));
    cursor.endEditBlock();
    FHasLines = true;
    FPending.clear();
}

void TMemoWriter::FlushIfDue()
{
    if (FSinceFlush.elapsed() >= FInterval)
        Flush();
}

void TMemoWriter::CaretToStart()
{
    Flush();
    if (!FMemo)
        return;
    QTextCursor cursor = FMemo->textCursor();
    cursor.movePosition(QTextCursor::Start);
    FMemo->setTextCursor(cursor);
    FMemo->ensureCursorVisible();
}

QStringList MemoLines(const QPlainTextEdit* memo)
{
    // A document always holds one block; an empty memo has no lines.
    const QTextDocument* document = memo->document();
    // An empty document still counts one block, and splitting its empty text would give one empty
    // line instead of none.
    if (document->blockCount() == 1 && document->isEmpty())
        return {};
    return memo->toPlainText().split(u'\n');
}

void SaveMemoAs(
    const QPlainTextEdit* memo, const QString& fileName, const QString& filter, const QString& defaultSuffix)
{
    // An empty name means the user cancelled the dialog, and then nothing is written.
    const QString chosen = Dialogs().saveFile(GetRes("Сохранить"), fileName, GetRes(filter), defaultSuffix);
    if (!chosen.isEmpty())
        SaveLinesToFile(MemoLines(memo), chosen);
}
