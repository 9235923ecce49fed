/*
 * Is the base of the dialogs for additional payment sums. The constructor makes one money field
 * for each given payment number, labelled with that number, and keeps the number and edit pairs in
 * FEdits. UpdateObject reads those pairs into Summ. It runs once after the stored field texts are
 * loaded, and again on OK. The field texts are loaded under the form's name at creation and saved
 * under it in the destructor.
 */
#include "fmuExpaymentsBase.h"

#include "common/errors/Errors.h"
#include "common/numbers/Money.h"
#include "common/platform/SystemUtils.h"
#include "common/settings/ParamStore.h"
#include "common/widgets/FitText.h"
#include "common/widgets/FormBuilder.h"

#include <QLineEdit>

TExPaymentsForm::TExPaymentsForm(const QString& formName, const std::vector<TField>& fields, QWidget* parent)
    : TBaseForm(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      btnOk(NewButton(this, "btnOk", QStringLiteral("OK"),
          [this] {
              // When a field cannot be read, UpdateObject raises, SetModalResult is not reached,
              // and the dialog stays open.
              UpdateObject();
              SetModalResult(TModalResult::Ok);
          })),
      FFormName(formName)
{
    setObjectName(formName);
    setWindowTitle(QStringLiteral("Доп. типы оплаты"));
    using namespace Layouting;
    std::vector<TRowItems> rows;
    for (const TField& field : fields) {
        QLineEdit* edit = NewEdit(this, field.name, QStringLiteral("0"), 16);
        FEdits.emplace_back(field.number, edit);
        rows.push_back({QStringLiteral("Сумма %1:").arg(field.number), edit});
    }
    Column {
        Form(std::move(rows)),
        st,
        Row {st, btnOk},
    }
        .attachTo(this);
    KeepTitleWhole(this);

    LoadFormParams(FFormName, this);
    // Summ takes the loaded texts, which start as "0" when nothing is stored.
    RunGuarded([this] { UpdateObject(); });
}

TExPaymentsForm::~TExPaymentsForm() { SaveFormParams(FFormName, this); }

void TExPaymentsForm::showEvent(QShowEvent* event)
{
    CenterWindow(this);
    TBaseForm::showEvent(event);
}

void TExPaymentsForm::UpdateObject()
{
    // All fields are read first: one bad field leaves every sum as it was.
    std::array<Currency, 17> summ = Summ;
    for (const auto& [number, edit] : FEdits)
        summ[static_cast<size_t>(number)] = GetSumm(edit->text(), QStringLiteral("Summ%1").arg(number));
    Summ = summ;
}

QLineEdit* TExPaymentsForm::SummEdit(int number) const
{
    // A number that has no field in this dialog gives nullptr.
    for (const auto& [n, edit] : FEdits)
        if (n == number)
            return edit;
    return nullptr;
}
