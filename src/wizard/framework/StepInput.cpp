/*
 * Holds the small input helpers that the wizard's steps share. The checks report problems through
 * RaiseError with a message naming the field. The question goes through the common dialog service.
 * The two edit helpers change an edit's validator or palette in place.
 */
#include "wizard/framework/StepInput.h"

#include "common/errors/Dialogs.h"
#include "common/errors/Errors.h"

#include <QApplication>
#include <QLineEdit>
#include <QRegularExpressionValidator>

void RequireValue(const QString& text, const QString& name)
{
    if (text.isEmpty())
        RaiseError(QStringLiteral("Введите значение \"%1\"!").arg(name));
}

bool IsValidEmail(const QString& address)
{
    const qsizetype at = address.indexOf(u'@');
    // at > 0 needs a character before the first "@", and at < size - 1 needs one after it. So
    // "a@b" passes, while "@b", "a@" and text without "@" (at = -1) fail.
    return at > 0 && at < address.size() - 1;
}

void CheckSenderEmail(const QString& address)
{
    RequireValue(address, QStringLiteral("E-mail отправителя"));
    // Empty text is reported as a missing value first, so the invalid-address message only covers
    // non-empty text.
    if (!IsValidEmail(address))
        RaiseError(QStringLiteral("Введен некорректный E-mail отправителя"));
}

bool AskOkCancel(const QString& title, const QString& text, bool defaultCancel)
{
    // defaultCancel picks the default button. Only the Ok result gives true; any other way of
    // closing the box gives false.
    return Dialogs().message(TMsgIcon::Warning, title, text, TMsgButtons::OkCancel,
               defaultCancel ? TMsgResult::Cancel : TMsgResult::Ok)
        == TMsgResult::Ok;
}

void SetDigitsOnly(QLineEdit* edit)
{
    // QRegularExpressionValidator matches the whole input against the pattern, and "[0-9]*" also
    // lets the edit be empty.
    static const QRegularExpression digits(QStringLiteral("[0-9]*"));
    edit->setValidator(new QRegularExpressionValidator(digits, edit));
}

void SetEditEnabled(QWidget* edit, bool enabled)
{
    edit->setEnabled(enabled);
    // The window colour is the usual background of an edit; the button face the grey one.
    const QPalette standard = QApplication::palette(edit);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, standard.color(enabled ? QPalette::Base : QPalette::Button));
    edit->setPalette(palette);
}
