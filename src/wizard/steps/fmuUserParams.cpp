/*
 * Collects the organisation name, operator, address, payment place, sender e-mail and cashier's
 * INN for the registration. FormShow prefers values already in the controller's RegParams. For the
 * first four fields it falls back to the register's fiscal table; the e-mail comes only from
 * RegParams, and the INN edit is not refilled. Next checks every field before storing any, so a
 * refused entry leaves RegParams unchanged; it then copies all six edits and chooses the INN step.
 */
#include "fmuUserParams.h"

#include "common/errors/Errors.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Fendrix.h"
#include "driver/FiscalTable.h"
#include "driver/FormatVersion.h"
#include "wizard/driver/WizardDriver.h"
#include "wizard/framework/Controller.h"
#include "wizard/framework/StepInput.h"
#include "wizard/registration/Checks.h"

#include <QLineEdit>

using namespace Layouting;
using namespace wizard;

TfmUserParams::TfmUserParams(QWidget* parent)
    : TParamPage(parent), edtUser(NewEdit(this, "edtUser")), edtOperator(NewEdit(this, "edtOperator")),
      edtAddress(NewEdit(this, "edtAddress")), edtPaymentPlace(NewEdit(this, "edtPaymentPlace", {}, 256)),
      edtSenderEmail(NewEdit(this, "edtSenderEmail", {}, 64)), edtCashierINN(NewEdit(this, "edtCashierINN", {}, 64))
{
    Column {
        Form {
            {QStringLiteral("Наименование организации:"), edtUser},
            {QStringLiteral("Имя оператора:"), edtOperator},
            {QStringLiteral("Адрес расчетов:"), edtAddress},
            {QStringLiteral("Место расчетов:"), edtPaymentPlace},
            {QStringLiteral("E-mail отправителя:"), edtSenderEmail},
            {QStringLiteral("ИНН кассира*:"), edtCashierINN},
        },
        QStringLiteral("* Если нет необходимости передавать ИНН кассира, поле можно оставить пустым"),
        st,
        QStringLiteral("Укажите нужные настройки и нажмите  \"Далее\""),
    }
        .margins(16)
        .attachTo(this);
}

void TfmUserParams::FormShow()
{
    // Reading the fiscal table needs the driver; the guard spans all four reads.
    TDisconnectGuard disconnect;
    const TRegParams& p = Controller().RegParams;
    edtUser->setText(!p.User.isEmpty() ? p.User : ReadFiscalText(FiscalTable::User));
    edtOperator->setText(!p.Cashier.isEmpty() ? p.Cashier : ReadFiscalText(FiscalTable::Cashier));
    edtAddress->setText(!p.Address.isEmpty() ? p.Address : ReadFiscalText(FiscalTable::Address));
    edtPaymentPlace->setText(!p.PayPlace.isEmpty() ? p.PayPlace : ReadFiscalTextSafe(FiscalTable::PayPlace));
    edtSenderEmail->setText(p.SenderEmail);
}

void TfmUserParams::Next()
{
    TRegParams& p = Controller().RegParams;
    // An address and a payment place that are both empty are allowed. If either one is filled, the
    // address becomes required, e.g. a payment place with no address is refused.
    const bool bothEmpty = edtAddress->text().isEmpty() && edtPaymentPlace->text().isEmpty();
    RequireValue(edtUser->text(), QStringLiteral("Наименование организации"));
    RequireValue(edtOperator->text(), QStringLiteral("Имя оператора"));
    if (!bothEmpty)
        RequireValue(edtAddress->text(), QStringLiteral("Адрес организации"));
    // The payment-place question and the e-mail check apply only from FFD 1.05 on.
    if (IsFFD105OrLater(p.FFD)) {
        // An empty payment place next to a filled address asks first. OK lets it through; Cancel
        // leads to RequireValue on the empty text, which then refuses it.
        if (!bothEmpty && edtPaymentPlace->text().isEmpty()
            && !AskOkCancel(
                QStringLiteral("Внимание"), QStringLiteral("Не введено место расчета\r\nПродолжить?\r\n"), false))
            RequireValue(edtPaymentPlace->text(), QStringLiteral("Место расчетов"));
        CheckSenderEmail(edtSenderEmail->text());
    }
    // The cashier's INN is optional: only a non-empty one is validated.
    if (!edtCashierINN->text().isEmpty() && !CheckINN(edtCashierINN->text()))
        RaiseError(QStringLiteral("Введен невалидный \"ИНН кассира\" !"));
    p.User = edtUser->text();
    p.Cashier = edtOperator->text();
    p.Address = edtAddress->text();
    p.PayPlace = edtPaymentPlace->text();
    p.SenderEmail = edtSenderEmail->text();
    p.CashierINN = edtCashierINN->text();
    Driver().Disconnect();
    Controller().NextPageClass = TPageClass("TfmINN");
}
