/*
 * Helpers shared by the text-printing pages: a fixed-pitch font and extra width for the memo, the
 * memo's lines read block by block, a live line count, a line-by-line print loop that a stop flag
 * can end, and loading and saving text files. MemoTextLines feeds the counter, the printing
 * callers and the save path, so all three see the same lines.
 */
#include "pages/printing/PrintMemo.h"

#include "common/errors/Dialogs.h"
#include "common/errors/Errors.h"
#include "common/platform/TextFile.h"
#include "common/text/CodePage.h"
#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"
#include "shell/Page.h"

#include <QCoreApplication>
#include <QFont>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

QFont CourierNewFont()
{
    QFont font(QStringLiteral("Courier New"));
    // The hint lets Qt fall back to a fixed-pitch font where Courier New is missing.
    font.setStyleHint(QFont::Monospace);
    return font;
}

void WidenMemo(QPlainTextEdit* memo)
{
    QSizePolicy policy = memo->sizePolicy();
    policy.setHorizontalStretch(3);
    memo->setSizePolicy(policy);
}

QStringList MemoTextLines(const QPlainTextEdit* memo)
{
    // The blocks' own texts: the memo's plain text would turn no-break spaces into blanks.
    QStringList lines;
    for (QTextBlock block = memo->document()->firstBlock(); block.isValid(); block = block.next())
        lines << block.text();
    // For "a\nb\n" the blocks are "a", "b" and "": the trailing empty one is dropped, giving 2,
    // and an empty memo's single empty block gives 0.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void ShowLineCount(QPlainTextEdit* memo, QLabel* label)
{
    auto show = [memo, label] { label->setText(QString::number(MemoTextLines(memo).size())); };
    show();
    // The label is the connection's context, so updates stop once the label is destroyed.
    QObject::connect(memo, &QPlainTextEdit::textChanged, label, show);
}

void PrintLinesWithFont(TDriver& driver, const QStringList& lines, const bool& stopFlag)
{
    for (const QString& line : lines) {
        // Checked before each line, so a stop set while messages are handled ends the loop after
        // the current line.
        if (stopFlag)
            break;
        driver.setStringForPrinting(line);
        Check(driver.PrintStringWithFont());
        ProcessPageMessages();
    }
}

QString TextFilesFilter()
{
    return GetRes("Текстовые файлы (*.txt)") + QStringLiteral(";;") + GetRes("Все файлы (*.*)");
}

void LoadMemoFromFile(QPlainTextEdit* memo)
{
    const QString fileName = Dialogs().openFile(GetRes("Открыть"), {}, TextFilesFilter());
    if (fileName.isEmpty())
        return;
    const QString text = LoadLinesFromFile(fileName).join(u'\n');
    memo->setPlainText(text);
    const int limit = MemoMaxLength(memo);
    if (limit > 0 && text.size() > limit)
        Dialogs().message(TMsgIcon::Warning, AppTitle(),
            QStringLiteral("Текст файла длиннее %1 символов: загружены первые %1.").arg(limit), TMsgButtons::Ok,
            TMsgResult::Ok);
}

void SaveMemoToFile(const QPlainTextEdit* memo)
{
    const QString fileName = Dialogs().saveFile(GetRes("Сохранить"), {}, TextFilesFilter(), QStringLiteral("txt"));
    if (fileName.isEmpty())
        return;
    const QStringList lines = MemoTextLines(memo);
    const QString text = lines.join(QStringLiteral("\r\n"));
    // Text that survives a round trip through Windows-1251 unchanged goes to the ordinary line
    // writer.
    if (Win1251ToString(StringToWin1251(text)) == text) {
        SaveLinesToFile(lines, fileName);
        return;
    }
    // UTF-8 byte-order mark, then each line ended by CRLF.
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    SaveBytesToFile(fileName, bytes);
}
