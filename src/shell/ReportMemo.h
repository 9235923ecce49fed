#pragma once
// Plain-text reports in a memo (values are shown with common/ValueTexts.h): the report memo, the batched
// memo writer and saving the memo's lines as a text file. The lines themselves are built
// with TReportLines (common/ReportLines.h).
#include "common/platform/TextFile.h"
#include "common/text/ReportLines.h"
#include "common/text/ValueTexts.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QPlainTextEdit;
class QWidget;

// ---- The memo -------------------------------------------------------------------------------
// A read-only memo for reports: no word wrap, both scroll bars, "Courier New" at 13 pixels
// (a fixed-pitch font, so that padded columns line up).
QPlainTextEdit* NewReportMemo(QWidget* parent, const char* name);

// Collects the lines of a report and hands them to the memo in batches, so that a long report
// does not repaint the memo for every line. Pending lines go to the memo on Flush, on
// FlushIfDue once the interval has passed since the last flush, and when the writer ends
// (also when the report ends by an exception).
class TMemoWriter {
public:
    explicit TMemoWriter(QPlainTextEdit* memo, int intervalMs = 100);
    ~TMemoWriter();
    TMemoWriter(const TMemoWriter&) = delete;
    TMemoWriter& operator=(const TMemoWriter&) = delete;

    // Empties the memo and drops pending lines.
    void Clear();
    void Add(const QString& line) { FPending.append(line); }
    void Flush();
    void FlushIfDue();
    // Flushes, then puts the caret at the start of the memo.
    void CaretToStart();
    // A sink for TReportLines.
    TReportLines::TSink Sink()
    {
        return [this](const QString& line) { Add(line); };
    }

private:
    QPointer<QPlainTextEdit> FMemo;
    QStringList FPending;
    QElapsedTimer FSinceFlush;
    int FInterval;
    bool FHasLines = false;
};

// The memo's lines (none for an empty memo).
QStringList MemoLines(const QPlainTextEdit* memo);
// Asks for a file in the save dialog (which asks before overwriting), proposing the name, and
// writes the memo's lines there; nothing happens when the user cancels.
void SaveMemoAs(const QPlainTextEdit* memo, const QString& fileName = {},
    const QString& filter = QStringLiteral("Текстовые файлы (*.txt);;Все файлы (*)"),
    const QString& defaultSuffix = QStringLiteral("txt"));
