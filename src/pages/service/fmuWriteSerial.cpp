/*
 * Programs three register settings, each from its own button. Each handler sets driver properties
 * from the page's fields inside a page bracket, then calls the matching driver command. The serial
 * number goes as text, the point position as a flag taken from the combo, and both service-centre
 * passwords as integers. None of the handlers reads the command's result.
 */
#include "pages/service/fmuWriteSerial.h"

#include "common/numbers/IntText.h"
#include "common/settings/ControlParams.h"
#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

using namespace Layouting;

namespace {
constexpr int SerialLength = 16;
constexpr int PasswordLength = 100;
// Both password edits start with this text, and it is never restored from stored values because of
// their tag.
const QString DefaultSCPassword = QStringLiteral("0");
} // namespace

TfmWriteSerial::TfmWriteSerial(QWidget* parent)
    : TPage(parent), edtSerialNumber(NewEdit(this, "edtSerialNumber", QStringLiteral("0"), SerialLength)),
      cbPointPosition(NewCombo(this, "cbPointPosition", QStringList {QStringLiteral("0"), QStringLiteral("2")})),
      edtSCPassword(NewEdit(this, "edtSCPassword", DefaultSCPassword, PasswordLength)),
      edtNewSCPassword(NewEdit(this, "edtNewSCPassword", DefaultSCPassword, PasswordLength))
{
    setWindowTitle(GetRes("Программирование"));
    // Passwords are secrets: they are never stored with the page's field values.
    SetTag(edtSCPassword, NotStoredTag);
    SetTag(edtNewSCPassword, NotStoredTag);
    Column {
        Group(GetRes("Заводской номер"),
            Form {{GetRes("Зав. номер:"), edtSerialNumber,
                NewButton(this, "btnSetSerialNumber", GetRes("Записать"), [this] { btnSetSerialNumberClick(); })}}),
        Group(GetRes("Десятичная точка"),
            Form {{GetRes("Количество знаков:"), cbPointPosition,
                NewButton(this, "btnSetPointPosition", GetRes("Установить положение точки"),
                    [this] { btnSetPointPositionClick(); })}}),
        Group(GetRes("Пароль ЦТО"),
            Form {
                {GetRes("Пароль ЦТО:"), edtSCPassword},
                {GetRes("Новый пароль ЦТО:"), edtNewSCPassword},
                {NewLabel(this, "lblSCPasswordNote", GetRes("Установка нового пароля ЦТО длиной до 8 символов"))},
                {NewButton(
                    this, "btnSetSCPassword", GetRes("Установить пароль ЦТО"), [this] { btnSetSCPasswordClick(); })},
            }),
        st,
    }
        .attachTo(this);
}

void TfmWriteSerial::btnSetSerialNumberClick()
{
    const TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // Passed as entered, without conversion; its length is whatever NewEdit allowed.
    driver.setSerialNumber(edtSerialNumber->text());
    driver.SetSerialNumber();
}

void TfmWriteSerial::btnSetPointPositionClick()
{
    const TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // Index 0 ("0") gives false and index 1 ("2") gives true. An index of -1, meaning no
    // selection, also gives false.
    driver.setPointPosition(cbPointPosition->currentIndex() > 0);
    driver.SetPointPosition();
}

void TfmWriteSerial::btnSetSCPasswordClick()
{
    const TPageBracket bracket(*this);
    // Both texts are converted before any property is set.
    const int password = StrToInt(edtSCPassword->text());
    const int newPassword = StrToInt(edtNewSCPassword->text());
    TDriver& driver = bracket.driver();
    driver.setSCPassword(password);
    driver.setNewSCPassword(newPassword);
    driver.SetSCPassword();
}
