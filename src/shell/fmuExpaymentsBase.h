#pragma once
// The dialogs of additional payment types: one money field per payment sum number, converted
// into `Summ` on OK and at creation; the fields persist under the form's name.
#include "common/numbers/Currency.h"
#include "shell/BaseForm.h"

#include <array>
#include <vector>

class QLineEdit;
class QPushButton;

class TExPaymentsForm : public TBaseForm {
    Q_OBJECT
public:
    // Indexed by the payment sum number; only the numbers of the dialog's fields are used.
    std::array<Currency, 17> Summ {};

    ~TExPaymentsForm() override;
    // Converts every field into Summ in ascending sum order; a bad field raises the money error
    // naming it ("Summ7") and leaves every sum unchanged.
    void UpdateObject();
    QLineEdit* SummEdit(int number) const;

    struct TField {
        int number; // the payment sum number
        const char* name; // the edit's object name
    };

protected:
    TExPaymentsForm(const QString& formName, const std::vector<TField>& fields, QWidget* parent);
    // Opens centred on the screen.
    void showEvent(QShowEvent* event) override;
    QPushButton* btnOk;

private:
    QString FFormName;
    std::vector<std::pair<int, QLineEdit*>> FEdits;
};
