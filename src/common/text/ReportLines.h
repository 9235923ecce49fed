#pragma once
// Aligned text lines of the reports that pages write into their memos: a caption padded to a
// fixed width, ": " and the value; yes/no values; separators.
#include <QString>
#include <QStringList>

#include <functional>

class QPlainTextEdit;

// The caption left-aligned and padded with blanks to width characters (a longer caption is
// not cut), ": " and the value.
QString ReportLine(const QString& caption, const QString& value, int width);

// Writes report lines either into a memo (each line appended at once, so lines written before
// a failing call stay visible) or into a list. Each page gives its own widths.
class TReportLines {
public:
    explicit TReportLines(QPlainTextEdit* memo, int lineWidth = 24, int boolWidth = 40);
    explicit TReportLines(QStringList& lines, int lineWidth = 24, int boolWidth = 40);
    // Lines handed to a sink (a batched memo writer), with the page's separator length.
    using TSink = std::function<void(const QString& line)>;
    TReportLines(TSink sink, int lineWidth, int boolWidth, int separatorWidth);

    // The line unchanged.
    void Add(const QString& line);
    // One blank, then the text.
    void AddMemoLine(const QString& text);
    void AddLineWidth(const QString& caption, const QString& value, int width);
    // A line of the page's line width.
    void AddLine(const QString& caption, const QString& value);
    // A line of the page's yes/no width with "[да]" or "[нет]".
    void AddBool(const QString& caption, bool value);
    // One blank and 40 "-" (or the sink's separator length).
    void AddSeparator();

private:
    QPlainTextEdit* FMemo = nullptr;
    QStringList* FLines = nullptr;
    TSink FSink;
    int FLineWidth;
    int FBoolWidth;
    int FSeparatorWidth = 40;
};
