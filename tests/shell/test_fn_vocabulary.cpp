/*
 * Checks the texts given for fiscal storage codes: document type names from two different maps,
 * error descriptions, the key count and key update results, and the numbered list of payment item
 * signs. Codes outside each table fall back to one fixed text, kept below for comparison.
 */
#include "shell/FNVocabulary.h"

#include <gtest/gtest.h>
#include <set>

namespace {
// The fallback texts that any unknown code must give.
const QString Unknown = QStringLiteral("Неизвестный тип документа");
const QString UnknownError = QStringLiteral("Неизвестный код ошибки");
} // namespace

TEST(FNVocabulary, FoundAndOpenDocumentMapsDifferWhereTheCodesDiffer)
{
    const struct {
        int code;
        const char* found;
        const char* open;
    } cases[] = {
        {0, "Нет открытого документа", "Нет открытого документа"},
        {1, "Отчет о регистрации", "Отчет о регистрации"},
        {2, "Отчет об открытии смены", "Отчет об открытии смены"},
        {3, "Кассовый чек", nullptr},
        {4, "Бланк строгой отчетности", "Кассовый чек"},
        {5, "Отчет о закрытии смены", nullptr},
        {6, "Отчет о закрытии фискального накопителя", nullptr},
        {7, "Подтверждение оператора", nullptr},
        {8, nullptr, "Отчет о закрытии смены"},
        {11, "Отчет об изменении параметров регистрации", nullptr},
        {16, nullptr, "Отчет о закрытии фискального накопителя"},
        {17, nullptr, "Бланк строгой отчетности"},
        {18, nullptr, "Отчет об изменении параметров регистрации в связи с заменой ФН"},
        {19, nullptr, "Отчет об изменении параметров регистрации"},
        {20, nullptr, "Кассовый чек коррекции"},
        {21, "Отчет о текущем состоянии расчетов", "Бланк строгой отчетности коррекции"},
        {23, nullptr, "Отчет о текущем состоянии расчетов"},
        {31, "Кассовый чек коррекции", nullptr},
        {41, "Бланк строгой отчетности", nullptr},
        {-1, nullptr, nullptr},
        {22, nullptr, nullptr},
        {255, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FNFindDocumentTypeToStr(c.code), c.found ? QString::fromUtf8(c.found) : Unknown) << c.code;
        EXPECT_EQ(FNStatusDocumentTypeToStr(c.code), c.open ? QString::fromUtf8(c.open) : Unknown) << c.code;
    }
}

TEST(FNVocabulary, ErrorTextsCoverExactlyTheKnownCodes)
{
    const std::set<int> known = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 18, 20, 21, 22, 23, 24, 25, 32,
        33, 35, 36, 48, 121, 160, 161, 162, 163, 170, 172};
    // Codes from -1 to 256 reach beyond both ends of a byte, so every code outside the set,
    // including 0 and 15, must give the fallback text.
    for (int code = -1; code <= 256; ++code)
        EXPECT_EQ(GetFNErrorDescription(code) != UnknownError, known.count(code) == 1) << code;

    EXPECT_EQ(GetFNErrorDescription(0), UnknownError);
    EXPECT_EQ(GetFNErrorDescription(15), UnknownError);
    EXPECT_EQ(GetFNErrorDescription(1), "Неизвестная команда, неверный формат посылки или неизвестные параметры");
    EXPECT_EQ(GetFNErrorDescription(8), "Нет запрошенных данных");
    EXPECT_EQ(GetFNErrorDescription(21), "Исчерпан ресурс Ожидания передачи сообщения");
    EXPECT_EQ(GetFNErrorDescription(33), "Нет связи с ФН. Фатальная ошибка !!!");
    EXPECT_EQ(GetFNErrorDescription(160), "Запрещена работа с маркированным товарами");
    EXPECT_EQ(GetFNErrorDescription(161), "Неверная последовательность команд группы Bxh");
    EXPECT_EQ(GetFNErrorDescription(172), "В реквизите 2007 содержится КМ, который ранее не проверялся в ФН");
}

TEST(FNVocabulary, KeysCountIsTheStatusWithoutItsTwoFlagBits)
{
    // The count is the status shifted right by two bits: 9 (binary 1001) gives 2, 20 gives 5, and
    // 3 gives 0.
    EXPECT_EQ(GetKeysCount(0), 0);
    EXPECT_EQ(GetKeysCount(3), 0);
    EXPECT_EQ(GetKeysCount(9), 2);
    EXPECT_EQ(GetKeysCount(20), 5);
    EXPECT_EQ(GetKeysCount(-1), 0x3FFFFFFF); // shifted as an unsigned 32-bit value
}

TEST(FNVocabulary, KeyUpdateResultNamesTheCountAndTheFailureBits)
{
    const QString supportAdvice = "Обновление ключей проверки не выполнено. Обратитесь в службу технической поддержки";
    // Status 11 (binary 1011) has its low bits set, so the support advice is added; 20 (binary
    // 10100) has them clear and gets none.
    EXPECT_EQ(GetUpdateKeysResult(0, 11), "ОБНОВЛЕНО КЛЮЧЕЙ: 2, ОШИБОК НЕТ\r\n" + supportAdvice);
    EXPECT_EQ(GetUpdateKeysResult(0, 20), "ОБНОВЛЕНО КЛЮЧЕЙ: 5, ОШИБОК НЕТ");
    // Results 254 and 255 have their own texts; other nonzero results fall back to the error
    // description for that code.
    EXPECT_EQ(GetUpdateKeysResult(254, 0), "Обновление не требуется");
    EXPECT_EQ(GetUpdateKeysResult(255, 1), "НЕТ СВЯЗИ\r\nОбновление ключей проверки не выполнено.");
    EXPECT_EQ(GetUpdateKeysResult(3, 0), GetFNErrorDescription(3));
}

TEST(FNVocabulary, PaymentItemSignsAreNumberedByTheirCodesWithoutTwentyEightAndTwentyNine)
{
    QList<int> expected;
    // The expected codes are 1 to 33 without 28 and 29, 31 in all, in rising order.
    for (int code = 1; code <= 33; ++code)
        if (code != 28 && code != 29)
            expected << code;
    QList<int> codes;
    for (const TComboItem& item : PaymentItemSigns()) {
        codes << item.code;
        // Every text begins with its own code and ". ", so the list order and the shown numbers
        // cannot drift apart.
        EXPECT_TRUE(item.text.startsWith(QString::number(item.code) + QStringLiteral(". "))) << item.text.toStdString();
        if (item.code == 18) {
            EXPECT_EQ(item.text, QStringLiteral("18. Туристический налог"));
        }
    }
    EXPECT_EQ(codes, expected);
}
