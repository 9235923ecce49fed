#pragma once
// The page "Кодировки": generated test texts (a character table, its numeric references, an
// Armenian alphabet) or any text file in a memo, printed line by line in a font.
#include "shell/Page.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

class TfmTestEncoding : public TPage {
    Q_OBJECT
public:
    explicit TfmTestEncoding(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowLines(const QStringList& lines);
    void ChooseFont();
    void PrintMemo();

    QPlainTextEdit* Memo;
    QLabel* lblStrCount;
    QSpinBox* seFontType;
    QPushButton* btnStop;
    bool FStop = false;
};
