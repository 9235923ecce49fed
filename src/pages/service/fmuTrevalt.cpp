/*
 * Looks up the text of an error code. The entered code is converted and set on the driver, and
 * ReadErrorDescription is called inside the page bracket. Only a zero result fills the description
 * field.
 */
#include "pages/service/fmuTrevalt.h"

#include "common/numbers/IntText.h"
#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"

#include <QLineEdit>

using namespace Layouting;

TfmTrevalt::TfmTrevalt(QWidget* parent)
    : TPage(parent), edtErrorCode(NewEdit(this, "edtErrorCode", QStringLiteral("0"))),
      edtErrorDescription(NewOutputEdit(this, "edtErrorDescription"))
{
    setWindowTitle(QStringLiteral("Trevalt"));
    Column {
        Form {
            {GetRes("Код ошибки:"), edtErrorCode},
            {GetRes("Описание:"), edtErrorDescription},
        },
        Row {
            st, NewButton(this, "btnOpenDrawer", GetRes("Получить описание ошибки"), [this] { btnOpenDrawerClick(); })},
        st,
    }
        .attachTo(this);
}

void TfmTrevalt::btnOpenDrawerClick()
{
    const TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    driver.setErrorCode(StrToInt(edtErrorCode->text()));
    // On a nonzero result the field keeps whatever text it held before, such as the last
    // successful lookup.
    if (driver.ReadErrorDescription() == 0)
        edtErrorDescription->setText(driver.ErrorDescription());
}
