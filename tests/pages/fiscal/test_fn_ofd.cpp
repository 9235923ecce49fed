// The OFD exchange page: the exchange status and its queue, the extended report with the
// register's exchange log and settings, unconfirmed documents, tickets, the operator's
// confirmation, the marking-notification exchange, printing and saving the memo.
#include "FNServicePageFixture.h"
#include "common/numbers/Hex.h"
#include "common/text/ValueTexts.h"
#include "emulator/EmuScripts.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuModelParams.h"
#include "emulator/families/emuOFD.h"
#include "emulator/families/emuPaper.h"
#include "emulator/families/emuTables.h"
#include "pages/fiscal/fmuFNOFD.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

using TOFDPageTest = TFNServicePageTest<TfmFNOFD>;

// The documents still waiting for their ticket.
QList<TEmuFNDocument> Unconfirmed()
{
    // Reads device 0 directly, in archive order, so queue[0] is the document the page reports as
    // first in the queue.
    QList<TEmuFNDocument> queue;
    for (const TEmuFNDocument& doc : EmuFN::Archive(EmuWorld().device(0)))
        if (!doc.ticket)
            queue << doc;
    return queue;
}

// Builds the 14 expected status lines: three header lines, six flag lines, a separator and four
// queue lines.
QStringList StatusLines(
    const QString& head, const QList<bool>& bits, bool reading, int count, int number, const QString& when)
{
    using T = TFiscalPagesTest;
    const char* texts[] = {"Транспортное соединение установлено", "Есть сообщение для передачи в ОФД",
        "Ожидание ответного сообщения от ОФД", "Есть команда от ОФД", "Изменились настройки соединения с ОФД",
        "Ожидание ответа на команду от ОФД"};
    QStringList lines {T::Separator(), T::Line("Статус инф. обмена", head), T::Separator()};
    // bits[i] is bit i of the status value: 3h sets the first two, 24h sets bits 2 and 5.
    for (int bit = 0; bit < 6; ++bit)
        lines << T::Line(QString::fromUtf8(texts[bit]), bits[bit] ? "[да]" : "[нет]", 40);
    lines << T::Separator() << T::Line("Состояние чтения сообщения", reading ? "[да]" : "[нет]", 40)
          << T::Line("Количество сообщений для ОФД", QString::number(count))
          << T::Line("Номер документа для ОФД первого в очереди", QString::number(number))
          << T::Line("Дата и время документа для ОФД первого в очереди", when);
    return lines;
}

} // namespace

TEST(OFDTexts, MessageStatesErrorsAndServiceStates)
{
    EXPECT_EQ(MessageStateToStr(0), "нет активного обмена");
    EXPECT_EQ(MessageStateToStr(1), "начато чтение уведомления");
    EXPECT_EQ(MessageStateToStr(2), "ожидание квитанции на уведомление");
    EXPECT_EQ(MessageStateToStr(3), "неизвестное значение");
    // With a first argument of 0 the code is ignored and "no errors" is shown; with 1 the code is
    // looked up, and 9 has no text.
    EXPECT_EQ(OFDErrorToStr(0, 5), "0, Нет ошибок");
    EXPECT_EQ(OFDErrorToStr(1, 1), "1, Неверный фискальный признак");
    EXPECT_EQ(OFDErrorToStr(1, 6), "6, Неверный ИНН ОФД");
    EXPECT_EQ(OFDErrorToStr(1, 9), "9, Неизвестный код ошибки");
    // A service that is not installed is reported as such whatever its state; a pending start
    // still counts as stopped.
    EXPECT_EQ(ProxyServiceStateText({false, SERVICE_STOPPED}), "Служба не установлена");
    EXPECT_EQ(ProxyServiceStateText({true, SERVICE_STOPPED}), "Служба остановлена");
    EXPECT_EQ(ProxyServiceStateText({true, SERVICE_START_PENDING}), "Служба остановлена");
    EXPECT_EQ(ProxyServiceStateText({true, SERVICE_RUNNING}), "Служба запущена");
}

TEST_F(TOFDPageTest, ExchangeStatusShowsTheQueueThenTheDeliveredState)
{
    const QList<TEmuFNDocument> queue = Unconfirmed();
    // The fixture leaves three documents without a ticket.
    ASSERT_EQ(queue.size(), 3);
    EmuOFD::SetExchangeState(device(), 0x01, 1);
    click(page, "btnFNGetInfoExchangeStatus");
    EXPECT_EQ(calls(), "FNGetInfoExchangeStatus→0");
    EXPECT_EQ(memo(page),
        StatusLines("3h", {true, true, false, false, false, false}, true, 3, queue[0].number,
            DateOrTimeStr(queue[0].dateTime)));

    // The register has sent the queue meanwhile; MessageState 2 is no reading.
    EmuOFD::SetExchangeState(device(), 0x24, 2);
    // With the queue sent, the count is 0 and the date falls back to the driver's zero date.
    click(page, "btnFNGetInfoExchangeStatus");
    EXPECT_EQ(memo(page),
        StatusLines(
            "24h", {false, false, true, false, false, true}, false, 0, 0, DateOrTimeStr(FendrixZeroDateTime())));

    // A failing status read (code 2) leaves the memo empty rather than holding the previous
    // report.
    scripts().next(TFendrixMember::FNGetInfoExchangeStatus, 2);
    click(page, "btnFNGetInfoExchangeStatus");
    EXPECT_TRUE(memo(page).isEmpty());
}

TEST_F(TOFDPageTest, ExtendedReportAddsTheLogTheSettingsAndTheProxyService)
{
    // With no delivery per exchange the three documents stay queued and only bit 1 shows (2h).
    EmuOFD::SetDeliveryPerExchange(device(), 0);
    EmuTables::SetField(device(), 20, 1, 6, 1);
    EmuTables::SetField(device(), 20, 1, 7, 9);
    EmuTables::SetField(device(), 20, 1, 8, "Соединение с ОФД установлено");
    EmuTables::SetField(device(), 20, 1, 11, "Документ 12 отправлен");
    EmuTables::SetField(device(), 18, 1, 12, "7704358518");
    EmuTables::SetField(device(), 16, 1, 1, 0);
    EmuTables::SetField(device(), 16, 1, 19, 1);
    // Fields 20 to 23 hold one octet each, so 10 to 13 are printed as the dotted address
    // 10.11.12.13.
    for (int b = 0; b < 4; ++b)
        EmuTables::SetField(device(), 16, 1, 20 + b, 10 + b);
    EmuTables::SetField(device(), 16, 1, 24, 1080);

    click(page, "btnFNGetInfoExchangeStatusEx");
    const QStringList lines = memo(page);
    // The 14 status lines come first, then 21 lines of log, settings and service state.
    ASSERT_EQ(lines.size(), 14 + 21);
    const QList<TEmuFNDocument> queue = Unconfirmed();
    EXPECT_EQ(lines.mid(0, 14),
        StatusLines("2h", {false, true, false, false, false, false}, false, 3, queue[0].number,
            DateOrTimeStr(queue[0].dateTime)));
    EXPECT_EQ(lines.mid(14),
        QStringList({
            Separator(),
            " Лог обмена с ОФД",
            Separator(),
            " Код ответа ОФД: 9, Неизвестный код ошибки",
            " Соединение с ОФД установлено",
            " Документ 12 отправлен",
            Separator(),
            " Параметры обмена с ОФД",
            Separator(),
            " ИНН ОФД    : 7704358518",
            " Сервер ОФД : ofd.invalid",
            " Порт ОФД   : 7777",
            "",
            " IP KKT     : Динамический",
            " IP ККТ     : 127.0.0.1",
            "",
            " Socks5 клиент: Включен",
            " IP Socks5  : 10.11.12.13",
            " Порт Socks5: 1080",
            "",
            " Brellon    : " + ProxyServiceStateText(QueryServiceState("Brellon")),
        }));
    // The tables are read through the logical numbers: 18 and 19 by model parameters 72 and 73.
    EXPECT_TRUE(journal().contains("RowNumber=1; TableNumber=18; FieldNumber=12; ReadTable→0"));

    // No error flag: whatever the code says.
    EmuTables::SetField(device(), 20, 1, 6, 0);
    click(page, "btnFNGetInfoExchangeStatusEx");
    EXPECT_EQ(memo(page).value(17), " Код ответа ОФД: 0, Нет ошибок");
    EXPECT_EQ(memo(page).value(27), " IP KKT     : Динамический");
}

TEST_F(TOFDPageTest, ExtendedReportKeepsTheLinesBeforeAFailingReadAndStopsOnTrevaltModels)
{
    // The error code (the second read) fails.
    scripts().pass(TFendrixMember::ReadTable, 1);
    scripts().next(TFendrixMember::ReadTable, 93);
    click(page, "btnFNGetInfoExchangeStatusEx");
    QStringList lines = memo(page);
    ASSERT_EQ(lines.size(), 14 + 3);
    EXPECT_EQ(lines.last(), Separator());
    EXPECT_TRUE(dialogs->shown.isEmpty());

    // With model parameter 28 set, the extended part is skipped without reading any table.
    EmuModelParams::Set(device(), 28, true);
    clearJournal();
    click(page, "btnFNGetInfoExchangeStatusEx");
    EXPECT_EQ(memo(page).size(), 14);
    EXPECT_FALSE(journal().contains("ReadTable"));
}

TEST_F(TOFDPageTest, UnconfirmedCountAndTickets)
{
    click(page, "btnFNGetUnconfirmedDocCount");
    EXPECT_EQ(memo(page), QStringList({Line("Кол-во неподтвержденных документов", "3")}));

    // The first archive document has a ticket, unlike the three found by Unconfirmed.
    const TEmuFNDocument first = EmuFN::Archive(device()).first();
    setText(page, "edtDocumentNumber", QString::number(first.number));
    clearJournal();
    click(page, "btnFNGetOFDTicketByDocNumber");
    EXPECT_EQ(journal(), QStringLiteral("DocumentNumber=%1; FNGetOFDTicketByDocNumber→0").arg(first.number));
    EXPECT_EQ(memo(page),
        QStringList({
            Separator(),
            "Квитанция",
            Separator(),
            Line("Дата и время", DateOrTimeStr(EmuOFD::TicketDateTime(first.dateTime))),
            Line("Фискальный признак ОФД", StrToHex(EmuOFD::FiscalSignOFD(first.number, first.fiscalSign))),
            Line("Номер ФД", QString::number(first.number)),
        }));
    // The operator's fiscal sign is 18 bytes, shown as 18 × 3 − 1 characters.
    EXPECT_EQ(StrToHex(EmuOFD::FiscalSignOFD(first.number, first.fiscalSign)).size(), 18 * 3 - 1);

    // A document without a ticket: the memo stays empty.
    setText(page, "edtDocumentNumber", QString::number(Unconfirmed().first().number));
    click(page, "btnFNGetOFDTicketByDocNumber");
    EXPECT_TRUE(memo(page).isEmpty());
    EXPECT_TRUE(dialogs->shown.isEmpty());

    // A document number that does not parse raises a message box before any driver call.
    setText(page, "edtDocumentNumber", "1x");
    click(page, "btnFNGetOFDTicketByDocNumber");
    EXPECT_EQ(dialogs->messages(), QStringList({"\"1x\" не является целым числом"}));
}

TEST_F(TOFDPageTest, OperatorConfirmationPrintsAndKeepsTheMemo)
{
    control<QPlainTextEdit>(page, "Memo")->setPlainText("заметка");
    setText(page, "edtDocumentNumber", "1");
    click(page, "btnFNPrintOperatorConfirm");
    EXPECT_EQ(journal(), "DocumentNumber=1; FNPrintOperatorConfirm→0");
    // Printing the confirmation leaves the memo text as it was.
    EXPECT_EQ(memo(page), QStringList({"заметка"}));
    EXPECT_TRUE(EmuPaper::Lines(device()).contains("ПОДТВЕРЖДЕНИЕ ОПЕРАТОРА"));

    // Not checked: a refusal ends normally.
    setText(page, "edtDocumentNumber", "99999");
    click(page, "btnFNPrintOperatorConfirm");
    // The driver refuses with 8, and no message box is shown.
    EXPECT_EQ(Driver()->ResultCode(), 8);
    EXPECT_TRUE(dialogs->shown.isEmpty());
}

TEST_F(TOFDPageTest, NotificationExchangeState)
{
    click(page, "btnFNGetKMServerExchangeStatus");
    EXPECT_EQ(memo(page),
        QStringList({
            "Состояние передачи уведомлений   : 0, нет активного обмена",
            "Количество уведомлений в очереди : 0",
            "Номер текущего уведомления       : 0",
            "Дата и время текущего уведомления: на все уведомления получена квитанция",
            "Заполн. обл. хранения уведомлений  : 2%",
        }));

    // Setting the exchange changes the first four lines only; the storage fill stays at 2%.
    const QDateTime when(QDate(2026, 12, 1), QTime(10, 30, 15));
    EmuOFD::SetKMExchange(device(), 2, 5, 17, when);
    click(page, "btnFNGetKMServerExchangeStatus");
    EXPECT_EQ(memo(page),
        QStringList({
            "Состояние передачи уведомлений   : 2, ожидание квитанции на уведомление",
            "Количество уведомлений в очереди : 5",
            "Номер текущего уведомления       : 17",
            "Дата и время текущего уведомления: " + DateOrTimeStr(when),
            "Заполн. обл. хранения уведомлений  : 2%",
        }));
}

TEST_F(TOFDPageTest, PrintSendsTheMemoInFontFiveAndFinishesTheDocument)
{
    control<QPlainTextEdit>(page, "Memo")->setPlainText("Первая строка\nВторая");
    click(page, "btnPrint");
    const QString text = journal();
    // Each memo line goes out on its own in font 5, and the document is finished only after all
    // lines.
    EXPECT_TRUE(text.contains("StringForPrinting=Первая строка; FontType=5; PrintStringWithFont→0"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("StringForPrinting=Вторая; FontType=5; PrintStringWithFont→0"));
    EXPECT_TRUE(text.endsWith("FinishDocument→0"));

    // A line that stays busy stops the print before the document is finished.
    clearJournal();
    // The next five print calls answer 80. The page keeps trying the busy line and stops without
    // FinishDocument.
    scripts().next(TFendrixMember::PrintStringWithFont, 80, 5);
    click(page, "btnPrint");
    EXPECT_EQ(calls().count("PrintStringWithFont→80"), 5);
    EXPECT_FALSE(calls().contains("FinishDocument"));
}

TEST_F(TOFDPageTest, SaveWritesTheMemoLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ofd.txt");
    control<QPlainTextEdit>(page, "Memo")->setPlainText("Строка 1\nСтрока 2");
    // The dialog stub hands out the queued path, so the save goes to the temporary folder.
    dialogs->paths.enqueue(path);
    click(page, "btnSaveAs");
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_EQ(dialogs->shown[0].defaultSuffix, "txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Every line, the last included, ends with CR LF, and the bytes are not UTF-8; saving makes no
    // driver calls.
    EXPECT_EQ(file.readAll(), QByteArray("\xD1\xF2\xF0\xEE\xEA\xE0 1\r\n\xD1\xF2\xF0\xEE\xEA\xE0 2\r\n"));
    EXPECT_TRUE(calls().isEmpty());

    // Cancelled: nothing is written.
    click(page, "btnSaveAs");
    EXPECT_EQ(dialogs->shown.size(), 2);
}
