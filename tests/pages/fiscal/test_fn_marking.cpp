// The marking code pages on the emulated register: what the driver receives, the reports and
// the enabling rules.
#include "FiscalPageFixture.h"
#include "common/numbers/Hex.h"
#include "common/text/ValueTexts.h"
#include "emulator/families/emuMarking.h"
#include "emulator/families/emuNotifications.h"
#include "emulator/families/emuOFD.h"
#include "pages/fiscal/fmuFNKTN.h"
#include "pages/fiscal/fmuFNKTN2.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>

namespace {

// The group separator that splits the fields of a marking code; the memos show it as the six
// characters "<0x1D>" and the page turns that text back into this character before it calls the
// driver.
const QString GS(QChar(0x1D));

// Both marking pages are shown before each test, because several checks depend on which controls
// are enabled, and each test starts with an empty journal.
class TMarkingPagesTest : public TFiscalPagesTest {
protected:
    TMarkingPagesTest()
    {
        kt.show();
        kt2.show();
        clearJournal();
    }
    // Returned by reference, so a test can set the emulator's outcome before a click and then read
    // what the device received after it.
    static TEmuMarkingState& marking() { return device().state<TEmuMarkingState>(); }
    // The text may hold "<0x1D>" markers and line breaks; the page converts both before sending,
    // as Code and CodeBytes below show.
    void setCode(const QString& code) { control<QPlainTextEdit>(kt2, "memBarcode")->setPlainText(code); }
    // QString::split keeps empty parts, so an empty memo gives a list with one empty string rather
    // than an empty list.
    QStringList result() { return control<QPlainTextEdit>(kt2, "memResult")->toPlainText().split('\n'); }

    TfmFNKTN kt;
    TfmFNKTN2 kt2;
};

// Code is what a user types into the memo; CodeBytes is the same code with each marker replaced by
// the real separator, which is what the driver must receive.
const QString Code = "0104606203084623215!&cFp<0x1D>91EE06<0x1D>92aBcD";
const QString CodeBytes = "0104606203084623215!&cFp" + GS + "91EE06" + GS + "92aBcD";

} // namespace

TEST_F(TMarkingPagesTest, GoodsCodeOfEachMarkingType)
{
    // The GTIN field stays disabled until the marking type at index 4 is chosen.
    EXPECT_FALSE(control<QLineEdit>(kt, "edtGTIN")->isEnabled());
    choose(kt, "cbMarkingType", 4);
    EXPECT_TRUE(control<QLineEdit>(kt, "edtGTIN")->isEnabled());
    EXPECT_EQ(control<QLabel>(kt, "lblDataInfo")->text(), "Серийный номер (и GTIN)");
    setText(kt, "edtGTIN", "04606203084623");
    // In HEX mode blanks and line breaks between the pairs are ignored here, so "41 42\n43"
    // arrives as SerialNumber=ABC together with the GTIN.
    control<QPlainTextEdit>(kt, "memBarcode")->setPlainText("41 42\n43");
    control<QRadioButton>(kt, "rbHEX")->setChecked(true);
    click(kt, "btnFNSendItemCodeData");
    EXPECT_EQ(journal(), "MarkingType=17485; SerialNumber=ABC; GTIN=04606203084623; FNSendItemCodeData→0");
    EXPECT_EQ(marking().lastItemCode, "ABC");

    clearJournal();
    // At index 2 the GTIN is no longer sent. In hex mode the memo goes out as BarcodeHex, with the
    // line break dropped and the blank kept: "41 42\n43" becomes "41 4243".
    choose(kt, "cbMarkingType", 2);
    EXPECT_FALSE(control<QLineEdit>(kt, "edtGTIN")->isEnabled());
    EXPECT_EQ(control<QLabel>(kt, "lblDataInfo")->text(), "Код товара в кодировке EAN-13 в формате ASCII. 13 цифр");
    click(kt, "btnFNSendItemCodeData");
    EXPECT_EQ(journal(), "MarkingType=17677; BarcodeHex=41 4243; FNSendItemCodeData→0");
    clearJournal();
    control<QRadioButton>(kt, "rbASCII")->setChecked(true);
    // In ASCII mode the lines are joined: "46000" and "00000007" give the 13 digits 4600000000007.
    control<QPlainTextEdit>(kt, "memBarcode")->setPlainText("46000\n00000007");
    click(kt, "btnFNSendItemCodeData");
    EXPECT_EQ(journal(), "MarkingType=17677; BarCode=4600000000007; FNSendItemCodeData→0");
    EXPECT_EQ(marking().lastItemCode, "4600000000007");
}

TEST_F(TMarkingPagesTest, SendAndRecogniseReportsTheCheck)
{
    setCode(Code);
    click(kt2, "btnFNSendItemBarcode");
    // The OSU sign starts unticked, so MCOSUSign=False; the code arrives with real separators, not
    // markers.
    EXPECT_EQ(journal(), "MCOSUSign=False; BarCode=" + CodeBytes + "; FNSendItemBarcode→0");
    // The full report for a code that passes: a local status of 3, a local result of 0, an online
    // answer of 0 and a check result of 15. Each status or result value is followed by its quoted
    // explanation lines.
    EXPECT_EQ(result(),
        QStringList({
            "Распознанный тип КТ: Код GS1 Data Matrix: КМ-88",
            "Статус локальной проверки    : 3",
            "  \"код маркировки проверен фискальным накопителем с использованием ключа проверки КП\"",
            "  \"результат проверки КП КМ фискальным накопителем с использованием ключа проверки КП "
            "положительный\"",
            "Результат локальной проверки : 0, КМ проверен в ФН",
            "Распознанный тип КМ          : 2, КМ со значением кода проверки длиной 88 символов, "
            "подлежащим проверке в ФН",
            "Код ответа ФН на команду онлайн-проверки: 0, Ошибок нет",
            "Результат проверки КМ        : 15",
            "  \"код маркировки проверен\"",
            "  \"результат проверки КП КМ положительный\"",
            "  \"проверка статуса ОИСМ выполнена\"",
            "  \"от ОИСМ получены сведения, что планируемый статус товара корректен\"",
            "  \"результат проверки КП КМ и статуса товара сформирован ККТ, работающей в режиме "
            "передачи данных\"",
            "Реквизиты ответа сервера     : 2C 08 01 00 0F",
        }));

    // A server error with its reason; no online check; a local check that cannot run.
    marking().outcome.serverError = 32;
    // With server error 32 the first six lines stay as they were; the answer code line has nothing
    // after its comma, and the reason line takes the server status and ends the report.
    marking().outcome.serverStatus = 5;
    click(kt2, "btnFNSendItemBarcode");
    EXPECT_EQ(result().mid(6),
        QStringList({"Код ответа ФН на команду онлайн-проверки: 32, ",
            "Причина ошибки               : 5, Неверный CRC блока данных"}));
    // An error of -1 leaves out the online part, so the report stops after the recognised code
    // type at six lines. With a local status of 1 the second quoted line turns negative.
    marking().outcome.serverError = -1;
    marking().outcome.localResult = 1;
    click(kt2, "btnFNSendItemBarcode");
    ASSERT_EQ(result().size(), 6);
    EXPECT_EQ(result().at(1), "Статус локальной проверки    : 1");
    EXPECT_TRUE(result().at(3).endsWith("отрицательный\""));
    EXPECT_TRUE(result().at(5).startsWith("Распознанный тип КМ"));
    // With no local check only the recognised type line is left.
    marking().outcome.localResult = -1;
    click(kt2, "btnFNSendItemBarcode");
    EXPECT_EQ(result(), QStringList {"Распознанный тип КТ: Код GS1 Data Matrix: КМ-88"});

    // A failed send leaves the memo empty.
    EmuWorld().scripts().next(TFendrixMember::FNSendItemBarcode, 9);
    // The previous click left a line in the memo, so the empty memo shows that a failed send
    // clears it instead of keeping the old text.
    click(kt2, "btnFNSendItemBarcode");
    EXPECT_EQ(control<QPlainTextEdit>(kt2, "memResult")->toPlainText(), QString());
}

TEST_F(TMarkingPagesTest, SeparateGtinWithOSUSign)
{
    // The first click on the OSU sign turns it off, which enables the separate check. Turning the
    // sign back on unticks and disables that check, so it can only be ticked while the sign is
    // off.
    EXPECT_FALSE(control<QCheckBox>(kt2, "chkSeparateKT")->isEnabled());
    control<QCheckBox>(kt2, "chkOSUSign")->click();
    tick(kt2, "chkSeparateKT");
    control<QCheckBox>(kt2, "chkOSUSign")->click();
    EXPECT_FALSE(ticked(kt2, "chkSeparateKT")) << "unticked with the OSU sign";
    EXPECT_FALSE(control<QCheckBox>(kt2, "chkSeparateKT")->isEnabled());
    control<QCheckBox>(kt2, "chkOSUSign")->click();
    EXPECT_TRUE(control<QCheckBox>(kt2, "chkSeparateKT")->isEnabled());
    tick(kt2, "chkSeparateKT");

    // With the separate check ticked, a DataMatrix code is sent as its GTIN alone: the 14 digits
    // after its leading "01", recognised as ITF-14. A plain 13-digit code is sent unchanged and
    // recognised as EAN-13.
    const struct {
        QString code;
        QString sent;
        QString type;
    } cases[] = {
        {Code, "04606203084623", "Код ITF-14"},
        {"4600000000007", "4600000000007", "Код EAN-13, UPC-A"},
    };
    for (const auto& c : cases) {
        setCode(c.code);
        clearJournal();
        click(kt2, "btnFNSendItemBarcode");
        EXPECT_TRUE(journal().endsWith("BarCode=" + c.sent + "; FNSendItemBarcode→0")) << journal().toStdString();
        EXPECT_EQ(result().at(0), "Распознанный тип КТ: " + c.type);
    }
    // An unlisted DataMatrix kind: nothing after ": ".
    EXPECT_EQ(TfmFNKTN2::MarkingTypeToStr(17485, 7), "Код GS1 Data Matrix: ");
    EXPECT_EQ(TfmFNKTN2::MarkingTypeToStr(1, 0), "Неизвестный тип");
}

TEST_F(TMarkingPagesTest, StatusEnablingAndCheckWithoutExtraData)
{
    // Each row gives a status index of the combo box and the expected enabled state of the measure
    // unit, the quantity, the fraction fields and the divisional checkbox.
    struct {
        int status;
        bool unit, quantity, fraction, divisionalEnabled;
    } cases[] = {
        {0, false, false, false, true},
        {1, true, true, false, true},
        {3, true, true, false, true},
        {4, false, false, true, false},
        {5, false, false, false, true},
    };
    for (const auto& c : cases) {
        // Index 4 ticks the divisional box by itself, so it is cleared before each row to keep one
        // row from leaking into the next.
        tick(kt2, "chkDivisionalQuantity", false);
        choose(kt2, "cbItemStatus", c.status);
        EXPECT_EQ(control<QComboBox>(kt2, "cbMeasureUnit")->isEnabled(), c.unit) << c.status;
        EXPECT_EQ(control<QLineEdit>(kt2, "edtQuantity")->isEnabled(), c.quantity) << c.status;
        EXPECT_EQ(control<QLineEdit>(kt2, "edtNumerator")->isEnabled(), c.fraction) << c.status;
        EXPECT_EQ(control<QCheckBox>(kt2, "chkDivisionalQuantity")->isEnabled(), c.divisionalEnabled) << c.status;
    }
    // Status 5 forces the fractional box but sends no extra TLV data.
    choose(kt2, "cbItemStatus", 4);
    EXPECT_TRUE(ticked(kt2, "chkDivisionalQuantity"));
    setCode(Code);
    clearJournal();
    click(kt2, "btnFNCheckItemBarcode");
    EXPECT_EQ(
        journal(), "ItemStatus=5; TLVDataHex=; MCCheckWithOSU=False; BarCode=" + CodeBytes + "; FNCheckItemBarcode→0");
    EXPECT_EQ(result().at(0), "Статус локальной проверки    : 3");

    // Status 2: the measure and quantity tags go first; a bad quantity sends nothing.
    tick(kt2, "chkDivisionalQuantity", false);
    choose(kt2, "cbItemStatus", 1);
    setText(kt2, "edtQuantity", "1x");
    clearJournal();
    dialogs->clear();
    click(kt2, "btnFNCheckItemBarcode");
    EXPECT_EQ(dialogs->messages(), QStringList {"\"1x\" не является числом с плавающей точкой"});
    EXPECT_FALSE(calls().contains("FNCheckItemBarcode"));
    setText(kt2, "edtQuantity", "2");
    clearJournal();
    click(kt2, "btnFNCheckItemBarcode");
    // With a valid quantity, two GetTagAsTLV calls build the extra TLV data before the check
    // itself.
    EXPECT_TRUE(calls().startsWith("GetTagAsTLV→0; GetTagAsTLV→0; FNCheckItemBarcode→0")) << calls().toStdString();

    // A server error after a check has the shorter reason caption.
    marking().outcome.serverError = 32;
    marking().outcome.serverStatus = 9;
    choose(kt2, "cbItemStatus", 0);
    click(kt2, "btnFNCheckItemBarcode");
    EXPECT_EQ(result().last(), "Причина ошибки             : 9, неизвестное значение");
}

TEST_F(TMarkingPagesTest, SettlingStatusAndClearing)
{
    // Accepting before any code has been checked is refused with 161.
    click(kt2, "btnFNAcceptMarkingCode");
    EXPECT_EQ(journal(), "FNAcceptMakringCode→161");
    setCode(Code);
    click(kt2, "btnFNCheckItemBarcode");
    // After one check the status shows one saved result, and the command flags read 14.
    click(kt2, "btnFNGetMarkingCodeWorkStatus");
    EXPECT_EQ(result(),
        QStringList({
            "Состояние проверки КМ               : 2, передан КМ в команде B1h",
            "Сост. по форм. уведомления          : 0, уведомление о реализации не формируется",
            "Флаги разрешения команд работы с КМ : 14",
            "Кол-во сохр. результатов проверки КМ: 1",
            "Кол-во КМ, вкл. в уведомление о реализации: 0",
            "Заполнение области хранения уведомлений   : 0, менее чем 50%",
            "Количество уведомлений в очереди: 0",
        }));
    // Accepting the saved result shows its value of 15 in a six-line report and adds the code to
    // the realisation count.
    click(kt2, "btnFNAcceptMarkingCode");
    EXPECT_EQ(result().at(0), "Сохраненный результат проверки КМ: 15");
    EXPECT_EQ(result().size(), 6);
    EXPECT_EQ(marking().realizationCount, 1);
    click(kt2, "btnFNMarkingClearBuffer");
    EXPECT_EQ(marking().savedResults, 0);
    clearJournal();
    // Once the buffer is cleared there is nothing to decline, and the answer is the same 161 as
    // the first accept.
    click(kt2, "btnFNDeclineMarkingCode");
    EXPECT_EQ(journal(), "FNDeclineMarkingCode→161");
}

TEST_F(TMarkingPagesTest, ReadAndConfirmOneNotification)
{
    click(kt2, "btnFNGetKMServerExchangeStatus");
    EXPECT_EQ(result().at(3), "Дата и время текущего уведомления: на все уведомления получена квитанция");
    // Add returns the number given to the new notification; the two sizes, 70 and 10, make the
    // first one longer than a single 32-byte block.
    const int first = EmuNotifications::Add(device(), 70);
    EmuNotifications::Add(device(), 10);
    click(kt2, "btnFNBeginReadNotifications");
    EXPECT_EQ(result(),
        QStringList(
            {"Количество уведомлений    : 2", "Номер первого уведомления : 1", "Размер первого уведомления: 70"}));
    click(kt2, "btnFNReadNotificationBlock");
    EXPECT_EQ(result().mid(0, 4),
        QStringList({"Номер текущего уведомления   : 1", "Смещение текущего уведомления: 0",
            "Размер текущего уведомления  : 70", "Блок данных                  : "}));
    // A 32-byte block is shown as hex pairs separated by blanks: 32 × 3 − 1 = 95 characters.
    EXPECT_EQ(result().at(4).size(), 32 * 3 - 1);
    // The rest of the first notification does not start at its beginning: nothing is shown.
    click(kt2, "btnReadNotification");
    EXPECT_EQ(control<QPlainTextEdit>(kt2, "memResult")->toPlainText(), QString());
    EXPECT_EQ(text(kt2, "edtNotificationNumber"), "1");

    // Starting the read again moves back to offset 0. The whole notification is then shown and its
    // number and check value are copied into the fields that the confirm command uses.
    click(kt2, "btnFNBeginReadNotifications");
    click(kt2, "btnReadNotification");
    const QByteArray data = device().state<TEmuNotificationsState>().queue.first().data;
    const QString crc = QString::number(EmuNotifications::CheckValue(data));
    EXPECT_EQ(result(), QStringList({"Уведомление: 1", "CRC: " + crc, "Данные:", StrToHex(data)}));
    EXPECT_EQ(text(kt2, "edtNotificationNumber"), QString::number(first));
    EXPECT_EQ(text(kt2, "edtCheckSum"), crc);
    // Confirming with these fields removes the first notification, so one is left.
    click(kt2, "btnFNConfirmNotificationRead");
    EXPECT_EQ(EmuNotifications::Count(device()), 1);

    // The arguments are the transfer state, the queue length, the current number and its date, in
    // the same order that the report prints them.
    EmuOFD::SetKMExchange(device(), 2, 1, 2, QDateTime(QDate(2026, 12, 1), QTime(10, 20)));
    click(kt2, "btnFNGetKMServerExchangeStatus");
    EXPECT_EQ(result().at(0), "Состояние передачи уведомлений   : 2, ожидание квитанции на уведомление");
    EXPECT_EQ(result().at(2), "Номер текущего уведомления       : 2");
    EXPECT_EQ(result().at(3),
        "Дата и время текущего уведомления: " + DateOrTimeStr(QDateTime(QDate(2026, 12, 1), QTime(10, 20))));

    // A wrong check value is refused; a non-number raises before anything is sent.
    setText(kt2, "edtCheckSum", "1");
    clearJournal();
    click(kt2, "btnFNConfirmNotificationRead");
    EXPECT_TRUE(journal().endsWith("FNConfirmNotificationRead→9"));
    // The check value must parse as an integer before anything is sent, so the journal stays
    // empty.
    setText(kt2, "edtCheckSum", "x");
    dialogs->clear();
    clearJournal();
    click(kt2, "btnFNConfirmNotificationRead");
    EXPECT_EQ(dialogs->messages(), QStringList {"\"x\" не является целым числом"});
    EXPECT_EQ(calls(), QString());
}

TEST_F(TMarkingPagesTest, GroupSeparatorIsShownAsText)
{
    auto* memo = control<QPlainTextEdit>(kt2, "memBarcode");
    memo->clear();
    // Pasting turns each separator into the text marker, both in the memo and in the clipboard
    // text.
    QGuiApplication::clipboard()->setText("01" + GS + "21");
    memo->paste();
    EXPECT_EQ(memo->toPlainText(), "01<0x1D>21");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "01<0x1D>21");
    // Typing the separator key inserts the marker too, not the raw character.
    QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, GS);
    QCoreApplication::sendEvent(memo, &key);
    EXPECT_EQ(memo->toPlainText(), "01<0x1D>21<0x1D>");
    // Any letter case becomes the separator.
    setCode("01<0x1d>2\n1");
    click(kt2, "btnFNSendItemBarcode");
    EXPECT_TRUE(journal().contains("BarCode=01" + GS + "21;"));
}
