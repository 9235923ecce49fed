#pragma once
// The emulated driver's tables browser: the tables as "N. Name" on the left, a grid of rows
// by fields on the right; an edited cell is written at once through a private driver object.
#include "emulator/EmuConfig.h"

#include <QDialog>

#include <memory>

class QLabel;
class QListWidget;
class QTableWidget;
class TEmuBackend;

class TEmuTablesDialog final : public QDialog {
    Q_OBJECT
public:
    TEmuTablesDialog(const TEmuConnectionSettings& link, int password, QWidget* parent = nullptr);
    ~TEmuTablesDialog() override;

    // Reloads the table list and the grid of the current table.
    void refresh();
    void showTable(int table);
    // Writes a cell's text into its field; a refusal goes to the status line.
    void writeCell(int row, int column);
    QString status() const;

private:
    int invoke(int member);

    std::unique_ptr<TEmuBackend> FProbe;
    QListWidget* lbTables;
    QTableWidget* gridFields;
    QLabel* lblStatus;
    int FTable = 0;
    bool FLoading = false;
};
