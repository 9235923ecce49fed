/*
 * Implements the "Регистры" page, which reads one register by its number. Each button passes a
 * lambda to ReadRegister. ReadRegister opens a TPageBracket, sets RegisterNumber from the spin and
 * calls the lambda. The lambda runs one driver command, fills the name and content on success and
 * returns the result code, so ReadRegister can clear both edits on failure.
 */
#include "pages/device/fmuTotalizers.h"

#include "common/numbers/IntText.h"
#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"

#include <QLineEdit>
#include <QSpinBox>

#include <limits>

using namespace Layouting;

TfmTotalizers::TfmTotalizers(QWidget* parent)
    : TPage(parent), seRegisterNumber(NewSpin(this, "seRegisterNumber", std::numeric_limits<int>::min(),
                         std::numeric_limits<int>::max(), 0)),
      edtRegName(NewOutputEdit(this, "edtRegName")), edtRegContent(NewOutputEdit(this, "edtRegContent"))
{
    setWindowTitle(GetRes("Регистры"));
    Column {
        Form {
            {GetRes("Номер регистра:"), seRegisterNumber},
            {GetRes("Название регистра:"), edtRegName},
            {GetRes("Содержимое регистра:"), edtRegContent},
        },
        Row {
            NewButton(
                this, "btnGetOperationReg", GetRes("Операционный регистр"), [this] { btnGetOperationRegClick(); }),
            NewButton(this, "btnGetCashReg", GetRes("Денежный регистр"), [this] { btnGetCashRegClick(); }),
            NewButton(this, "btnGetCashRegEx", GetRes("Денежный регистр (K)"), [this] { btnGetCashRegExClick(); }),
            st,
        },
        st,
    }
        .attachTo(this);
}

template <typename Read> void TfmTotalizers::ReadRegister(Read read)
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // The number must be set before the read, because the lambda's command reads it from the
    // driver.
    driver.setRegisterNumber(SpinValue(seRegisterNumber));
    const int result = read(driver);
    // Only failure is handled here; success is shown inside each lambda because each register kind
    // has its own name and content getters.
    if (result != 0) {
        edtRegName->clear();
        edtRegContent->clear();
    }
}

void TfmTotalizers::btnGetOperationRegClick()
{
    ReadRegister([this](TDriver& d) {
        const int result = d.GetOperationReg();
        if (result == 0) {
            edtRegName->setText(d.NameOperationReg());
            edtRegContent->setText(
                d.AmountToStr(Currency::fromRaw(qint64(d.ContentsOfOperationRegister()) * Currency::Scale)));
        }
        return result;
    });
}

void TfmTotalizers::btnGetCashRegClick()
{
    ReadRegister([this](TDriver& d) {
        const int result = d.GetCashReg();
        if (result == 0) {
            edtRegName->setText(d.NameCashReg());
            edtRegContent->setText(d.AmountToStr(d.ContentsOfCashRegister()));
        }
        return result;
    });
}

void TfmTotalizers::btnGetCashRegExClick()
{
    ReadRegister([this](TDriver& d) {
        const int result = d.GetCashRegEx();
        if (result == 0) {
            edtRegName->setText(d.NameCashRegEx());
            // The extended read's content is also taken from ContentsOfCashRegister.
            edtRegContent->setText(d.AmountToStr(d.ContentsOfCashRegister()));
        }
        return result;
    });
}
