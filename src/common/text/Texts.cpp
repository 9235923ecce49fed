/*
 * Passes every fixed text through GetRes, which returns it unchanged. Flags become bracketed yes
 * or no words, empty identifiers become a placeholder, and a tax system mask becomes the
 * comma-joined names of its set bits.
 */
#include "Texts.h"

#include "common/numbers/Bits.h"

QString GetRes(const QString& text) { return text; }

QString GetRes(const char* text) { return GetRes(QString::fromUtf8(text)); }

QString BoolToYesNo(bool value) { return value ? GetRes(QStringLiteral("[да]")) : GetRes(QStringLiteral("[нет]")); }

QString GetBitStr(quint32 value, int bit) { return BoolToYesNo(TestBit(value, bit)); }

namespace {
// Only the placeholder goes through GetRes; a non-empty text is returned exactly as given.
QString OrIfEmpty(const QString& text, const QString& placeholder)
{
    return text.isEmpty() ? GetRes(placeholder) : text;
}
} // namespace

QString GetINN(const QString& text) { return OrIfEmpty(text, QStringLiteral("не задан")); }

QString GetRNM(const QString& text) { return OrIfEmpty(text, QStringLiteral("не задан")); }

QString GetSerialNumber(const QString& text) { return OrIfEmpty(text, QStringLiteral("не введен")); }

const QStringList& TaxSystemNames()
{
    static const QStringList names
        = {QStringLiteral("ОСН"), QStringLiteral("УСН доход"), QStringLiteral("УСН доход минус расход"),
            QStringLiteral("ЕНВД"), QStringLiteral("ЕСХН"), QStringLiteral("Патент")};
    return names;
}

QString TaxSystemNamesOf(int mask)
{
    QStringList named;
    // Bits beyond the six names are ignored. Mask 5 (bits 0 and 2) gives the first and third names
    // joined by ", ", and mask 0 gives an empty text.
    for (int bit = 0; bit < TaxSystemNames().size(); ++bit)
        if (mask & (1 << bit))
            named << TaxSystemNames()[bit];
    return named.join(QStringLiteral(", "));
}
