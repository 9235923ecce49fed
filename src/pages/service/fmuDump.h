#pragma once
// The viewer "Дамп": a memory dump as a hex table of 16 bytes a row, saved as a raw file or
// compared with a reference file.
#include "shell/BaseForm.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QString>

class QTableView;

// The dumped device: its code and description.
struct TDeviceRec {
    int Code = 0;
    QString Description;
};

// The dump as a table: the offset (six hexadecimal digits) and 16 bytes a row (two each); the
// header names the byte columns "00" to "0F". Cells are made when shown, none is kept.
class TDumpModel final : public QAbstractTableModel {
public:
    static constexpr int BytesPerRow = 16;

    explicit TDumpModel(QObject* parent = nullptr) : QAbstractTableModel(parent) { }
    void SetDump(const QByteArray& dump);

    // At least one row: an empty dump shows offset 000000 and empty cells.
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QByteArray FDump;
};

class TfmDump : public TBaseForm {
    Q_OBJECT
public:
    explicit TfmDump(QWidget* parent = nullptr);

    // Takes the dump and the device and shows the dump in the table.
    void SetDump(const QByteArray& dump, const TDeviceRec& device);
    const QByteArray& Dump() const { return FDump; }
    const TDeviceRec& Device() const { return FDevice; }

protected:
    // Escape closes the viewer.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void btnSaveClick();
    void btnCompareClick();

    QByteArray FDump;
    TDeviceRec FDevice;
    TDumpModel* FModel;
    QTableView* Grid;
};

// Shows the viewer modally with the dump and the device, then frees it.
void ShowDumpDlg(QWidget* owner, const QByteArray& dump, const TDeviceRec& device);

// Writes the bytes to the file through a temporary file that replaces it only when all was
// written, so a failed save keeps the old file whole; a failure raises EError with the reason.
void SaveDumpToFile(const QByteArray& dump, const QString& fileName);
