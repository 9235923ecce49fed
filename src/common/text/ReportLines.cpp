/*
 * Builds aligned report lines and hands each one to the single destination its constructor set: a
 * sink, a memo or a list. Every Add… call except Add goes through AddMemoLine, so those lines
 * start with one blank.
 */
#include "ReportLines.h"

#include "Texts.h"

#include <QPlainTextEdit>

QString ReportLine(const QString& caption, const QString& value, int width)
{
    // Example: the caption "Serial" with width 10 gives "Serial    : 42". A caption longer than
    // the width stays whole, so its colon shifts right.
    return caption.leftJustified(width, QLatin1Char(' ')) + QStringLiteral(": ") + value;
}

TReportLines::TReportLines(QPlainTextEdit* memo, int lineWidth, int boolWidth)
    : FMemo(memo), FLineWidth(lineWidth), FBoolWidth(boolWidth)
{ }

TReportLines::TReportLines(QStringList& lines, int lineWidth, int boolWidth)
    : FLines(&lines), FLineWidth(lineWidth), FBoolWidth(boolWidth)
{ }

TReportLines::TReportLines(TSink sink, int lineWidth, int boolWidth, int separatorWidth)
    : FSink(std::move(sink)), FLineWidth(lineWidth), FBoolWidth(boolWidth), FSeparatorWidth(separatorWidth)
{ }

void TReportLines::Add(const QString& line)
{
    // The sink is checked first, then the memo; when neither is set, the list constructor has set
    // FLines.
    if (FSink)
        FSink(line);
    else if (FMemo)
        FMemo->appendPlainText(line);
    else
        FLines->append(line);
}

void TReportLines::AddMemoLine(const QString& text) { Add(QLatin1Char(' ') + text); }

void TReportLines::AddLineWidth(const QString& caption, const QString& value, int width)
{
    AddMemoLine(ReportLine(caption, value, width));
}

void TReportLines::AddLine(const QString& caption, const QString& value) { AddLineWidth(caption, value, FLineWidth); }

void TReportLines::AddBool(const QString& caption, bool value)
{
    AddLineWidth(caption, BoolToYesNo(value), FBoolWidth);
}

// Memo and list writers keep the default separator width of 40.
void TReportLines::AddSeparator() { AddMemoLine(QString(FSeparatorWidth, QLatin1Char('-'))); }
