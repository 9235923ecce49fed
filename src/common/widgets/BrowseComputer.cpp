/*
 * Builds a modal dialog where the user types a host name or picks one from this computer's name
 * and the hosts file. BrowseComputer runs the dialog and writes the trimmed choice back only on
 * OK. The OK button stays disabled while the trimmed text is empty, and this is checked again on
 * every edit.
 */
#include "BrowseComputer.h"

#include "FitText.h"
#include "common/errors/Dialogs.h"
#include "common/platform/SystemUtils.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSysInfo>
#include <QVBoxLayout>

TBrowseFolderDlg::TBrowseFolderDlg(QWidget* parent, const QString& computerName, const QString& title, int helpContext)
    : QDialog(parent)
{
    setWindowTitle(AppTitle());
    lblTitle = new QLabel(title, this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setWordWrap(true);
    cbComputer = new QComboBox(this);
    cbComputer->setObjectName(QStringLiteral("cbComputer"));
    cbComputer->setEditable(true);
    // NoInsert: typed names are never added to the list.
    cbComputer->setInsertPolicy(QComboBox::NoInsert);
    cbComputer->addItems(KnownComputerNames());
    // Set after the items, so the given name shows even when it is not among them.
    cbComputer->setEditText(computerName);
    cbComputer->setMinimumWidth(280);

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(cbComputer, &QComboBox::editTextChanged, this, &TBrowseFolderDlg::updateButtons);

    auto* buttonRow = new QHBoxLayout;
    if (helpContext != 0) {
        // The platform's Help caption; pressing it does nothing.
        auto* helpBox = new QDialogButtonBox(QDialogButtonBox::Help, this);
        QPushButton* help = helpBox->button(QDialogButtonBox::Help);
        help->setObjectName(QStringLiteral("btnHelp"));
        // Help gets the OK button's size so the two buttons match.
        help->setMinimumSize(buttons->button(QDialogButtonBox::Ok)->sizeHint());
        buttonRow->addWidget(helpBox);
    }
    buttonRow->addStretch();
    buttonRow->addWidget(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTitle);
    layout->addWidget(cbComputer);
    layout->addLayout(buttonRow);
    // Called once here so OK starts disabled when the preset name is empty or blank.
    updateButtons();
    // The dialog is sized before the title width is added and before centring, so centring uses
    // the final size.
    adjustSize();
    KeepTitleWhole(this); // the program's title can be longer than the dialog's contents
    CenterWindow(this);
}

QString TBrowseFolderDlg::computerName() const { return cbComputer->currentText().trimmed(); }

void TBrowseFolderDlg::updateButtons() { buttons->button(QDialogButtonBox::Ok)->setEnabled(!computerName().isEmpty()); }

QStringList KnownComputerNames()
{
    // This computer's name comes first, and removeDuplicates keeps first occurrences, so it stays
    // at the top.
    QStringList names {QSysInfo::machineHostName()};
    QFile hosts(QStringLiteral("/etc/hosts"));
    // A missing or unreadable hosts file leaves just the machine's name.
    if (hosts.open(QIODevice::ReadOnly | QIODevice::Text)) {
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        while (!hosts.atEnd()) {
            QString line = QString::fromLocal8Bit(hosts.readLine());
            // Everything from '#' on is a comment; a line left with only an address adds nothing.
            if (const qsizetype comment = line.indexOf(u'#'); comment >= 0)
                line.truncate(comment);
            const QStringList fields = line.split(blanks, Qt::SkipEmptyParts);
            for (qsizetype i = 1; i < fields.size(); ++i) // the first field is the address
                names << fields[i];
        }
    }
    // Drops an empty host name, which could otherwise appear as a blank item.
    names.removeAll(QString());
    names.removeDuplicates();
    return names;
}

bool BrowseComputer(QWidget* parent, QString& computerName, const QString& title, int helpContext)
{
    TBrowseFolderDlg dialog(parent, computerName, title, helpContext);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    computerName = dialog.computerName();
    return true;
}
