#pragma once
// Integer fields: text to integer with the conversion error the user sees, and the key filter
// of fields that take only digits.
#include <QString>
#include <QtGlobal>

class QSpinBox;
class QWidget;

// The text as a decimal integer (leading blanks and a sign allowed). Text that is no integer
// of the type's range raises EError "\"<text>\" не является целым числом".
int StrToInt(const QString& text);
qint64 StrToInt64(const QString& text);

// The number typed into a spin box. Text the box has not accepted as a number (empty, a lone
// sign) raises the same error as StrToInt instead of passing the box's previous value on.
int SpinValue(const QSpinBox* spin);

// Lets a text field take only the digits 0 to 9 and "." as typed characters; other typed
// characters are dropped. Editing keys, backspace, tab and shortcuts work as usual.
void SetNumberKeyFilter(QWidget* edit);
// The same for fields of whole numbers: only the digits 0 to 9 are typed characters.
void SetDigitKeyFilter(QWidget* edit);
