/*
 * Step for the user's INN and registration number (RNM). On show the edits are enabled only for a
 * first registration or a new fiscal storage, with a warning otherwise. For a re-registration both
 * edits are filled from the register's fiscal table. Next checks the INN, requires an RNM and
 * tests the RNM against the INN and the register serial, letting the user go on past a failed RNM
 * test. It then stores both and names TfmWorkMode.
 */
#include "fmuINN.h"

#include "common/errors/Errors.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Fendrix.h"
#include "driver/FiscalTable.h"
#include "wizard/driver/WizardDriver.h"
#include "wizard/framework/Controller.h"
#include "wizard/framework/StepInput.h"
#include "wizard/registration/Checks.h"

#include <QLabel>
#include <QLineEdit>

#include <algorithm>

using namespace Layouting;
using namespace wizard;

TfmINN::TfmINN(QWidget* parent)
    : TParamPage(parent), edtINN(NewEdit(this, "edtINN")), edtRNM(NewEdit(this, "edtRNM", {}, 20)),
      lblInfo(NewLabel(
          this, "lblInfo", QStringLiteral("Внимание! Менять ИНН и РНМ при перерегистрации без замены ФН нельзя!")))
{
    SetDigitsOnly(edtINN);
    SetDigitsOnly(edtRNM);
    lblInfo->setWordWrap(true);
    lblInfo->hide();
    Column {
        Form {
            {QStringLiteral("ИНН:"), edtINN},
            {QStringLiteral("РНМ:"), edtRNM},
        },
        lblInfo,
        st,
        QStringLiteral("Нажмите \"Далее\" для продолжения"),
    }
        .margins(16)
        .attachTo(this);
}

void TfmINN::FormShow()
{
    const TController& controller = Controller();
    const TRegParams& p = controller.RegParams;
    const bool editable = p.FirstTime || p.NewFN;
    lblInfo->setVisible(!editable);
    SetEditEnabled(edtINN, editable);
    SetEditEnabled(edtRNM, editable);
    edtINN->clear();
    edtRNM->clear();
    // The limit is 10 characters when controller.Yur is set and 12 otherwise.
    const int innLimit = controller.Yur ? 10 : 12;
    QString inn;
    if (!p.FirstTime) {
        inn = ReadFiscalText(FiscalTable::INN).trimmed();
        edtRNM->setText(ReadFiscalText(FiscalTable::RNM).trimmed());
    }
    // The register's INN is shown whole even when it is longer than the chosen client type's.
    edtINN->setMaxLength(std::max(innLimit, int(inn.size())));
    edtINN->setText(inn);
    if (editable) {
        edtINN->setFocus();
        edtINN->setCursorPosition(0);
    }
}

void TfmINN::Next()
{
    if (!CheckINN(edtINN->text()))
        RaiseError(QStringLiteral("Введен некорректный ИНН!"));
    if (edtRNM->text().isEmpty())
        RaiseError(QStringLiteral("Введите РНМ!"));
    QString serial;
    {
        TDisconnectGuard disconnect;
        CheckResult(Driver().ReadSerialNumber());
        serial = Driver().SerialNumber();
    }
    // The test uses trimmed text, while the stored INN and RNM keep the edits' text as it stands.
    if (!CheckRNM(edtRNM->text().trimmed(), edtINN->text().trimmed(), serial.trimmed())
        && !AskOkCancel(QStringLiteral("Внимание!"),
            QStringLiteral("Введен некорректный РНМ для данной ККТ\r\nВсе равно продолжить?"), true))
        Abort();
    TRegParams& p = Controller().RegParams;
    p.INN = edtINN->text();
    p.RNM = edtRNM->text();
    Controller().NextPageClass = TPageClass("TfmWorkMode");
}
