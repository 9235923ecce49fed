#pragma once
// The viewer "Дамп": a memory dump as a hex table of 16 bytes a row, saved as a raw file or
// compared with a reference file.
#include "shell/BaseForm.h"

#include <QByteArray>
#include <QString>

class QTableWidget;

// The dumped device: its code and description.
struct TDeviceRec {
    int Code = 0;
    QString Description;
};

class TfmDump : public TBaseForm {
    Q_OBJECT
public:
    explicit TfmDump(QWidget* parent = nullptr);

    // Takes the dump and the device and fills the grid.
    void SetDump(const QByteArray& dump, const TDeviceRec& device);
    const QByteArray& Dump() const { return FDump; }
    const TDeviceRec& Device() const { return FDevice; }

private:
    void FillGrid();
    void btnSaveClick();
    void btnCompareClick();

    QByteArray FDump;
    TDeviceRec FDevice;
    QTableWidget* Grid;
};

// Shows the viewer modally with the dump and the device, then frees it.
void ShowDumpDlg(QWidget* owner, const QByteArray& dump, const TDeviceRec& device);

// Writes the bytes to the file, replacing it; a file that cannot be written raises EError.
void SaveDumpToFile(const QByteArray& dump, const QString& fileName);
