/*
 * Reads and writes single fields of the register's tables, and drives the driver's table dialog
 * and its table file export and import. The spin boxes and the edit supply the table, row and
 * field numbers and a value. Each handler opens a page bracket, sets those numbers on the driver,
 * makes one driver call and shows the answer in the memo or the value box. AddFieldLines and
 * ShowValue format the field's properties and value that the driver holds after a structure read,
 * a read or a write.
 */
#include "pages/device/fmuTable.h"

#include "common/errors/Dialogs.h"
#include "common/numbers/IntText.h"
#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

#include <limits>

using namespace Layouting;

namespace {
QSpinBox* NumberBox(QWidget* parent, const char* name)
{
    // The numbers go to the driver unchanged: the box has no limits of its own.
    return NewSpin(parent, name, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 1);
}
} // namespace

TfmTable::TfmTable(QWidget* parent)
    : TPage(parent), seTableNumber(NumberBox(this, "seTableNumber")), seRowNumber(NumberBox(this, "seRowNumber")),
      seFieldNumber(NumberBox(this, "seFieldNumber")),
      edtValue(NewEdit(this, "edtValue", QStringLiteral("0123456789012345678901234567890123456789"))),
      edtFileName(NewEdit(this, "edtFileName")), Memo(NewMemo(this, "Memo", true))
{
    setWindowTitle(GetRes("Таблицы"));
    Row {
        Column {
            Form {
                {GetRes("Номер таблицы:"), seTableNumber},
                {GetRes("Номер ряда:"), seRowNumber},
                {GetRes("Номер поля:"), seFieldNumber},
                {GetRes("Значение:"), edtValue},
                {GetRes("Имя файла:"), edtFileName,
                    NewButton(this, "btnOpenFile", QStringLiteral("..."), [this] { btnOpenFileClick(); })},
            },
            Memo,
        },
        Column {
            NewButton(
                this, "btnGetTableStruct", GetRes("Получить структуру таблицы"), [this] { btnGetTableStructClick(); }),
            NewButton(
                this, "btnGetFieldStruct", GetRes("Получить структуру поля"), [this] { btnGetFieldStructClick(); }),
            NewButton(this, "btnReadTable", GetRes("Прочитать таблицу"), [this] { btnReadTableClick(); }),
            NewButton(this, "btnWriteTable", GetRes("Записать таблицу"), [this] { btnWriteTableClick(); }),
            NewButton(this, "btnInitTable", GetRes("Инициализировать таблицы"), [this] { btnInitTableClick(); }),
            NewButton(
                this, "btnShowTablesDlg", GetRes("Редактирование таблиц..."), [this] { btnShowTablesDlgClick(); }),
            NewButton(this, "btnExportTables", GetRes("Сохранить таблицы в файл"), [this] { btnExportTablesClick(); }),
            NewButton(
                this, "btnImportTables", GetRes("Загрузить таблицы из файла"), [this] { btnImportTablesClick(); }),
            st,
        },
    }
        .attachTo(this);
}

void TfmTable::AddFieldLines(TDriver& driver, const QString& indent)
{
    Memo->appendPlainText(indent + QStringLiteral("%1: %2").arg(GetRes("Название поля"), driver.FieldName()));
    // A non-zero FieldType means a string field; zero means a number field.
    Memo->appendPlainText(indent + (driver.FieldType() ? GetRes("Тип поля: строка") : GetRes("Тип поля: число")));
    Memo->appendPlainText(indent + QStringLiteral("%1: %2").arg(GetRes("Размер поля")).arg(driver.FieldSize()));
    // Limits are shown only for number fields, as unsigned 32-bit values, so a limit of -1 prints
    // as 4294967295.
    if (!driver.FieldType()) {
        Memo->appendPlainText(
            QStringLiteral("%1: %2").arg(GetRes("Мин. значение")).arg(quint32(driver.MINValueOfField())));
        Memo->appendPlainText(
            QStringLiteral("%1: %2").arg(GetRes("Макс. значение")).arg(quint32(driver.MAXValueOfField())));
    }
}

void TfmTable::ShowValue(TDriver& driver)
{
    // Number values are also shown as unsigned 32-bit, matching the limits.
    edtValue->setText(
        driver.FieldType() ? driver.ValueOfFieldString() : QString::number(quint32(driver.ValueOfFieldInteger())));
}

void TfmTable::btnGetTableStructClick()
{
    // Cleared before the driver is taken, so the old text is gone even when the call fails.
    Memo->clear();
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    driver.setTableNumber(SpinValue(seTableNumber));
    Check(driver.GetTableStruct());
    Memo->appendPlainText(QStringLiteral("%1: %2").arg(GetRes("Название таблицы"), driver.TableName()));
    Memo->appendPlainText(QStringLiteral("%1: %2").arg(GetRes("Количество рядов")).arg(driver.RowNumber()));
    Memo->appendPlainText(QStringLiteral("%1: %2").arg(GetRes("Количество полей")).arg(driver.FieldNumber()));
}

void TfmTable::btnGetFieldStructClick()
{
    Memo->clear();
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    driver.setTableNumber(SpinValue(seTableNumber));
    // Only the table and field numbers are set; the row spin box plays no part in a field's
    // structure.
    driver.setFieldNumber(SpinValue(seFieldNumber));
    Check(driver.GetFieldStruct());
    AddFieldLines(driver, {});
}

// The field the read and write buttons address: table, field and row, in that order.
void TfmTable::SetCell(TDriver& driver)
{
    driver.setTableNumber(SpinValue(seTableNumber));
    driver.setFieldNumber(SpinValue(seFieldNumber));
    driver.setRowNumber(SpinValue(seRowNumber));
}

void TfmTable::btnReadTableClick()
{
    Memo->clear();
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    SetCell(driver);
    // A read shows the field's structure in the memo and puts the value read into the value box.
    Check(driver.ReadTable());
    AddFieldLines(driver, {});
    ShowValue(driver);
}

void TfmTable::btnWriteTableClick()
{
    Memo->clear();
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    SetCell(driver);
    // Always as text, whatever the field's type: the driver converts it.
    driver.setValueOfFieldString(edtValue->text());
    Check(driver.WriteTable());
    // After the write, the field's structure follows an indented caption, and the value box shows
    // the value the driver holds.
    Memo->appendPlainText(GetRes("Структура поля") + QStringLiteral(":"));
    AddFieldLines(driver, QStringLiteral("    "));
    ShowValue(driver);
}

void TfmTable::btnInitTableClick()
{
    TPageBracket bracket(*this);
    // The question defaults to Yes; only a Yes answer initialises the tables.
    const TMsgResult answer = Dialogs().message(TMsgIcon::Warning, GetRes("Инициализировать таблицы"),
        GetRes("Вы уверены?"), TMsgButtons::YesNo, TMsgResult::Yes);
    if (answer == TMsgResult::Yes)
        bracket.driver().InitTable();
}

void TfmTable::btnShowTablesDlgClick()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // The dialog's parent is the native handle of this page's top-level window, narrowed to int.
    driver.setParentWnd(int(window()->winId()));
    driver.ShowTablesDlg();
}

void TfmTable::btnExportTablesClick()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // Export and import both take the file name from the edit as typed; the browse button only
    // fills that edit.
    driver.setFileName(edtFileName->text());
    driver.ExportTables();
}

void TfmTable::btnImportTablesClick()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    driver.setFileName(edtFileName->text());
    driver.ImportTables();
}

void TfmTable::btnOpenFileClick()
{
    // A save dialog serves both export and import, with csv as the default suffix. A cancelled
    // dialog returns an empty name, and the edit keeps its text.
    const QString name = Dialogs().saveFile(
        GetRes("Имя файла"), edtFileName->text(), GetRes("Файлы CSV (*.csv);;Все файлы (*)"), QStringLiteral("csv"));
    if (!name.isEmpty())
        edtFileName->setText(name);
}
