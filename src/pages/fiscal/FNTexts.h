#pragma once
// Texts of the fiscal storage pages: value texts, number renderings and the bit decoders that
// write a value and one yes/no line per bit into a report.
#include "shell/DriverDates.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class TReportLines;

QString FNDocumentDataToStr(int value);
QString FNSessionStateToStr(int value);
QString FNVersionTypeToStr(int value);
// The value in decimal, ", " and the OSU support text.
QString OSUSupportStatusToStr(int value);
// The text of the answer byte of the OKP key update.
QString OKPUpdateResultText(quint8 answer);
// The re-registration reason 1 to 4; empty for 0.
QString ReasonCodeToStr(int code);

// The 32-bit pattern as an unsigned decimal.
QString UnsignedText(int value);
// "%.2xh, %s": at least two upper-case hex digits, "h", ", " and the text.
QString HexAndText(int value, const QString& text);
// "%.2xh, %d": the value in hex and in decimal.
QString HexAndDecimal(int value);

// Bit texts, in bit order, as the decoders show them (without their two leading blanks).
const QStringList& TaxSystemBitTexts(); // bits 0 to 5
const QStringList& WorkModeBitTexts(); // bits 0 to 7
const QStringList& WorkModeExBitTexts(); // bits 0 to 7

// A head line with the value in decimal, then one yes/no line per bit for the first `count`
// texts; each bit caption is two blanks and the text.
void AddBitLines(TReportLines& report, const QString& head, quint32 value, const QStringList& texts, int count);
// The reasons for changing the registration data: a head line with the unsigned mask, then one
// "[да]" line for each set bit among bits 0 to 21 and 31, with the reason text of that bit.
void AddRegistrationReasonLines(TReportLines& report, quint32 mask);
