#pragma once
// Number texts shared by the pages: decimal fields, unsigned 32-bit values and numbered list items.
#include "common/widgets/FormBuilder.h"

#include <QString>

#include <initializer_list>
#include <vector>

// The text as a floating-point number with the user's decimal separator (blanks around it
// allowed); anything else raises EError "\"<text>\" не является вещественным числом".
double StrToFloat(const QString& text);
// The same with "." as the decimal separator whatever the user's settings.
double StrToFloatPoint(const QString& text);
// A 32-bit driver value shown as an unsigned decimal.
QString UInt32Str(int value);
// List items whose code is the number before the first point of their text ("21. Паспорт").
std::vector<TComboItem> NumberedItems(std::initializer_list<const char*> texts);
