/*
 * Builds the authorisation page and sends its key. The write and rewrite buttons share WriteKey,
 * which takes the driver method as a member pointer. The reset button calls ResetAuthKey without
 * reading the field.
 */
#include "pages/service/fmuAuthKey.h"

#include "common/settings/ControlParams.h"
#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"

#include <QLineEdit>

using namespace Layouting;

TfmAuthKey::TfmAuthKey(QWidget* parent) : TPage(parent), edtAuthKey(NewEdit(this, "edtAuthKey"))
{
    setWindowTitle(GetRes("Авторизация"));
    // The key is a secret: it is never stored with the page's field values.
    SetTag(edtAuthKey, NotStoredTag);
    Column {
        Form {{GetRes("Ключ авторизации (HEX, 16 байт):"), edtAuthKey}},
        Row {
            NewButton(this, "btnWriteAuthKey", GetRes("Записать ключ авторизации"),
                [this] { WriteKey(&TDriver::WriteAuthKey); }),
            NewButton(this, "btnRewriteAuthKey", GetRes("Перезаписать ключ авторизации"),
                [this] { WriteKey(&TDriver::RewriteAuthKey); }),
            NewButton(this, "btnResetAuthKey", GetRes("Сбросить ключ авторизации"), [this] { btnResetAuthKeyClick(); }),
            st,
        },
        st,
    }
        .attachTo(this);
}

void TfmAuthKey::WriteKey(int (TDriver::*method)())
{
    const TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    driver.setAuthKey(edtAuthKey->text());
    // The field is cleared only when the driver returns 0, so a refused key stays on the page for
    // the user to correct and send again.
    if ((driver.*method)() == 0)
        edtAuthKey->clear();
}

void TfmAuthKey::btnResetAuthKeyClick()
{
    const TPageBracket bracket(*this);
    bracket.driver().ResetAuthKey();
}
