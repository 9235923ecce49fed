/*
 * Turns the numbers the fiscal storage reports into Russian display texts. The two document-type
 * lookups use different numbering for the same names and pass their text through GetRes, while the
 * error table is returned as it stands. GetUpdateKeysResult handles three result codes itself,
 * sends every other code to the error table, and uses GetKeysCount for the count of updated keys.
 * PaymentItemSigns hands a fixed, numbered list of texts to NumberedItems.
 */
#include "shell/FNVocabulary.h"

#include "common/numbers/Bits.h"
#include "common/numbers/NumberTexts.h"
#include "common/text/Texts.h"

namespace {
// Shared fallback for both document-type tables, so any code outside their cases, negative ones
// included, gives this same text.
const char* const UnknownDocumentType = "Неизвестный тип документа";
}

// Each case only picks a pointer, and the single return converts it from UTF-8 and translates it.
// Adding a type therefore needs only a new case. Codes 4 and 41 give the same text.
QString FNFindDocumentTypeToStr(int code)
{
    const char* text = UnknownDocumentType;
    switch (code) {
    case 0: text = "Нет открытого документа"; break;
    case 1: text = "Отчет о регистрации"; break;
    case 2: text = "Отчет об открытии смены"; break;
    case 3: text = "Кассовый чек"; break;
    case 4:
    case 41: text = "Бланк строгой отчетности"; break;
    case 5: text = "Отчет о закрытии смены"; break;
    case 6: text = "Отчет о закрытии фискального накопителя"; break;
    case 7: text = "Подтверждение оператора"; break;
    case 11: text = "Отчет об изменении параметров регистрации"; break;
    case 21: text = "Отчет о текущем состоянии расчетов"; break;
    case 31: text = "Кассовый чек коррекции"; break;
    }
    return GetRes(QString::fromUtf8(text));
}

// The numbering here differs from FNFindDocumentTypeToStr. Code 4 here is the cash receipt, while
// 4 there is the strict reporting form. Code 21 here is the correction strict reporting form,
// while 21 there is the settlements report. Passing a code to the wrong function gives a plausible
// but wrong name.
QString FNStatusDocumentTypeToStr(int code)
{
    const char* text = UnknownDocumentType;
    switch (code) {
    case 0: text = "Нет открытого документа"; break;
    case 1: text = "Отчет о регистрации"; break;
    case 2: text = "Отчет об открытии смены"; break;
    case 4: text = "Кассовый чек"; break;
    case 8: text = "Отчет о закрытии смены"; break;
    case 16: text = "Отчет о закрытии фискального накопителя"; break;
    case 17: text = "Бланк строгой отчетности"; break;
    case 18: text = "Отчет об изменении параметров регистрации в связи с заменой ФН"; break;
    case 19: text = "Отчет об изменении параметров регистрации"; break;
    case 20: text = "Кассовый чек коррекции"; break;
    case 21: text = "Бланк строгой отчетности коррекции"; break;
    case 23: text = "Отчет о текущем состоянии расчетов"; break;
    }
    return GetRes(QString::fromUtf8(text));
}

// Error texts are fixed (not translated).
QString GetFNErrorDescription(int code)
{
    // Used for 0 and for every gap in the list, such as 15, 19 or 26 to 31.
    const char* text = "Неизвестный код ошибки";
    switch (code) {
    case 1: text = "Неизвестная команда, неверный формат посылки или неизвестные параметры"; break;
    case 2: text = "Другое состояние ФН"; break;
    case 3: text = "Отказ ФН"; break;
    case 4: text = "Отказ КС"; break;
    case 5: text = "Параметры команды не соответствуют сроку жизни ФН"; break;
    case 6: text = "Архив ФН переполнен"; break;
    case 7: text = "Неверные дата и/или время"; break;
    case 8: text = "Нет запрошенных данных"; break;
    case 9: text = "Некорректное значение параметров команды"; break;
    case 10: text = "Некорректная команда"; break;
    case 11: text = "Неразрешенные реквизиты"; break;
    case 12: text = "Дублирование данных"; break;
    case 13: text = "Отсутствуют данные, необходимые для корректного учета в ФН"; break;
    case 14: text = "Количество позиций в документе превысило допустимый предел"; break;
    case 16: text = "Превышение размеров TLV данных"; break;
    case 17: text = "Нет транспортного соединения"; break;
    case 18: text = "Исчерпан ресурс ФН"; break;
    case 20: text = "Ограничение ресурса ФН"; break;
    case 21: text = "Исчерпан ресурс Ожидания передачи сообщения"; break;
    case 22: text = "Продолжительность смены более 24 часов"; break;
    case 23: text = "Некорректные данные о промежутке времени между фискальными документами"; break;
    case 24: text = "Некорректный реквизит, переданный ККТ в ФН"; break;
    case 25: text = "Реквизит не соответствует установкам при регистрации"; break;
    case 32: text = "Ошибка при обработке ответа в ФН"; break;
    case 33: text = "Нет связи с ФН. Фатальная ошибка !!!"; break;
    case 35: text = "Ошибка сервиса обновления ключей проверки кодов маркировки"; break;
    case 36: text = "Неизвестный ответ сервиса обновления ключей проверки"; break;
    case 48: text = "ФН не отвечает"; break;
    case 121: text = "Ошибка часов"; break;
    case 160: text = "Запрещена работа с маркированным товарами"; break;
    case 161: text = "Неверная последовательность команд группы Bxh"; break;
    case 162: text = "Работа с маркированными товарами временно заблокирована"; break;
    case 163: text = "Переполнена таблица хранения КМ"; break;
    case 170: text = "В блоке TLV отсутствуют необходимые реквизиты"; break;
    case 172: text = "В реквизите 2007 содержится КМ, который ранее не проверялся в ФН"; break;
    }
    return QString::fromUtf8(text);
}

// The cast to unsigned makes the shift logical, so bits 0 and 1 simply drop out. For example,
// status 13 gives 13 >> 2 = 3 keys. A status of -1 gives 1073741823 rather than -1.
int GetKeysCount(int status) { return static_cast<int>(static_cast<quint32>(status) >> 2); }

// Codes 0, 254 and 255 get their own texts, and any other code is looked up in the error table.
// For example, result code 3 gives "Отказ ФН".
QString GetUpdateKeysResult(int resultCode, int status)
{
    QString text;
    switch (resultCode) {
    // For example, status 8 gives "ОБНОВЛЕНО КЛЮЧЕЙ: 2, ОШИБОК НЕТ".
    case 0: text = GetRes(QStringLiteral("ОБНОВЛЕНО КЛЮЧЕЙ: %1, ОШИБОК НЕТ")).arg(GetKeysCount(status)); break;
    case 254: text = GetRes(QStringLiteral("Обновление не требуется")); break;
    case 255: text = GetRes(QStringLiteral("НЕТ СВЯЗИ")); break;
    default: text = GetFNErrorDescription(resultCode); break;
    }
    // Bit 1 is tested first and wins over bit 0: status 3 appends only the longer text, and status
    // 1 appends the short one. The line is added even after the success text of code 0.
    if (TestBit(status, 1))
        text += QStringLiteral("\r\n")
            + GetRes(
                QStringLiteral("Обновление ключей проверки не выполнено. Обратитесь в службу технической поддержки"));
    else if (TestBit(status, 0))
        text += QStringLiteral("\r\n") + GetRes(QStringLiteral("Обновление ключей проверки не выполнено."));
    return text;
}

// The texts are listed in code order, and each item's code is taken from its leading number. A new
// sign must therefore keep that number in its text.
std::vector<TComboItem> PaymentItemSigns()
{
    return NumberedItems({"1. Товар", "2. Подакцизный товар", "3. Работа", "4. Услуга", "5. Ставка азартной игры",
        "6. Выигрыш азартной игры", "7. Лотерейный билет", "8. Выигрыш лотереи", "9. Предоставление РИД", "10. Платеж",
        "11. Агентское вознаграждение", "12. Выплата", "13. Иной предмет расчета", "14. Имущественное право",
        "15. Внереализационный доход", "16. Страховые взносы", "17. Торговый сбор", "18. Туристический налог",
        "19. Залог", "20. Расход", "21. Взносы на ОПС ИП", "22. Взносы на ОПС", "23. Взносы на ОМС ИП",
        "24. Взносы на ОМС", "25. Взносы на ОСС", "26. Платеж казино", "27. Выдача ДС", "30. АТНМ", "31. АТМ",
        "32. ТНМ", "33. ТМ"});
}
