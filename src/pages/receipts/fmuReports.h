#pragma once
// The page "Отчеты": the register's reports, opening and closing the shift (with the key update
// state on the model that reports it) and the settlement-state report of the fiscal storage.
#include "shell/Page.h"

class QPlainTextEdit;
class TDriver;

class TfmReports : public TPage {
    Q_OBJECT
public:
    explicit TfmReports(QWidget* parent = nullptr);

private:
    void Report(int (TDriver::*method)());
    void OpenSession();
    void BuildCalculationStateReport();
    void AddLine(const QString& name, const QString& value);

    QPlainTextEdit* memResult;
};
