#pragma once
// The dialog "Выберите диапазон документов": a first and a last document number, each between 1
// and the number of the storage's last document, the first never above the last.
#include <QDialog>

class QLabel;
class QSpinBox;

class TfmSelectFNDocumentRange : public QDialog {
    Q_OBJECT
public:
    explicit TfmSelectFNDocumentRange(int lastDocument, QWidget* parent = nullptr);

    int First() const;
    int Last() const;

private:
    QLabel* lblFNInfo;
    QSpinBox* udFirstDocumentNumber;
    QSpinBox* udLastDocumentNumber;
};

// Shows the dialog with Last holding the storage's last document number on entry. First and
// Last receive the chosen numbers (also when cancelled); true only when closed with OK.
bool QuerySelectFNDocumentRange(int& First, int& Last);
