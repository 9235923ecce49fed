#pragma once
// Plain-text reports written into a memo: the line operations of the report pages
// (caption padded to a width, ": " and the value; flags as "[да]"/"[нет]"; separators),
// the texts of report values, the batched memo writer and saving the memo as a text file.
#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QPlainTextEdit;
class QWidget;

// ---- Value texts ----------------------------------------------------------------------------
// The caption left-aligned and padded with blanks to the width (never cut), ": " and the value.
QString FormatReportLine(const QString& caption, const QString& value, int width);
// A date in the user's short date format.
QString ShortDateStr(const QDate& date);
// A time in the user's long time format (without a time zone).
QString LongTimeStr(const QTime& time);
// The date alone when the time is midnight, the time alone when the date part is the zero
// date (30.12.1899), otherwise the date, a blank and the time.
QString DateTimeToStr(const QDateTime& value);
// The general format with up to 15 significant digits and the user's decimal separator.
QString FloatToStr(double value);
// Fixed decimals with the user's decimal separator ("%.2f").
QString FixedToStr(double value, int decimals = 2);

// ---- Report lines ---------------------------------------------------------------------------
// The widths one page uses: AddLine's caption width, AddBool's caption width and the number
// of '-' of a separator.
struct TReportWidths {
    int line = 24;
    int flag = 40;
    int separator = 40;
};

class TReportLines {
public:
    using TSink = std::function<void(const QString& line)>;

    TReportLines(TSink sink, TReportWidths widths) : FSink(std::move(sink)), FWidths(widths) {}

    // The line as it stands.
    void Add(const QString& line) const { FSink(line); }
    // A blank followed by the text.
    void AddMemoLine(const QString& text) const;
    void AddLineWidth(const QString& caption, const QString& value, int width) const;
    void AddLineWidth(const QString& caption, qint64 value, int width) const;
    void AddLine(const QString& caption, const QString& value) const;
    void AddLine(const QString& caption, qint64 value) const;
    // The flag as BoolToYesNo.
    void AddBool(const QString& caption, bool flag) const;
    // A blank and a row of '-'.
    void AddSeparator() const;

    const TReportWidths& Widths() const { return FWidths; }

private:
    TSink FSink;
    TReportWidths FWidths;
};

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
// Writes the lines in Windows-1251, each followed by CR LF, without a byte-order mark.
// A file that cannot be written raises EError with the reason.
void SaveLinesToFile(const QStringList& lines, const QString& fileName);
