/*
 * Builds the RNM page: three edits with length limits, a button that fills in the serial number
 * from the register, and a button that computes the registration number into a read-only field.
 */
#include "fmuRNM.h"

#include "common/numbers/IntText.h"
#include "common/numbers/RNM.h"
#include "common/text/CodePage.h"
#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"

#include <QLineEdit>

using namespace Layouting;

QString GenerateRNM(const QString& number, const QString& inn, const QString& serial)
{
    // BuildRNM does the computing. This wrapper fixes the fit policy to Cut and the text encoder
    // to StringToWin1251.
    return BuildRNM(number, inn, serial, TRNMFieldFit::Cut, StringToWin1251);
}

// The sizes 10, 12 and 20 given to the edits are the ones the labels state and GenerateRNM cuts
// to.
TfmRNM::TfmRNM(QWidget* parent)
    : TPage(parent), edtNumber(NewEdit(this, "edtNumber", {}, 10)), edtINN(NewEdit(this, "edtINN", {}, 12)),
      edtSerial(NewEdit(this, "edtSerial", {}, 20)), edtRNM(NewOutputEdit(this, "edtRNM"))
{
    setWindowTitle(GetRes("РНМ"));
    for (QLineEdit* edit : {edtNumber, edtINN, edtSerial})
        SetNumberKeyFilter(edit);
    Column {
        Form {
            {GetRes("Номер ККТ (макс. 10 симв.):"), edtNumber},
            {GetRes("ИНН (макс. 12 симв.):"), edtINN},
            {GetRes("Зав. Номер ККТ (макс 20 симв.):"), edtSerial,
                NewButton(this, "btnGetSerial", GetRes("Запросить зав. номер"), [this] { GetSerial(); })},
            {NewButton(this, "btnOpenDrawer", GetRes("Сгенерировать РНМ"), [this] { Generate(); })},
            {GetRes("РНМ:"), edtRNM},
        },
        st,
    }
        .attachTo(this);
}

void TfmRNM::GetSerial()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // The serial field is overwritten only after the read has passed Check.
    Check(driver.ReadSerialNumber());
    edtSerial->setText(driver.SerialNumber());
}

void TfmRNM::Generate()
{
    TPageBracket bracket(*this);
    // The number is computed from whatever the three edits hold; the register is not asked.
    edtRNM->setText(GenerateRNM(edtNumber->text(), edtINN->text(), edtSerial->text()));
}
