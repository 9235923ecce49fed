/*
 * Collects the registration data that the X5 file lacks and writes it into the controller's
 * registration record. FormShow shows the re-registration reason only for a re-registration
 * without a new fiscal storage. Next checks the entries, stores them and moves to the page before
 * fiscalization.
 */
#include "fmuRegParamsX5.h"

#include "common/errors/Errors.h"
#include "common/widgets/FormBuilder.h"
#include "wizard/framework/Controller.h"
#include "wizard/registration/Checks.h"
#include "wizard/registration/X5Files.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

using namespace Layouting;

namespace {
// Reason 1 is the replacement of the fiscal storage; the list's items are reasons 2 to 4.
constexpr int ReasonNewFN = 1;
} // namespace

// The cashier's tax number field takes at most 12 characters; the tax site and sender address
// fields start with the X5 defaults.
TfmRegParamsX5::TfmRegParamsX5(QWidget* parent)
    : TParamPage(parent), edtCashierName(NewEdit(this, "edtCashierName")),
      edtCashierPosition(NewEdit(this, "edtCashierPosition")), edtCashierINN(NewEdit(this, "edtCashierINN", {}, 12)),
      edtFNSSite(NewEdit(this, "edtFNSSite", X5TaxOfficeSite)),
      edtSenderEmail(NewEdit(this, "edtSenderEmail", X5SenderEmail)),
      cbbFFD(NewCombo(this, "cbbFFD", QStringList {"1.0", "1.0 beta", "1.05", "1.1"})),
      lblReasonCode(NewLabel(this, "lblReasonCode", QStringLiteral("Причина перерегистрации:"))),
      cbbReasonCode(
          NewCombo(this, "cbbReasonCode", QStringList {"Замена ОФД", "Изменение реквизитов", "Изменение настроек ККТ"}))
{
    Column {
        Grid {
            {"ФИО кассира:", edtCashierName},
            {"Должность кассира:", edtCashierPosition},
            {"ИНН кассира:", edtCashierINN},
            {"Сайт ФНС:", edtFNSSite},
            {"Адрес отправителя:", edtSenderEmail},
            {"Версия ФФД:", cbbFFD},
            {lblReasonCode, cbbReasonCode},
        }
            .stretchColumn(1),
        st,
    }
        .margins(16)
        .attachTo(this);
}

void TfmRegParamsX5::FormShow()
{
    const TRegParams& params = Controller().RegParams;
    const bool reason = !params.FirstTime && !params.NewFN;
    lblReasonCode->setVisible(reason);
    cbbReasonCode->setVisible(reason);
}

void TfmRegParamsX5::Next()
{
    if (edtCashierName->text().isEmpty())
        RaiseError(QStringLiteral("Введите ФИО кассира!"));
    if (edtCashierPosition->text().isEmpty())
        RaiseError(QStringLiteral("Введите должность кассира!"));
    // The tax number is optional: it is checked only when something was typed.
    if (!edtCashierINN->text().isEmpty() && !CheckINN(edtCashierINN->text()))
        RaiseError(QStringLiteral("Некорректный ИНН кассира!"));

    TController& controller = Controller();
    TRegParams& params = controller.RegParams;
    // Position first, then one space and the name, all in a single string.
    params.Cashier = edtCashierPosition->text() + u' ' + edtCashierName->text();
    params.CashierINN = edtCashierINN->text();
    params.TaxOfficeURL = edtFNSSite->text();
    params.SenderEmail = edtSenderEmail->text();
    // The item's position is the format code the registration uses.
    params.FFD = cbbFFD->currentIndex();
    // List item i gives reason i + 2, so "Изменение реквизитов" (item 1) gives 3, and a new fiscal
    // storage always gives 1. On a first registration the row is hidden, but its current item
    // still sets the code.
    params.ReasonCode = params.NewFN ? ReasonNewFN : cbbReasonCode->currentIndex() + 2;
    controller.NextPageClass = TPageClass("TfmFiscalizationBefore");
}
