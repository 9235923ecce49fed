#pragma once
// Fixed texts for flags and empty values, and the lookup of translatable texts.
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The translated text of a resource string. The Russian text is the resource itself;
// every translatable text goes through here so that a catalogue can be added in one place.
QString GetRes(const QString& text);
// The same for a UTF-8 literal.
QString GetRes(const char* text);

// The names of the tax systems, one for each bit of a tax system mask: bit 0 "ОСН" to bit 5
// "Патент".
const QStringList& TaxSystemNames();
// The names of the bits of the mask that name a tax system, separated by ", ".
QString TaxSystemNamesOf(int mask);

// "[да]" or "[нет]".
QString BoolToYesNo(bool value);
// BoolToYesNo of bit `bit` of value.
QString GetBitStr(quint32 value, int bit);

// The text, or "не задан" when it is empty.
QString GetINN(const QString& text);
QString GetRNM(const QString& text);
// The text, or "не введен" when it is empty.
QString GetSerialNumber(const QString& text);
