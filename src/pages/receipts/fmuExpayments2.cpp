/*
 * Builds the sums 5–16 dialog on the shared payments form and registers it as the process-wide
 * instance.
 */
#include "fmuExpayments2.h"

TfmExPayments2* fmExPayments2 = nullptr;

namespace {

std::vector<TExPaymentsForm::TField> Fields()
{
    static const char* const names[] = {"edtSumm5", "edtSumm6", "edtSumm7", "edtSumm8", "edtSumm9", "edtSumm10",
        "edtSumm11", "edtSumm12", "edtSumm13", "edtSumm14", "edtSumm15", "edtSumm17"};
    std::vector<TExPaymentsForm::TField> fields;
    // n runs from 5 to 16 and takes names[n - 5], so sum 5 gets edtSumm5 and sum 16 gets
    // edtSumm17.
    for (int n = 5; n <= 16; ++n)
        fields.push_back({n, names[n - 5]});
    return fields;
}

} // namespace

TfmExPayments2::TfmExPayments2(QWidget* parent) : TExPaymentsForm(QStringLiteral("fmExPayments2"), Fields(), parent)
{
    SetDefaultButton(btnOk);
    fmExPayments2 = this;
}

TfmExPayments2::~TfmExPayments2()
{
    // Cleared only while it still points here, so destroying an older dialog leaves a newer one
    // registered.
    if (fmExPayments2 == this)
        fmExPayments2 = nullptr;
}
