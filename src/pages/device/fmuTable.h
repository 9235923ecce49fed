#pragma once
// The page "Таблицы": the structure of a register table and of a field, reading and writing one
// field, initialising all tables, the driver's tables editor, and saving all tables to a file
// or loading them from one.
#include "shell/Page.h"

class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class TDriver;

class TfmTable : public TPage {
    Q_OBJECT
public:
    explicit TfmTable(QWidget* parent = nullptr);

private:
    void btnGetTableStructClick();
    void btnGetFieldStructClick();
    void btnReadTableClick();
    void btnWriteTableClick();
    void btnInitTableClick();
    void btnShowTablesDlgClick();
    void btnExportTablesClick();
    void btnImportTablesClick();
    void btnOpenFileClick();

    // The field's name, type, size and, for a number field, its limits; `indent` before the
    // first three.
    void SetCell(TDriver& driver);
    void AddFieldLines(TDriver& driver, const QString& indent);
    // The field's value from the driver into edtValue.
    void ShowValue(TDriver& driver);

    QSpinBox* seTableNumber;
    QSpinBox* seRowNumber;
    QSpinBox* seFieldNumber;
    QLineEdit* edtValue;
    QLineEdit* edtFileName;
    QPlainTextEdit* Memo;
};
