#pragma once
// Choosing a network computer: a modal dialog to type a host name or pick a known one.
#include <QDialog>
#include <QString>

class QComboBox;
class QDialogButtonBox;
class QLabel;

class TBrowseFolderDlg : public QDialog {
    Q_OBJECT
public:
    // title is the dialog's instruction text; a non-zero helpContext adds a Help button
    // at the left edge (it has no help to show).
    TBrowseFolderDlg(QWidget* parent, const QString& computerName, const QString& title, int helpContext);

    QString computerName() const;

private:
    void updateButtons();

    QLabel* lblTitle = nullptr;
    QComboBox* cbComputer = nullptr;
    QDialogButtonBox* buttons = nullptr;
};

// Host names offered for picking: this computer's name and the names of the hosts file.
QStringList KnownComputerNames();

// Shows the dialog owned by parent with computerName preselected. On OK computerName
// becomes the chosen name and the result is true; on Cancel it is unchanged.
bool BrowseComputer(QWidget* parent, QString& computerName, const QString& title, int helpContext);
