/*
 * Builds the fonts page: a report memo beside a column of buttons, each running one device
 * operation inside a TPageBracket. The metrics buttons fill the memo with lines laid out by
 * AddLine and AddMetrics. The sample prints a title and the character table in the spin's font,
 * then feeds. The load buttons pass a chosen file or the small font file to LoadFont, which
 * reports its progress in the memo. The hash and reset buttons call the device directly.
 */
#include "pages/printing/fmuFont.h"

#include "common/errors/Dialogs.h"
#include "common/text/ReportLines.h"
#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"
#include "pages/printing/CharacterTables.h"
#include "pages/printing/PrintMemo.h"
#include "shell/ReportMemo.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>

#include <limits>

using namespace Layouting;

namespace {
// Caption column width passed to ReportLine.
constexpr int CaptionWidth = 24;
} // namespace

TfmFont::TfmFont(QWidget* parent)
    : TPage(parent),
      seFontType(NewSpin(this, "seFontType", std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 1)),
      Memo(NewReportMemo(this, "Memo"))
{
    setWindowTitle(GetRes("Шрифты"));
    WidenMemo(Memo);
    Row {
        Memo,
        Column {
            Form {{GetRes("Номер шрифта:"), seFontType}},
            NewLabel(this, "lblUserFont", GetRes("* Пользовательский шрифт имеет номер 9")),
            NewButton(this, "btnGetFontMetrics", GetRes("Параметры шрифта"), [this] { GetFontMetrics(); }),
            NewButton(this, "btnGetFontsMetrics", GetRes("Параметры шрифтов"), [this] { GetFontsMetrics(); }),
            NewButton(this, "btnPrintFont", GetRes("Пробная печать"), [this] { PrintSample(); }),
            NewButton(this, "btnLoadFont", GetRes("Загрузить шрифт...*"), [this] { LoadFontFile(); }),
            NewButton(
                this, "btnLoadSmallFont", GetRes("Загрузить мелкий шрифт"), [this] { LoadFont(SmallFontFile()); }),
            NewButton(this, "btnReadFontHash", GetRes("Прочитать хэш шрифта"), [this] { ReadFontHash(); }),
            NewButton(this, "btnResetFont", GetRes("Сбросить шрифт"), [this] { ResetFont(); }),
            st,
        },
    }
        .attachTo(this);
}

QString TfmFont::SmallFontFile()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../Fonts/font_9.spf");
}

void TfmFont::AddLine(QStringList& lines, const QString& caption, const QString& value)
{
    // Each report line starts with a space.
    lines.append(QLatin1Char(' ') + ReportLine(caption, value, CaptionWidth));
}

void TfmFont::AddMetrics(QStringList& lines, TDriver& driver, bool withFontCount)
{
    AddLine(lines, GetRes("Ширина печати в точках"), QString::number(driver.PrintWidth()));
    AddLine(lines, GetRes("Ширина символа в точках"), QString::number(driver.CharWidth()));
    AddLine(lines, GetRes("Высота символа в точках"), QString::number(driver.CharHeight()));
    if (withFontCount)
        AddLine(lines, GetRes("Количество шрифтов"), QString::number(driver.FontCount()));
    // A width of 0 is skipped so nothing is divided by zero; for example, 576 dots over 12-dot
    // characters gives 48.
    if (driver.CharWidth() > 0)
        AddLine(lines, GetRes("Символов в строке"), QString::number(driver.PrintWidth() / driver.CharWidth()));
}

void TfmFont::GetFontMetrics()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    Memo->clear();
    driver.setFontType(seFontType->value());
    // A nonzero result leaves the memo cleared.
    if (driver.GetFontMetrics() != 0)
        return;
    // The empty first entry makes the report open with a blank line.
    QStringList lines {QString()};
    AddMetrics(lines, driver, true);
    Memo->setPlainText(lines.join(u'\n'));
}

void TfmFont::GetFontsMetrics()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    Memo->clear();
    // Font 1 is queried first only to learn the font count.
    driver.setFontType(1);
    if (driver.GetFontMetrics() != 0)
        return;
    // The memo gets the listing in one piece, also when a font's metrics fail half-way.
    QStringList lines {QString()};
    // Declared after lines, so it is destroyed first and still reads a live list on every exit,
    // including early returns and exceptions.
    struct TShow {
        QPlainTextEdit* memo;
        const QStringList& lines;
        ~TShow() { memo->setPlainText(lines.join(u'\n')); }
    } show {Memo, lines};
    AddLine(lines, GetRes("Количество шрифтов"), QString::number(driver.FontCount()));
    // Read once before the loop; with 0 fonts only the count line is shown.
    const int fontCount = driver.FontCount();
    for (int font = 1; font <= fontCount; ++font) {
        driver.setFontType(font);
        // A failing font ends the listing there, and the fonts before it stay in the memo.
        if (driver.GetFontMetrics() != 0)
            return;
        lines.append(QLatin1Char(' ') + QString(33, u'-'));
        AddLine(lines, GetRes("Номер шрифта"), QString::number(font));
        AddMetrics(lines, driver, false);
    }
}

void TfmFont::PrintSample()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    driver.setFontType(seFontType->value());
    // The title uses the font number read back from the driver after it has been set.
    driver.setStringForPrinting(QStringLiteral("%1 %2").arg(GetRes("Шрифт")).arg(driver.FontType()));
    Check(driver.PrintStringWithFont());
    for (const QString& line : CharacterTable()) {
        driver.setStringForPrinting(line);
        Check(driver.PrintStringWithFont());
    }
    driver.setStringQuantity(15);
    Check(driver.FeedDocument());
}

void TfmFont::LoadFontFile()
{
    const QString fileName = Dialogs().openFile(GetRes("Загрузить шрифт"), {},
        GetRes("Файлы шрифтов (*.spf)") + QStringLiteral(";;") + GetRes("Все файлы (*.*)"));
    if (!fileName.isEmpty())
        LoadFont(fileName);
}

void TfmFont::LoadFont(const QString& fileName)
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    Memo->setPlainText(GetRes("Загрузка шрифта..."));
    // Lets the memo repaint, so the loading message shows before the load starts.
    ProcessPageMessages();
    try {
        driver.setFileName(fileName);
        Check(driver.LoadFont());
    } catch (...) {
        Memo->setPlainText(GetRes("Ошибка загрузки шрифта"));
        throw;
    }
    Memo->setPlainText(GetRes("Шрифт загружен"));
}

void TfmFont::ReadFontHash()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    Memo->clear();
    // The hash is shown only after a successful read; on failure the memo stays cleared.
    Check(driver.ReadFontHash());
    Memo->setPlainText(driver.FontHashHex());
}

void TfmFont::ResetFont()
{
    TPageBracket bracket(*this);
    Check(bracket.driver().ResetFont());
}
