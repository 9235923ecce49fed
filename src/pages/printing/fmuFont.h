#pragma once
// The page "Шрифты": the metrics of one font or of every font, a printed sample of a font with
// the 256-character table, loading a font file into the register, its hash and the reset.
#include "shell/Page.h"

#include <QStringList>

class QPlainTextEdit;
class QSpinBox;
class TDriver;

class TfmFont : public TPage {
    Q_OBJECT
public:
    explicit TfmFont(QWidget* parent = nullptr);

    // The small font file: "Fonts/font_9.spf" in the folder beside the program's folder.
    static QString SmallFontFile();

private:
    void GetFontMetrics();
    void GetFontsMetrics();
    void PrintSample();
    void LoadFontFile();
    void LoadFont(const QString& fileName);
    void ReadFontHash();
    void ResetFont();
    // The lines of the current font's metrics, "Символов в строке" only for a usable width.
    static void AddMetrics(QStringList& lines, TDriver& driver, bool withFontCount);
    static void AddLine(QStringList& lines, const QString& caption, const QString& value);

    QSpinBox* seFontType;
    QPlainTextEdit* Memo;
};
