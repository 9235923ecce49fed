#pragma once
// The page "Буфер": the register's print buffer, its line count, one line or all lines in the
// chosen format, and clearing it.
#include "shell/Page.h"

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

class TfmPrintBuffer : public TPage {
    Q_OBJECT
public:
    explicit TfmPrintBuffer(QWidget* parent = nullptr);

private:
    void ClearPrintBuffer();
    void ReadLineCount();
    void ReadLine();
    void ReadBuffer();

    QSpinBox* seLineNumber;
    QComboBox* cbPrintBufferFormat;
    QPlainTextEdit* Memo;
    QPushButton* btnStop;
    bool FStopFlag = false;
};
