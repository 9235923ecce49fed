/*
 * Turns fiscal storage values into display texts and writes bit-field decoders into report lines.
 * Captions pass through GetRes before they are shown. The number helpers render the 32-bit pattern
 * as unsigned or in hex. The bit text lists are built once on first use and returned by reference,
 * so callers can keep them.
 */
#include "FNTexts.h"

#include "common/numbers/Bits.h"
#include "common/text/ReasonCodes.h"
#include "common/text/ReportLines.h"
#include "common/text/Texts.h"
#include "driver/FendrixMembers.h"
#include "shell/FNVocabulary.h"

namespace {

// Any value other than 0 or 1 gets the shared unknown text instead of being taken as one side.
QString ZeroOneText(int value, const char* zero, const char* one)
{
    switch (value) {
    case 0: return GetRes(zero);
    case 1: return GetRes(one);
    default: return GetRes("Неизвестное значение");
    }
}

// The literals are UTF-8 source text, so each one is converted with fromUtf8.
QStringList Texts(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* text : texts)
        list << QString::fromUtf8(text);
    return list;
}

} // namespace

QString FNDocumentDataToStr(int value)
{
    return ZeroOneText(value, "Нет данных документа", "Получены данные документа");
}

QString FNSessionStateToStr(int value) { return ZeroOneText(value, "Смена закрыта", "Смена открыта"); }

QString FNVersionTypeToStr(int value) { return ZeroOneText(value, "Отладочная версия", "Серийная версия"); }

QString OSUSupportStatusToStr(int value)
{
    QString text;
    switch (value) {
    case 0: text = GetRes("ФН поддерживает ОСУ, функция не активна"); break;
    case 1: text = GetRes("ФН поддерживает ОСУ, функция активна"); break;
    case 255: text = GetRes("ФН не поддерживает ОСУ"); break;
    default: text = GetRes("Неизвестный код ответа"); break;
    }
    // The number comes first even for unknown codes; for example 7 gives "7, " followed by the
    // unknown-answer text.
    return QString::number(value) + QStringLiteral(", ") + text;
}

QString OKPUpdateResultText(quint8 answer)
{
    switch (answer) {
    case 0: return GetRes("Успешно. 0 ключей обновлено");
    case 1: return GetRes("Успешно. 1 ключ обновлен");
    case 2: return GetRes("Успешно. 2 ключа обновлено");
    // This text contains CR LF breaks, which the FN page splits into separate memo lines.
    case 254:
        return GetRes(
            "Ошибка. См. напечатанное.\r\n Либо не поддерживается данной прошивкой,\r\n либо ключи уже обновлены");
    case 255: return GetRes("Нет связи с сервером ОКП");
    default: return GetRes("Неизвестный ответ");
    }
}

QString ReasonCodeToStr(int code)
{
    switch (code) {
    // 0 means no reason, so it gives an empty string rather than the unknown-code text.
    case 0: return {};
    case 1: return GetRes("Замена ФН");
    case 2: return GetRes("Замена ОФД");
    case 3: return GetRes("Изменение реквизитов");
    case 4: return GetRes("Изменение настроек ККТ");
    default: return GetRes("Неизвестный код");
    }
}

// The cast reinterprets the sign bit; for example -1 shows as 4294967295.
QString UnsignedText(int value) { return QString::number(static_cast<quint32>(value)); }

QString HexAndText(int value, const QString& text)
{
    // Two digits is only a minimum: 255 gives "FFh", 256 gives "100h" and -1 gives "FFFFFFFFh".
    return QString::number(static_cast<quint32>(value), 16).toUpper().rightJustified(2, QLatin1Char('0'))
        + QStringLiteral("h, ") + text;
}

// The decimal half keeps the sign, so -1 gives "FFFFFFFFh, -1".
QString HexAndDecimal(int value) { return HexAndText(value, QString::number(value)); }

const QStringList& TaxSystemBitTexts() { return TaxSystemNames(); }

const QStringList& WorkModeBitTexts()
{
    // The static list is built on the first call and kept for the process; the position of each
    // text is its bit number.
    static const QStringList texts
        = Texts({"Шифрование", "Автономный режим", "Автоматический режим", "Применение в сфере услуг", "Режим БСО",
            "Применение в Интернет", "ККТ в общественном питании", "Оптовая торговля с организациями и ИП"});
    return texts;
}

const QStringList& WorkModeExBitTexts()
{
    static const QStringList texts = Texts({"Продажа подакцизного товара", "Признак проведения азартных игр",
        "Признак проведения лотереи", "Признак установки принтера в автомате",
        "Признак торговли маркиров. товарами (1.2)", "Признак ломбардной деятельности (1.2)",
        "Признак страховой деятельности (1.2)", "ККТ с торговым автоматом (1.2)"});
    return texts;
}

void AddBitLines(TReportLines& report, const QString& head, quint32 value, const QStringList& texts, int count)
{
    // count must not exceed texts.size(), since texts[bit] is indexed without a check.
    report.AddLine(head, QString::number(value));
    for (int bit = 0; bit < count; ++bit)
        report.AddBool(QStringLiteral("  ") + GetRes(texts[bit]), TestBit(value, bit));
}

void AddRegistrationReasonLines(TReportLines& report, quint32 mask)
{
    report.AddLine(GetRes(QStringLiteral("Код причины изменения сведений о ККТ")), QString::number(mask));
    // Unlike AddBitLines, clear bits print nothing, and set bits that have no reason text are
    // skipped.
    for (int bit = 0; bit < 32; ++bit)
        if (TestBit(mask, bit) && !ReasonCodeText(bit).isEmpty())
            report.AddBool(QStringLiteral("  ") + ReasonCodeText(bit), true);
}
