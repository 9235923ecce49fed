#pragma once
// Input rules that several wizard steps share: required fields, the sender's e-mail
// address, the warning question, digit-only edits and the enabled look of an edit.
#include <QString>

class QLineEdit;
class QWidget;

// Raises "Введите значение \"<name>\"!" for an empty text.
void RequireValue(const QString& text, const QString& name);
// True when the address has an "@" with at least one character before and after it.
bool IsValidEmail(const QString& address);
// The sender's e-mail is required and must be a valid address.
void CheckSenderEmail(const QString& address);
// A warning box with OK and Cancel; true on OK.
bool AskOkCancel(const QString& title, const QString& text, bool defaultCancel);
// The edit takes only the digits 0 to 9.
void SetDigitsOnly(QLineEdit* edit);
// Enables the edit with the window colour, or disables it with the button-face colour.
void SetEditEnabled(QWidget* edit, bool enabled);
