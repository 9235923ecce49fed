/*
 * Asks for the cashier's name and position and, on "Далее >", writes it into the register's table
 * before moving to TfmCloseFN, whose showing closes the archive.
 */
#include "fmuBeforeCloseFN.h"

#include "common/widgets/FormBuilder.h"
#include "wizard/driver/WizardDriver.h"
#include "wizard/framework/Controller.h"

#include <QLabel>
#include <QLineEdit>

using namespace Layouting;

namespace {
constexpr int CashierMaxLength = 64;
constexpr int CashierTable = 2;
constexpr int CashierRow = 30;
constexpr int CashierField = 2;
} // namespace

TfmBeforeCloseFN::TfmBeforeCloseFN(QWidget* parent)
    : TParamPage(parent), edtCashier(NewEdit(this, "edtCashier", {}, CashierMaxLength))
{
    Column {
        NewLabel(this, "lblHint",
            QStringLiteral("Введите имя и должность кассира и нажмите \"Далее\", \r\nчтобы закрыть архив ФН")),
        Space(16),
        Form {{"Имя и должность кассира:", edtCashier}},
        st,
    }
        .margins(24)
        .attachTo(this);
}

void TfmBeforeCloseFN::Next()
{
    // An empty name raises an error before anything is written; the edit itself stops input at 64
    // characters.
    if (edtCashier->text().isEmpty())
        RaiseError(QStringLiteral("Введите имя и должность кассира"));
    wizard::WriteTableStr(CashierTable, CashierRow, CashierField, edtCashier->text());
    Controller().NextPageClass = TPageClass("TfmCloseFN");
}
