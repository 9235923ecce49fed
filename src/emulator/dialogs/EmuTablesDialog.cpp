/*
 * Shows an emulated register's tables through the dialog's own TEmuBackend, which is set once to
 * the given link and password. refresh lists tables by asking GetTableStruct for 1, 2, … until one
 * fails. showTable reads the chosen table's size, field names and every cell (by ReadTable) into
 * the grid. An edited cell is sent back by WriteTable and then read again. FLoading is true
 * whenever the code itself fills the grid, so cellChanged writes only what the user typed; FTable
 * holds the table shown, below 1 when there is none.
 */
#include "EmuTablesDialog.h"

#include "common/errors/Errors.h"
#include "common/widgets/FitText.h"
#include "emulator/EmuBackend.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using enum TFendrixMember;

TEmuTablesDialog::TEmuTablesDialog(const TEmuConnectionSettings& link, int password, QWidget* parent)
    : QDialog(parent), FProbe(std::make_unique<TEmuBackend>(true))
{
    setObjectName(QStringLiteral("TEmuTablesDialog"));
    setWindowTitle(QStringLiteral("Таблицы"));
    FProbe->setConnectionSettings(link, true);
    FProbe->setProperty(Password, password);

    lbTables = new QListWidget(this);
    lbTables->setObjectName(QStringLiteral("lbTables"));
    gridFields = new QTableWidget(this);
    gridFields->setObjectName(QStringLiteral("gridFields"));
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    auto* btnRefresh = new QPushButton(QStringLiteral("Обновить"), this);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    auto* btnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));

    auto* panes = new QHBoxLayout;
    panes->addWidget(lbTables, 1);
    panes->addWidget(gridFields, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblStatus, 1);
    buttons->addWidget(btnRefresh);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(panes);
    layout->addLayout(buttons);
    resize(800, 500);

    Bind(lbTables, &QListWidget::currentRowChanged, this, [this](int row) { showTable(row + 1); });
    Bind(gridFields, &QTableWidget::cellChanged, this, [this](int row, int column) { writeCell(row, column); });
    Bind(btnRefresh, &QPushButton::clicked, this, [this] { refresh(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    refresh();
}

TEmuTablesDialog::~TEmuTablesDialog() = default;

// Every call goes through FProbe, whose properties serve as both arguments and results, so each
// invoke must come after the setProperty calls it needs.
int TEmuTablesDialog::invoke(int member) { return FProbe->invoke(TFendrixMember(member)); }

void TEmuTablesDialog::refresh()
{
    // Saved before the list is cleared, since clearing and refilling can move the current row and,
    // through showTable, FTable. The old table is then chosen again, clamped: if table 5 was shown
    // and now there are 3 tables, row 2 (table 3) is chosen.
    const int current = FTable;
    FLoading = true;
    lbTables->clear();
    // Tables are numbered 1..N without gaps: list them until the first missing one.
    for (int table = 1;; ++table) {
        FProbe->setProperty(TableNumber, table);
        if (invoke(int(GetTableStruct)) != 0)
            break;
        lbTables->addItem(QStringLiteral("%1. %2").arg(table).arg(FProbe->getProperty(TableName).toString()));
    }
    FitListToItems(lbTables);
    FLoading = false;
    if (lbTables->count() > 0)
        lbTables->setCurrentRow(qBound(0, current - 1, lbTables->count() - 1));
    // Called directly, so the grid is reloaded even when the current row ends where it was. With
    // no tables the row is -1, and showTable(0) leaves the grid empty.
    showTable(lbTables->currentRow() + 1);
}

void TEmuTablesDialog::showTable(int table)
{
    // FTable is set even for table 0, so writeCell ignores edits until a real table is shown.
    FTable = table;
    FLoading = true;
    gridFields->clear();
    gridFields->setRowCount(0);
    gridFields->setColumnCount(0);
    FProbe->setProperty(TableNumber, table);
    if (table < 1 || invoke(int(GetTableStruct)) != 0) {
        FLoading = false;
        return;
    }
    // Read right after GetTableStruct, before the loops overwrite RowNumber and FieldNumber as
    // arguments.
    const int rows = FProbe->getProperty(RowNumber).toInt();
    const int fields = FProbe->getProperty(FieldNumber).toInt();
    gridFields->setRowCount(rows);
    gridFields->setColumnCount(fields);
    QStringList headers;
    for (int field = 1; field <= fields; ++field) {
        FProbe->setProperty(FieldNumber, field);
        invoke(int(GetFieldStruct));
        headers.append(FProbe->getProperty(FieldName).toString());
        for (int row = 1; row <= rows; ++row) {
            FProbe->setProperty(RowNumber, row);
            FProbe->setProperty(FieldNumber, field);
            // Grid cells are 0-based while the register's rows and fields are 1-based. A cell that
            // fails to read shows empty.
            const int code = invoke(int(ReadTable));
            const QString text = code == 0 ? FProbe->getProperty(ValueOfFieldString).toString() : QString();
            gridFields->setItem(row - 1, field - 1, new QTableWidgetItem(text));
        }
    }
    gridFields->setHorizontalHeaderLabels(headers);
    FLoading = false;
}

void TEmuTablesDialog::writeCell(int row, int column)
{
    // Skips changes the code makes itself, and any edit made while no table is shown.
    if (FLoading || FTable < 1)
        return;
    QTableWidgetItem* item = gridFields->item(row, column);
    if (!item)
        return;
    FProbe->setProperty(TableNumber, FTable);
    FProbe->setProperty(RowNumber, row + 1);
    FProbe->setProperty(FieldNumber, column + 1);
    FProbe->setProperty(ValueOfFieldString, item->text());
    // The status line clears on success and otherwise shows "(code) description".
    const int code = invoke(int(WriteTable));
    lblStatus->setText(code == 0
            ? QString()
            : QStringLiteral("(%1) %2").arg(code).arg(FProbe->getProperty(ResultCodeDescription).toString()));
    // Show what the field holds now.
    FProbe->setProperty(RowNumber, row + 1);
    FProbe->setProperty(FieldNumber, column + 1);
    // The cell shows the value read back after the write, so a refused value reverts to what the
    // register holds. If the read fails, the typed text stays.
    const QString text
        = invoke(int(ReadTable)) == 0 ? FProbe->getProperty(ValueOfFieldString).toString() : item->text();
    // Guards setText so that showing the read value does not raise cellChanged and start another
    // write.
    FLoading = true;
    item->setText(text);
    FLoading = false;
}

QString TEmuTablesDialog::status() const { return lblStatus->text(); }
