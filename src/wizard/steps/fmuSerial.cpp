/*
 * Lets the user enter the register's serial number when it has none. FormShow reads the serial
 * and, when one is set, shows it read-only. Next reads it again and writes the field's third field
 * only if the register still has a blank serial, then moves on to the X5 or client type page.
 */
#include "fmuSerial.h"

#include "common/errors/Dialogs.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Fendrix.h"
#include "wizard/driver/WizardDriver.h"
#include "wizard/framework/Controller.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

using namespace Layouting;

namespace {
constexpr int SerialMaxLength = 20;

bool IsBlankSerial(const QString& serial)
{
    // An empty string also counts as blank.
    return std::all_of(serial.cbegin(), serial.cend(), [](QChar c) { return c == QLatin1Char('0'); });
}

// Reads the register's serial; true when it has one (not empty, not only zeros).
bool SerialIsSet()
{
    const wizard::TDisconnectGuard disconnect;
    TFendrix& driver = wizard::Driver();
    wizard::CheckResult(driver.ReadSerialNumber());
    return !IsBlankSerial(driver.SerialNumber());
}

// Characters the serial field takes: backspace, "-", digits, ";", Latin letters and the codes
// 123 to 255.
bool AllowedChar(QChar c)
{
    const ushort code = c.unicode();
    return code == 8 || c == QLatin1Char('-') || c == QLatin1Char(';') || (code >= '0' && code <= '9')
        || (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') || (code >= 123 && code <= 255);
}
} // namespace

QString ThirdField(const QString& text)
{
    // Fields are split on ';' or space, so "A;B;0012" gives "0012"; text with fewer than three
    // fields is kept whole.
    static const QRegularExpression separators(QStringLiteral("[; ]"));
    const QStringList fields = text.split(separators);
    return fields.size() > 2 ? fields[2] : text;
}

TfmEnterSerial::TfmEnterSerial(QWidget* parent)
    : TParamPage(parent), edtSerial(NewEdit(this, "edtSerial", {}, SerialMaxLength)),
      lblSerialEntered(
          NewLabel(this, "lblSerialEntered", QStringLiteral("Заводской номер уже введен. Нажмите \"Далее\"")))
{
    lblSerialEntered->hide();
    edtSerial->installEventFilter(this);
    Column {
        Form {{"Заводской номер:", edtSerial}},
        lblSerialEntered,
        st,
    }
        .margins(24)
        .attachTo(this);
}

bool TfmEnterSerial::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != edtSerial || event->type() != QEvent::KeyPress)
        return TParamPage::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Enter keeps only the third field and puts the cursor at the end; returning true stops the
    // key from reaching the edit.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        edtSerial->setText(ThirdField(edtSerial->text()));
        edtSerial->end(false);
        return true;
    }
    const QString text = key->text();
    if (text.isEmpty() || key->key() == Qt::Key_Backspace)
        return false; // navigation and editing keys
    // A typed key is dropped when any of its characters is not allowed.
    return !std::all_of(text.cbegin(), text.cend(), AllowedChar);
}

void TfmEnterSerial::FormShow()
{
    const bool set = SerialIsSet();
    lblSerialEntered->setVisible(set);
    edtSerial->setEnabled(!set);
    // The field shows the stored serial only when one is set; otherwise its text is left as typed.
    if (set)
        edtSerial->setText(wizard::Driver().SerialNumber());
}

void TfmEnterSerial::Next()
{
    // Nothing is written when the serial is already set or the field is empty.
    if (!SerialIsSet() && !edtSerial->text().isEmpty()) {
        const QString serial = ThirdField(edtSerial->text());
        const wizard::TDisconnectGuard disconnect;
        TFendrix& driver = wizard::Driver();
        // Read once more just before writing, and the write happens only if the serial is still
        // blank.
        wizard::CheckResult(driver.ReadSerialNumber());
        if (IsBlankSerial(driver.SerialNumber())) {
            driver.setSerialNumber(serial);
            wizard::CheckResult(driver.SetSerialNumber());
            ShowInfo(QStringLiteral("Заводской номер успешно введен!\r\nПерезагрузите устройство"));
        } else {
            Dialogs().message(TMsgIcon::Error, QStringLiteral("Внимание"),
                QStringLiteral("Заводской номер уже введен!\r\n") + driver.SerialNumber(), TMsgButtons::Ok,
                TMsgResult::Ok);
        }
    }
    // Also reached after the "already entered" message, so the wizard still moves on.
    Controller().NextPageClass = TPageClass(Controller().X5Mode ? "TfmKKTParamsX5" : "TfmSelectClientType");
}
