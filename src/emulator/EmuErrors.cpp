/*
 * Maps the emulated register's result codes to their Russian descriptions. A fixed table is built
 * once, on first use, and any code not in it gets a generic driver or device text that carries the
 * number.
 */
#include "EmuErrors.h"

#include <QHash>

namespace {

// A function-local static, built on the first call and shared by every later call. The language's
// rules make that first construction thread-safe, and after it callers only read the table.
const QHash<int, QString>& Descriptions()
{
    static const QHash<int, QString> texts = {
        {0, QStringLiteral("Ошибок нет")},
        {-1, QStringLiteral("Нет связи")},
        {-2, QStringLiteral("Порт занят")},
        {-3, QStringLiteral("Недопустимое значение параметра")},
        {-41, QStringLiteral("Больше нет документов")},
        {1, QStringLiteral("Неизвестная команда, неверный формат посылки или неизвестные параметры")},
        {2, QStringLiteral("Неверное состояние ФН")},
        {3, QStringLiteral("Ошибка ФН")},
        {4, QStringLiteral("Ошибка КС")},
        {5, QStringLiteral("Закончен срок эксплуатации ФН")},
        {6, QStringLiteral("Архив ФН переполнен")},
        {7, QStringLiteral("Неверные дата и/или время")},
        {8, QStringLiteral("Нет запрошенных данных")},
        {9, QStringLiteral("Некорректное значение параметров команды")},
        {16, QStringLiteral("Превышение размеров TLV данных")},
        {17, QStringLiteral("Нет транспортного соединения")},
        {18, QStringLiteral("Исчерпан ресурс КС")},
        {20, QStringLiteral("Исчерпан ресурс хранения")},
        {21, QStringLiteral("Исчерпан ресурс ожидания передачи сообщения")},
        {22, QStringLiteral("Продолжительность смены более 24 часов")},
        {23, QStringLiteral("Неверная разница во времени между двумя операциями")},
        {50, QStringLiteral("Повторите закрытие чека")},
        {51, QStringLiteral("Некорректные параметры в команде")},
        {55, QStringLiteral("Команда не поддерживается в данной реализации")},
        {75, QStringLiteral("Переполнение буфера чека, повторите команду")},
        {80, QStringLiteral("Идет печать предыдущей команды")},
        {93, QStringLiteral("Таблица или поле не определены")},
        {96, QStringLiteral("Переполнение при умножении")},
        {100, QStringLiteral("Неверный пароль")},
        {101, QStringLiteral("Нет бумаги")},
        {102, QStringLiteral("Смена открыта, операция невозможна")},
        {103, QStringLiteral("Смена не открыта, операция невозможна")},
        {104, QStringLiteral("Неверное состояние чека")},
        {105, QStringLiteral("Значение вне допустимого диапазона")},
        {106, QStringLiteral("Нет такого элемента")},
        {107, QStringLiteral("Отрезчик отсутствует")},
        {108, QStringLiteral("Поле только для чтения")},
        {109, QStringLiteral("Некорректное значение")},
        {110, QStringLiteral("Неверная дата")},
        {111, QStringLiteral("Команда не поддерживается в данном режиме")},
        {112, QStringLiteral("Команда не поддерживается эмулятором ККТ")},
        {113, QStringLiteral("Не удалось сохранить память ККТ")},
        {160, QStringLiteral("Работа с маркированными товарами запрещена")},
        {161, QStringLiteral("Неверная последовательность команд работы с кодом маркировки")},
    };
    return texts;
}

} // namespace

// Never returns an empty text. A listed code gives its table text, and an unlisted one gets a
// generic text chosen by its sign. For example, code -7 gives the driver error text ending in
// (-7), and code 42 gives the device error text ending in (42).
QString EmuErrorDescription(int code)
{
    const auto& texts = Descriptions();
    const auto it = texts.constFind(code);
    if (it != texts.constEnd())
        return *it;
    // Negative codes belong to the driver side, so an unknown negative one is called a driver
    // error. Zero and above fall through to the device text.
    if (code < 0)
        return QStringLiteral("Ошибка драйвера (%1)").arg(code);
    return QStringLiteral("Ошибка устройства (%1)").arg(code);
}
