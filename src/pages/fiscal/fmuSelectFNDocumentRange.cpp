/*
 * Builds the document-range dialog: two spin boxes from 1 to the last document number, tied so
 * that the first never rises above the last, plus OK and Cancel buttons.
 * QuerySelectFNDocumentRange runs the dialog modally and copies both values out.
 */
#include "fmuSelectFNDocumentRange.h"

#include "common/text/Texts.h"
#include "common/widgets/FitText.h"
#include "common/widgets/FormBuilder.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSpinBox>

using namespace Layouting;

namespace {

// An up-down with its edit named as the form names them; digits only, from 1 to the maximum.
QSpinBox* NewUpDown(QWidget* parent, const char* name, const char* editName, int maximum, int value)
{
    // A maximum below 1, such as zero documents, still gives the range 1 to 1.
    QSpinBox* spin = NewSpin(parent, name, 1, std::max(1, maximum), value);
    // If the spin box has an inner edit, it gets the name the form uses for it.
    if (auto* edit = spin->findChild<QLineEdit*>())
        edit->setObjectName(QString::fromLatin1(editName));
    return spin;
}

} // namespace

TfmSelectFNDocumentRange::TfmSelectFNDocumentRange(int lastDocument, QWidget* parent)
    : QDialog(parent), lblFNInfo(NewLabel(this, "lblFNInfo",
                           GetRes("В ФН доступно ") + QString::number(lastDocument) + GetRes(" документов"))),
      udFirstDocumentNumber(NewUpDown(this, "udFirstDocumentNumber", "edtFirstDocumentNumber", lastDocument, 1)),
      udLastDocumentNumber(NewUpDown(this, "udLastDocumentNumber", "edtLastDocumentNumber", lastDocument, lastDocument))
{
    setWindowTitle(GetRes("Выберите диапазон документов"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The first number never passes the last, nor the last the first.
    auto keepOrder = [this] {
        // Example with 50 documents: setting the first to 10 raises the last box's minimum to 10,
        // and setting the last to 30 lowers the first box's maximum to 30.
        udFirstDocumentNumber->setMaximum(udLastDocumentNumber->value());
        udLastDocumentNumber->setMinimum(udFirstDocumentNumber->value());
    };
    // Run once before the connections so the bounds hold from the start: first at most
    // lastDocument, last at least 1.
    keepOrder();
    connect(udFirstDocumentNumber, &QSpinBox::valueChanged, this, keepOrder);
    connect(udLastDocumentNumber, &QSpinBox::valueChanged, this, keepOrder);

    QPushButton* ok = NewButton(this, "btnOK", GetRes("OK"), [this] { accept(); });
    ok->setDefault(true);
    Column {
        lblFNInfo,
        GetRes("Выберите диапазон документов:"),
        Row {udFirstDocumentNumber, "-", udLastDocumentNumber},
        Row {st, ok, NewButton(this, "btnCancel", GetRes("Отмена"), [this] { reject(); })},
    }
        .attachTo(this);
    KeepTitleWhole(this);
    // The fixed size constraint sizes the dialog to its layout and prevents resizing.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

int TfmSelectFNDocumentRange::First() const { return udFirstDocumentNumber->value(); }
int TfmSelectFNDocumentRange::Last() const { return udLastDocumentNumber->value(); }

bool QuerySelectFNDocumentRange(int& First, int& Last)
{
    // Last is read here as the number of the last document and only later overwritten. First's
    // value on entry is never read.
    TfmSelectFNDocumentRange dialog(Last);
    const bool ok = dialog.exec() == QDialog::Accepted;
    First = dialog.First();
    Last = dialog.Last();
    return ok;
}
