/*
 * Builds the marking-code page: a barcode memo with an ASCII or HEX choice, the planned item
 * status with its measure, quantity and fraction fields, and buttons that each run one driver
 * command inside a page bracket and write a readable report to memResult. The maps in the
 * anonymous namespace turn the numbers the driver returns into Russian text, with Unknown as the
 * fallback. PassBarcode and AdditionalTLV put the input on the driver before a send or a check,
 * and AddCheckReport reads the local and server results back afterwards. ReadNotification fills
 * the number and CRC fields that ConfirmNotification later sends, so reading comes before
 * confirming.
 */
#include "fmuFNKTN2.h"

#include "BarcodeMemo.h"
#include "FNNotificationArchive.h"
#include "FNNotificationRead.h"
#include "common/errors/Errors.h"
#include "common/numbers/Hex.h"
#include "common/numbers/IntText.h"
#include "common/text/Texts.h"
#include "common/text/ValueTexts.h"
#include "common/text/gs1_parser.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"
#include "driver/FendrixMembers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <map>

namespace {

// Fallback text for any code missing from a lookup map.
const QString Unknown = QStringLiteral("неизвестное значение");

QString N(int value) { return QString::number(value); }

// Looks the value up in texts; a missing key gives other, which defaults to Unknown, and callers
// pass {} to get an empty string instead.
QString TextOf(const std::map<int, const char*>& texts, int value, const QString& other = Unknown)
{
    const auto it = texts.find(value);
    return it == texts.end() ? other : QString::fromUtf8(it->second);
}

// One decoded line: two spaces of indent and the text in double quotes.
QString BitLine(const QString& text) { return QStringLiteral("  \"") + text + QLatin1Char('"'); }

// Lines of a bit value, each line the set or the clear text of its bit.
QString BitLines(int value, const std::vector<std::pair<const char*, const char*>>& bits)
{
    QStringList lines;
    // Bit i of value picks bits[i].first when set and bits[i].second when clear, and only as many
    // bits as there are pairs are read. Example: value 5 with five pairs gives first, second,
    // first, second, second.
    for (size_t bit = 0; bit < bits.size(); ++bit)
        lines << BitLine(QString::fromUtf8((value >> bit) & 1 ? bits[bit].first : bits[bit].second));
    return lines.join(QLatin1Char('\n'));
}

// Bit 0 always gives one line; bit 1 adds a second line when it is set, or a negative-result line
// when only bit 0 is set. Examples: 1 gives checked plus negative, 0 gives only the
// cannot-be-checked line, 2 gives cannot-be-checked plus positive.
QString LocalResultLines(int value)
{
    QStringList lines;
    lines << BitLine(value & 1 ? "код маркировки проверен фискальным накопителем с использованием ключа проверки КП"
                               : "код маркировки не может быть проверен фискальным накопителем с использованием ключа "
                                 "проверки КП");
    if (value & 2)
        lines << BitLine("результат проверки КП КМ фискальным накопителем с использованием ключа проверки КП "
                         "положительный");
    else if (value & 1)
        lines << BitLine("результат проверки КП КМ фискальным накопителем с использованием ключа проверки КП "
                         "отрицательный");
    return lines.join(QLatin1Char('\n'));
}

// Decodes bits 0 to 4 with BitLines; a value of 0 yields the five clear-state lines, and bits
// above 4 are not shown.
QString ServerStatusLines(int value)
{
    return BitLines(value,
        {{"код маркировки проверен", "код маркировки не был проверен ФН и (или) ОИСМ"},
            {"результат проверки КП КМ положительный",
                "результат проверки КП КМ отрицательный или код маркировки не был проверен"},
            {"проверка статуса ОИСМ выполнена", "сведения о статусе товара от ОИСМ не получены"},
            {"от ОИСМ получены сведения, что планируемый статус товара корректен",
                "от ОИСМ получены сведения, что планируемый статус товара некорректен или сведения о "
                "статусе товара от ОИСМ не получены"},
            {"результат проверки КП КМ сформирован ККТ, работающей в автономном режиме",
                "результат проверки КП КМ и статуса товара сформирован ККТ, работающей в режиме передачи "
                "данных"}});
}

// The maps from here on are keyed by the raw numbers the driver reports, and TextOf supplies the
// fallback for any key not listed.
const std::map<int, const char*> LocalErrorTexts = {
    {0, "КМ проверен в ФН"},
    {1, "КМ данного типа не подлежит проверке в ФН"},
    {2, "ФН не содержит ключ проверки кода проверки этого КМ"},
    {3, "Проверка невозможна, так как отсутствуют теги 91 и / или 92 или их формат неверный"},
    {4, "Внутренняя ошибка в ФН при проверке этого КМ"},
};

const std::map<int, const char*> MarkingType2Texts = {
    {0, "Тип КМ не идентифицирован"},
    {1, "Короткий КМ"},
    {2, "КМ со значением кода проверки длиной 88 символов, подлежащим проверке в ФН"},
    {3, "КМ со значением кода проверки длиной 44 символа, не подлежащим проверке в ФН"},
    {4, "КМ со значением кода проверки длиной 44 символа, подлежащим проверке в ФН"},
    {5, "КМ со значением кода проверки длиной 4 символа, не подлежащим проверке в ФН"},
    {255, "КМ не подлежит проверке"},
};

const std::map<int, const char*> ServerErrorTexts = {
    {0, "Ошибок нет"},
    {255, "Сервер не ответил в течение таймаута или онлайн-проверка не выполнялась"},
};

const std::map<int, const char*> ServerErrorReasons = {
    {1, "Неверный фискальный признак"},
    {2, "Неверный формат ответа"},
    {3, "Неверный номер запроса в ответе"},
    {4, "Неверный номер ФН"},
    {5, "Неверный CRC блока данных"},
    {7, "Неверная длина ответа"},
};

const std::map<int, const char*> MessageStateTexts
    = {{0, "нет активного обмена"}, {1, "начато чтение уведомления"}, {2, "ожидание квитанции на уведомление"}};

const std::map<int, const char*> CheckStatusTexts = {
    {0, "работа с КМ временно заблокирована"},
    {1, "нет КМ на проверке"},
    {2, "передан КМ в команде B1h"},
    {3, "сформирован запрос о статусе КМ в команде B5h"},
    {4, "получен ответ на запрос о статусе КМ в команде B6h"},
};

const std::map<int, const char*> NotificationStatusTexts
    = {{0, "уведомление о реализации не формируется"}, {1, "начато формирование уведомления о реализации"}};

const std::map<int, const char*> StorageSizeTexts
    = {{0, "менее чем 50%"}, {1, "от 50 до 80%"}, {2, "от 80 до 90%"}, {3, "более чем 90%"}};

const std::map<int, const char*> MarkingTypeTexts = {
    {0, "Нераспознанный код"},
    {17672, "Код EAN-8, UPC-E"},
    {17677, "Код EAN-13, UPC-A"},
    {18702, "Код ITF-14"},
    {20232, "ОСУ EAN-8"},
    {20237, "ОСУ EAN-13"},
    {20238, "ОСУ GTIN ITF14"},
    {21062, "Код мехового изделия"},
    {50452, "Код EGAIS 2.0 PDF14"},
    {50462, "Код EGAIS 3.0 Data Matrix"},
};

const std::map<int, const char*> MarkingTypeExTexts
    = {{0, "КМ-88"}, {1, "Симметричный"}, {2, "Табачный"}, {3, "КМ-44"}, {255, "GS-1 без маркировки"}};

// Only this type is described through MarkingTypeEx in MarkingTypeToStr.
constexpr int TypeDataMatrix = 17485;

// Each item's code is the number before the first dot of its text, so "0. шт. или ед." carries 0
// and "255. Иное" carries 255; ComboCode therefore yields the listed unit number, not the item's
// index.
std::vector<TComboItem> MeasureUnits()
{
    const char* units[] = {"0. шт. или ед.", "10. Грамм", "11. Килограмм", "12. Тонна", "20. Сантиметр", "21. Дециметр",
        "22. Метр", "30. Квадратный сантиметр", "31. Квадратный дециметр", "32. Квадратный метр", "40. Миллилитр",
        "41. Литр", "42. Кубический метр", "50. Киловатт час", "51. Гигакалория", "70. Сутки", "71. Час", "72. Минута",
        "73. Секунда", "80. Килобайт", "81. Мегабайт", "82. Гигабайт", "83. Терабайт", "255. Иное"};
    std::vector<TComboItem> items;
    for (const char* unit : units) {
        const QString text = QString::fromUtf8(unit);
        items.push_back({text, text.section(QLatin1Char('.'), 0, 0).toInt()});
    }
    return items;
}

// The hexadecimal TLV of the tag described by the driver's tag properties.
QString TagTLV(TDriver& driver, int number, int type)
{
    driver.setTagNumber(number);
    driver.setTagType(type);
    Check(driver.GetTagAsTLV());
    return driver.TLVDataHex();
}

double FloatOf(const QString& text)
{
    bool ok = false;
    // Parses in the current locale after trimming, so the decimal separator follows the system
    // settings; text that does not parse is passed to RaiseError, quoted, instead of being taken
    // as 0.
    const double value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        RaiseError(QStringLiteral("\"%1\" не является числом с плавающей точкой").arg(text));
    return value;
}

} // namespace

TfmFNKTN2::TfmFNKTN2(QWidget* parent)
    : TPage(parent), memBarcode(new TBarcodeMemo(this)),
      rbASCII(NewRadio(this, "rbASCII", QStringLiteral("Интерпретировать как ASCII"), true)),
      rbHEX(NewRadio(this, "rbHEX", QStringLiteral("Интерпретировать как HEX"))),
      cbItemStatus(NewCombo(this, "cbItemStatus",
          QStringList {"1. Штучный товар, реализован", "2. Мерный товар, в стадии реализации",
              "3. Штучный товар, возвращен", "4. Часть товара, возвращена", "5. Штучный товар, в стадии реализации",
              "6. Мерный товар, реализован"})),
      cbMeasureUnit(NewCombo(this, "cbMeasureUnit", MeasureUnits())),
      edtQuantity(NewEdit(this, "edtQuantity", QStringLiteral("1"), 25)),
      chkDivisionalQuantity(NewCheckBox(this, "chkDivisionalQuantity", QStringLiteral("Дробное кол-во (ФФД 1.2):"))),
      edtNumerator(NewEdit(this, "edtNumerator", QStringLiteral("1"), 25)),
      edtDenominator(NewEdit(this, "edtDenominator", QStringLiteral("1"), 25)),
      chkOSUSign(NewCheckBox(this, "chkOSUSign", QStringLiteral("Признак ОСУ"))),
      chkSeparateKT(NewCheckBox(this, "chkSeparateKT", QStringLiteral("Выделять КТ из КМ"))),
      edtNotificationNumber(NewEdit(this, "edtNotificationNumber", QStringLiteral("1"), 25)),
      edtCheckSum(NewEdit(this, "edtCheckSum", QStringLiteral("1"), 25)), memResult(NewMemo(this, "memResult", true))
{
    setWindowTitle(QStringLiteral("КТ 2"));
    memBarcode->setObjectName(QStringLiteral("memBarcode"));
    // A sample GS1 code preloaded in the memo, with <0x1D> marking the group separator as the
    // group title explains.
    memBarcode->setPlainText(QStringLiteral("010460406000590021N4N57RSCBUZTQ<0x1D>2403004002910161218\n"
                                            "<0x1D>1724010191ffd0<0x1D>92tIAF/YVoU4roUS9=="));
    using namespace Layouting;
    Column {
        Group(QStringLiteral("Данные штрихкода. Символ 0x1D следует записать как <0x1D>. При вставке в поле ввода "
                             "заменяется автоматически"),
            Column {
                memBarcode,
                Row {rbASCII, rbHEX, st},
            }),
        Row {
            Form {
                {"Планируемый статус:", cbItemStatus},
                {"Мера количества:", cbMeasureUnit},
                {"Количество:", edtQuantity},
                {chkDivisionalQuantity},
                {"Числитель:", edtNumerator},
                {"Знаменатель:", edtDenominator},
                {chkOSUSign},
                {chkSeparateKT},
            },
            Column {
                Button("btnFNSendItemBarcode", "Передать и распознать КТ", [this] { SendItemBarcode(); }),
                Button("btnFNCheckItemBarcode", "Проверить код маркировки", [this] { CheckItemBarcode(); }),
                Button("btnFNAcceptMarkingCode", "Принять КМ", [this] { SettleCode(true); }),
                Button("btnFNDeclineMarkingCode", "Отвергнуть КМ", [this] { SettleCode(false); }),
                Button("btnFNGetMarkingCodeWorkStatus", "Запрос статуса по работе с КМ", [this] { GetWorkStatus(); }),
                Button("btnFNMarkingClearBuffer", "Очистить рез-ты проверок КМ", [this] { ClearBuffer(); }),
                st,
            },
            Column {
                Button(
                    "btnFNGetKMServerExchangeStatus", "Получить сост. передачи увед.", [this] { GetExchangeStatus(); }),
                Button(
                    "btnFNBeginReadNotifications", "Начать чтение уведомлений", [this] { BeginReadNotifications(); }),
                Button("btnFNReadNotificationBlock", "Прочитать блок уведомления", [this] { ReadNotificationBlock(); }),
                Button("btnReadNotification", "Прочитать уведомление", [this] { ReadNotification(); }),
                Row {"№", edtNotificationNumber, "CRC", edtCheckSum},
                Button("btnFNConfirmNotificationRead", "Подтвердить выгрузку", [this] { ConfirmNotification(); }),
                QStringLiteral("Выгрузка уведомлений в файл: страница \"Архив ФН\""),
                st,
            },
        },
        memResult,
    }
        .attachTo(this);
    Bind(cbItemStatus, &QComboBox::activated, this, [this] { UpdateControls(); });
    // Both the status and the fraction box change which quantity fields are enabled.
    Bind(chkDivisionalQuantity, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    Bind(chkOSUSign, &QCheckBox::clicked, this, [this] { OSUSignClick(); });
    // Run once so the enabled states match the default status before the page is first shown.
    UpdateControls();
}

void TfmFNKTN2::showEvent(QShowEvent* event)
{
    TPage::showEvent(event);
    UpdateControls();
}

QString TfmFNKTN2::MarkingTypeToStr(int type, int typeEx)
{
    // DataMatrix codes are described by their extended type, and an unknown extended type leaves
    // nothing after the colon; any other type missing from the map gives the unknown-type text.
    if (type == TypeDataMatrix)
        return GetRes("Код GS1 Data Matrix") + QStringLiteral(": ") + TextOf(MarkingTypeExTexts, typeEx, {});
    const auto it = MarkingTypeTexts.find(type);
    return it == MarkingTypeTexts.end() ? GetRes("Неизвестный тип") : GetRes(it->second);
}

void TfmFNKTN2::UpdateControls()
{
    // The index is the status minus one, since CheckItemBarcode sends currentIndex() + 1; so n 1
    // and 3 are the measured statuses 2 and 4, n 4 is status 5 and n 5 is status 6.
    const int n = cbItemStatus->currentIndex();
    const bool measured = n == 1 || n == 3;
    // Status 5 forces the fraction on and disables its box, so the fraction cannot be turned off
    // while that status is chosen.
    if (n == 4)
        chkDivisionalQuantity->setChecked(true);
    chkDivisionalQuantity->setEnabled(n != 4);
    const bool divisional = chkDivisionalQuantity->isChecked();
    cbMeasureUnit->setEnabled(measured);
    edtQuantity->setEnabled(measured && !divisional);
    // Numerator and denominator open only with the fraction box ticked and a status of 2, 4, 5 or
    // 6; the plain quantity opens only for status 2 or 4 without a fraction. Example: status 4
    // with the box ticked enables the unit, numerator and denominator but not the quantity.
    const bool fraction = (measured || n == 4 || n == 5) && divisional;
    edtNumerator->setEnabled(fraction);
    edtDenominator->setEnabled(fraction);
    // Also refreshes the separation box, so it follows the OSU box after every status change.
    OSUSignClick();
}

void TfmFNKTN2::OSUSignClick()
{
    // Separating the goods code needs the OSU flag; clearing the OSU box also clears separation,
    // so a disabled box never stays ticked.
    chkSeparateKT->setEnabled(chkOSUSign->isChecked());
    if (!chkOSUSign->isChecked())
        chkSeparateKT->setChecked(false);
}

void TfmFNKTN2::PassBarcode(TDriver& driver)
{
    if (rbHEX->isChecked())
        driver.setBarcodeHex(BarcodeText(memBarcode->toPlainText(), false));
    else
        driver.setBarCode(BarcodeText(memBarcode->toPlainText(), true));
}

void TfmFNKTN2::ShowLines(const QStringList& lines) { memResult->setPlainText(lines.join(QLatin1Char('\n'))); }

// Reads the results the driver holds after a send or a check. A local result of -1 adds no lines
// at all; a server code of -1 stops after the three local lines. The server status and its TLV are
// shown only for code 0, the reason only for code 32, and any other code gives just its own line.
void TfmFNKTN2::AddCheckReport(TDriver& driver, QStringList& lines, bool afterSend)
{
    const int localResult = driver.CheckItemLocalResult();
    if (localResult == -1)
        return;
    lines << QStringLiteral("Статус локальной проверки    : ") + N(localResult) + QLatin1Char('\n')
            + LocalResultLines(localResult);
    const int localError = driver.CheckItemLocalError();
    lines << QStringLiteral("Результат локальной проверки : ") + N(localError) + QStringLiteral(", ")
            + TextOf(LocalErrorTexts, localError);
    const int type2 = driver.MarkingType2();
    lines << QStringLiteral("Распознанный тип КМ          : ") + N(type2) + QStringLiteral(", ")
            + TextOf(MarkingType2Texts, type2);
    const int serverError = driver.KMServerErrorCode();
    if (serverError == -1)
        return;
    // With {} as the fallback, server codes other than 0 and 255 show only the number.
    lines << QStringLiteral("Код ответа ФН на команду онлайн-проверки: ") + N(serverError) + QStringLiteral(", ")
            + TextOf(ServerErrorTexts, serverError, {});
    const int status = driver.KMServerCheckingStatus();
    if (serverError == 0) {
        lines << QStringLiteral("Результат проверки КМ        : ") + N(status) + QLatin1Char('\n')
                + ServerStatusLines(status);
        lines << QStringLiteral("Реквизиты ответа сервера     : ") + driver.TLVDataHex();
    } else if (serverError == 32) {
        // afterSend changes only the padding of this label, to line up with the other lines of
        // each report.
        lines << (afterSend ? QStringLiteral("Причина ошибки               : ")
                            : QStringLiteral("Причина ошибки             : "))
                + N(status) + QStringLiteral(", ") + TextOf(ServerErrorReasons, status);
    }
}

void TfmFNKTN2::SendItemBarcode()
{
    const TPageBracket bracket(*this);
    // The memo is cleared first, so a failing command leaves it empty instead of showing an older
    // report.
    memResult->clear();
    TDriver& driver = bracket.driver();
    driver.setMCOSUSign(chkOSUSign->isChecked());
    PassBarcode(driver);
    // With both OSU and separation on, the barcode just put on the driver is read back and
    // replaced by its GTIN; when GetGTIN returns empty text the full code is sent.
    if (chkOSUSign->isChecked() && chkSeparateKT->isChecked()) {
        const QString gtin = GetGTIN(driver.BarCode());
        if (!gtin.isEmpty())
            driver.setBarCode(gtin);
    }
    // A nonzero result ends the call here without a report.
    if (driver.FNSendItemBarcode() != 0)
        return;
    QStringList lines;
    lines << QStringLiteral("Распознанный тип КТ: ") + MarkingTypeToStr(driver.MarkingType(), driver.MarkingTypeEx());
    AddCheckReport(driver, lines, true);
    ShowLines(lines);
}

// Appends, in order, the measure-unit tag, the quantity tag and, with a fraction, a structured tag
// holding numerator and denominator, each as hex TLV in one string. Each TagTLV call uses the
// value set just before it, so setting a value and building its tag must stay paired.
QString TfmFNKTN2::AdditionalTLV(TDriver& driver)
{
    QString tlv;
    driver.setTagValueInt(ComboCode(cbMeasureUnit));
    tlv += TagTLV(driver, 2108, 0);
    const bool divisional = chkDivisionalQuantity->isChecked();
    // With a fraction the quantity is fixed at 1.0 and the field is not read; otherwise FloatOf
    // rejects bad text before FNCheckItemBarcode runs.
    driver.setTagValueFVLND(divisional ? 1.0 : FloatOf(edtQuantity->text()));
    tlv += TagTLV(driver, 1023, 11);
    if (divisional) {
        // The structured tag is opened, its two child tags are added from the field texts, and
        // TagTLV then builds the whole structure.
        driver.setTagNumber(1291);
        driver.setTagType(8);
        driver.FNBeginSTLVTag();
        driver.setTagNumber(1293);
        driver.setTagType(3);
        driver.setTagValueVLN(edtNumerator->text());
        driver.FNAddTag();
        driver.setTagNumber(1294);
        driver.setTagType(3);
        driver.setTagValueVLN(edtDenominator->text());
        driver.FNAddTag();
        tlv += TagTLV(driver, 1291, 8);
    }
    return tlv;
}

void TfmFNKTN2::CheckItemBarcode()
{
    const TPageBracket bracket(*this);
    memResult->clear();
    TDriver& driver = bracket.driver();
    driver.setItemStatus(cbItemStatus->currentIndex() + 1);
    // Cleared first so TLV from an earlier check is not sent for statuses other than 2 and 4.
    driver.setTLVDataHex(QString());
    const int status = driver.ItemStatus();
    // Only statuses 2 and 4 carry the extra tags.
    if (status == 2 || status == 4) {
        // The TLV is built before it is stored, because AdditionalTLV itself sets tag properties
        // on the same driver.
        const QString tlv = AdditionalTLV(driver);
        driver.setTLVDataHex(tlv);
    }
    driver.setMCCheckWithOSU(chkOSUSign->isChecked());
    PassBarcode(driver);
    Check(driver.FNCheckItemBarcode());
    QStringList lines;
    AddCheckReport(driver, lines, false);
    ShowLines(lines);
}

void TfmFNKTN2::SettleCode(bool accept)
{
    const TPageBracket bracket(*this);
    memResult->clear();
    TDriver& driver = bracket.driver();
    // Accept or decline, then the stored server status is read back and decoded with the same five
    // bits as a check result.
    Check(accept ? driver.FNAcceptMakringCode() : driver.FNDeclineMarkingCode());
    const int status = driver.KMServerCheckingStatus();
    ShowLines({QStringLiteral("Сохраненный результат проверки КМ: ") + N(status) + QLatin1Char('\n')
        + ServerStatusLines(status)});
}

void TfmFNKTN2::GetWorkStatus()
{
    const TPageBracket bracket(*this);
    memResult->clear();
    TDriver& driver = bracket.driver();
    Check(driver.FNGetMarkingCodeWorkStatus());
    // Check and notification states and storage fill go through lookup maps; command flags and
    // counts are shown as plain numbers.
    const int checkStatus = driver.MCCheckStatus();
    const int notificationStatus = driver.MCNotificationStatus();
    const int storage = driver.MCStorageSize();
    ShowLines({
        QStringLiteral("Состояние проверки КМ               : ") + N(checkStatus) + QStringLiteral(", ")
            + TextOf(CheckStatusTexts, checkStatus),
        QStringLiteral("Сост. по форм. уведомления          : ") + N(notificationStatus) + QStringLiteral(", ")
            + TextOf(NotificationStatusTexts, notificationStatus),
        QStringLiteral("Флаги разрешения команд работы с КМ : ") + N(driver.MCCommandFlags()),
        QStringLiteral("Кол-во сохр. результатов проверки КМ: ") + N(driver.MCCheckResultSavedCount()),
        QStringLiteral("Кол-во КМ, вкл. в уведомление о реализации: ") + N(driver.MCRealizationCount()),
        QStringLiteral("Заполнение области хранения уведомлений   : ") + N(storage) + QStringLiteral(", ")
            + TextOf(StorageSizeTexts, storage),
        QStringLiteral("Количество уведомлений в очереди: ") + N(driver.MessageCount()),
    });
}

void TfmFNKTN2::ClearBuffer()
{
    const TPageBracket bracket(*this);
    memResult->clear();
    // No report follows; on success the memo stays empty.
    Check(bracket.driver().FNMarkingClearBuffer());
}

void TfmFNKTN2::GetExchangeStatus()
{
    const TPageBracket bracket(*this);
    memResult->clear();
    TDriver& driver = bracket.driver();
    Check(driver.FNGetKMServerExchangeStatus());
    const int state = driver.MessageState();
    // Date and time come as separate values and are joined from the date part of one and the time
    // part of the other; when the result equals the driver's zero date-time, all notifications are
    // acknowledged and that text replaces the date.
    const QDateTime date = driver.Date();
    const QDateTime time = driver.Time();
    const QDateTime when(date.date(), time.time());
    const bool zero = when == FendrixZeroDateTime();
    ShowLines({
        QStringLiteral("Состояние передачи уведомлений   : ") + N(state) + QStringLiteral(", ")
            + TextOf(MessageStateTexts, state),
        QStringLiteral("Количество уведомлений в очереди : ") + N(driver.MessageCount()),
        QStringLiteral("Номер текущего уведомления       : ") + N(driver.MessageNumber()),
        QStringLiteral("Дата и время текущего уведомления: ")
            + (zero ? QStringLiteral("на все уведомления получена квитанция") : DateOrTimeStr(when)),
        QStringLiteral("Заполн. обл. хранения уведомлений  : ") + N(driver.FreeMemorySize()) + QLatin1Char('%'),
    });
}

void TfmFNKTN2::BeginReadNotifications()
{
    const TPageBracket bracket(*this);
    memResult->clear();
    TDriver& driver = bracket.driver();
    Check(driver.FNBeginReadNotifications());
    ShowLines({
        QStringLiteral("Количество уведомлений    : ") + N(driver.NotificationCount()),
        QStringLiteral("Номер первого уведомления : ") + N(driver.NotificationNumber()),
        QStringLiteral("Размер первого уведомления: ") + N(driver.NotificationSize()),
    });
}

void TfmFNKTN2::ReadNotificationBlock()
{
    const TPageBracket bracket(*this);
    memResult->clear();
    TDriver& driver = bracket.driver();
    // The block is shown as hex, with its offset and the notification's size telling where it
    // sits.
    Check(driver.FNReadNotificationBlock());
    ShowLines({
        QStringLiteral("Номер текущего уведомления   : ") + N(driver.NotificationNumber()),
        QStringLiteral("Смещение текущего уведомления: ") + N(driver.DataOffset()),
        QStringLiteral("Размер текущего уведомления  : ") + N(driver.NotificationSize()),
        QStringLiteral("Блок данных                  : "),
        StrToHex(driver.DataBlock()),
    });
}

void TfmFNKTN2::ReadNotification()
{
    const TPageBracket bracket(*this);
    memResult->clear();
    // ::ReadNotification is the free function that reads a whole notification, not this method; an
    // empty result ends the call with the memo empty.
    const auto notification = ::ReadNotification(bracket.driver());
    if (!notification)
        return;
    // The CRC is computed here from the number and data through TNotification, not read from the
    // register.
    const quint16 crc = TNotification(notification->number, notification->data).GetCRC();
    ShowLines({
        QStringLiteral("Уведомление: ") + N(notification->number),
        QStringLiteral("CRC: ") + N(crc),
        QStringLiteral("Данные:"),
        StrToHex(notification->data),
    });
    // Number and CRC go into the confirm fields so ConfirmNotification can acknowledge this
    // notification next.
    edtNotificationNumber->setText(N(notification->number));
    edtCheckSum->setText(N(crc));
}

void TfmFNKTN2::ConfirmNotification()
{
    const TPageBracket bracket(*this);
    memResult->clear();
    TDriver& driver = bracket.driver();
    // Sends whatever the fields hold, whether filled by ReadNotification or typed by hand.
    driver.setNotificationNumber(StrToInt(edtNotificationNumber->text()));
    driver.setCheckSum(StrToInt(edtCheckSum->text()));
    Check(driver.FNConfirmNotificationRead());
}
