/*
 * Builds the extra-payments dialog from eleven sum fields, numbered 3 to 13, each paired with its
 * edit name. It also tracks the live dialog in the global pointer.
 */
#include "fmuExpayments.h"

TfmExPayments* fmExPayments = nullptr;

namespace {

std::vector<TExPaymentsForm::TField> Fields()
{
    static const char* const names[] = {"edtSumm3", "edtSumm4", "edtSumm5", "edtSumm6", "edtSumm7", "edtSumm8",
        "edtSumm9", "edtSumm10", "edtSumm11", "edtSumm12", "edtSumm13"};
    std::vector<TExPaymentsForm::TField> fields;
    // names[n - 3] maps sum 3 to the first name, so the array length and the loop bounds must stay
    // in step.
    for (int n = 3; n <= 13; ++n)
        fields.push_back({n, names[n - 3]});
    return fields;
}

} // namespace

TfmExPayments::TfmExPayments(QWidget* parent) : TExPaymentsForm(QStringLiteral("fmExPayments"), Fields(), parent)
{
    fmExPayments = this;
}

TfmExPayments::~TfmExPayments()
{
    // The pointer is cleared only while it still refers to this dialog, so destroying an older
    // dialog leaves a newer one registered.
    if (fmExPayments == this)
        fmExPayments = nullptr;
}
