// The fiscal storage walked through its life from the two fiscal storage pages: status before
// registration, registration (with the OSU question answered both ways), results, a session,
// the settlement-state report, re-registration with reason codes, finding every document type
// and closing the fiscal mode.
#include "FiscalPageFixture.h"
#include "common/text/CodePage.h"
#include "common/text/ValueTexts.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuTables.h"
#include "pages/fiscal/fmuReasonCodes.h"
#include "shell/FNVocabulary.h"
#include "shell/ReportMemo.h"

#include <QDir>
#include <QFile>
#include <QTimer>

namespace {

// Expected text of the warning shown when work mode 6 is ticked and the storage reports the OSU
// status set in the test config.
const QString OSUWarning = "ФН не поддерживает ОСУ.\r\nСледующие параметры не поддерживаются:\r\n"
                           " ККТ в обществ. питании,\r\n Опт. торговля с организациями и ИП,\r\n"
                           " ККТ с торговым автоматом.\r\nПродолжить в любом случае?";

// Expected first memo line of a found document: the type number followed by the name that
// FNFindDocumentTypeToStr gives it.
QString TypeLine(int type)
{
    return TFiscalPagesTest::Line("Тип фиск. документа", QString::number(type) + ", " + FNFindDocumentTypeToStr(type));
}

} // namespace

TEST_F(TFreshFNTest, StatusBeforeRegistrationShowsAConfiguredStorageWithoutDocuments)
{
    click(fn, "btnFNGetStatus");
    EXPECT_EQ(memo(fn),
        QStringList({
            Separator(),
            " Состояние фазы жизни    : 01h, 1",
            Separator(),
            "   Проведена настройка ФН: [да]",
            "   Открыт фискальный режим: [нет]",
            "   Закрыт фискальный режим: [нет]",
            "   Закончена передача фискальных данных в ОФД: [нет]",
            Separator(),
            " Текущий документ        : 00h, Нет открытого документа",
            Line("Данные документа", "00h, Нет данных документа"),
            Line("Состояние смены", "00h, Смена закрыта"),
            Line("Флаги предупреждения", "00h, 0"),
            Line("Дата и время ФН", DateOrTimeStr(EmuWorld().clock()->now())),
            Line("Номер ФН", EmuFN::Serial(device())),
            Line("Номер последнего ФД", "0"),
        }));
    // The status query is the only driver call the button makes.
    EXPECT_EQ(calls(), "FNGetStatus→0");
}

TEST_F(TFreshFNTest, RegistrationAsksAboutOSUAndWritesTheTablesInOrder)
{
    device().config().osuStatus = 255;
    EmuTables::SetField(device(), 17, 1, 17, 4); // FFD 1.2: the reasons are written
    // chbTax0 and chbTax5 give TaxType 1 + 32 = 33, and chbWorkMode6 gives WorkMode 64, as the
    // journal below shows.
    tick(fisc, "chbTax0");
    tick(fisc, "chbTax5");
    tick(fisc, "chbWorkMode6");
    tick(fisc, "chkWorkModeEx0");
    // The surrounding spaces are trimmed before sending: the journal shows
    // KKTRegistrationNumber=0000000001012345.
    setText(fisc, "edtKKTRegistrationNumber", "  0000000001012345 ");
    // 2147483649 does not fit a signed 32-bit value and is written as 2147483649 - 4294967296 =
    // -2147483647 into table 18, field 22.
    setText(fisc, "edtReasonCodeEx", "2147483649");
    // Time zone index 2 is written as 3 into table 17, field 66.
    choose(fisc, "cbTimeZone", 2);

    // Cancel: the query is all that reaches the register.
    dialogs->answers.enqueue(TMsgResult::Cancel);
    click(fisc, "btnFNBeginFiscalization");
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_EQ(dialogs->shown[0].title, "Внимание");
    EXPECT_EQ(dialogs->shown[0].text, OSUWarning);
    EXPECT_EQ(dialogs->shown[0].icon, TMsgIcon::Warning);
    EXPECT_EQ(dialogs->shown[0].defaultButton, TMsgResult::Cancel);
    EXPECT_EQ(journal(), "FNGetOSUSupportStatus→0");

    clearJournal();
    dialogs->answers.enqueue(TMsgResult::Ok);
    click(fisc, "btnFNBeginFiscalization");
    // Beginning registration sends the report type from cbReportTypeInt (index 0 here) before
    // FNBeginRegistrationReport.
    EXPECT_EQ(journal(), "FNGetOSUSupportStatus→0; ReportTypeInt=0; FNBeginRegistrationReport→0");

    clearJournal();
    dialogs->answers.enqueue(TMsgResult::Ok);
    // Order expected: OSU query, time zone, registration data, model parameters, table 18 field
    // 21, FFD version read from table 17 field 17, extended reason code, then the report under a
    // 10000 ms timeout.
    click(fisc, "btnFNFiscalization");
    EXPECT_EQ(journal(),
        "FNGetOSUSupportStatus→0; "
        "TableNumber=17; RowNumber=1; FieldNumber=66; ValueOfFieldInteger=3; WriteTable→0; "
        "INN=123456789012; KKTRegistrationNumber=0000000001012345; TaxType=33; WorkMode=64; "
        "ModelParamNumber=72; ReadModelParamValue→0; ModelParamNumber=32; ReadModelParamValue→0; "
        "TableNumber=18; RowNumber=1; FieldNumber=21; ValueOfFieldInteger=1; WriteTable→0; "
        "RowNumber=1; TableNumber=17; FieldNumber=17; ReadTable→0; "
        "TableNumber=18; RowNumber=1; FieldNumber=22; ValueOfFieldInteger=-2147483647; WriteTable→0; "
        "Timeout=10000; FNBuildRegistrationReport→0; Timeout=1000");
    // The raised timeout is put back to the driver's earlier 1000 ms after the report.
    EXPECT_EQ(Driver()->Timeout(), 1000);
    EXPECT_EQ(EmuTables::FieldInt(device(), 17, 1, 66), 3);

    const TEmuFNDocument reg = EmuFN::Registrations(device()).last();
    // chkWorkModeEx0 sets bit 0, so the stored extended mode is 1.
    EXPECT_EQ(reg.registration.workModeEx, 1);
    EXPECT_EQ(reg.registration.taxType, 33);
    EXPECT_EQ(memo(fisc),
        QStringList(
            {" Сформировать отчет о регистрации ККТ", Separator(), Line("Номер ФД", QString::number(reg.number)),
                Line("Фискальный признак", QString::number(reg.fiscalSign))}));
}

TEST_F(TFreshFNTest, TimeZoneWriteFailureShowsInTheResultPanelAndStopsTheRegistration)
{
    QStringList events;
    // Records each start and stop notification together with the driver calls made up to that
    // moment.
    PageNotifier().setOnChange([&](TPageNotifier*, TChangeType change) {
        events << (change == ctStart ? "start" : "stop") + QStringLiteral(" after ") + calls();
    });
    // Beginning registration makes no table write, so the scripted 93 is returned by the first
    // write in fiscalization, the time-zone write.
    EmuWorld().scripts().next(TFendrixMember::WriteTable, 93);
    click(fisc, "btnFNBeginFiscalization");
    // Drops the notifications from the begin step so that only the fiscalization's pair is
    // checked.
    events.clear();
    clearJournal();
    choose(fisc, "cbTimeZone", 0);
    click(fisc, "btnFNFiscalization");
    EXPECT_EQ(calls(), "WriteTable→93");
    // The page still ends its busy state after the failing write, and no later call is made.
    EXPECT_EQ(events, QStringList({"start after ", "stop after WriteTable→93"}));
    EXPECT_TRUE(dialogs->messages().isEmpty());
    EXPECT_TRUE(memo(fisc).isEmpty());
}

TEST_F(TFreshFNTest, ReportTimeoutIsRaisedOnlyWhenShortAndRestoredAfterAFailure)
{
    click(fisc, "btnFNBeginFiscalization");
    // A timeout shorter than 10000 is raised for the report and must be restored even when the
    // report returns 2.
    Driver()->setTimeout(5000);
    EmuWorld().scripts().next(TFendrixMember::FNBuildRegistrationReport, 2);
    clearJournal();
    click(fisc, "btnFNFiscalization");
    EXPECT_TRUE(journal().endsWith("Timeout=10000; FNBuildRegistrationReport→2; Timeout=5000"));
    EXPECT_EQ(Driver()->Timeout(), 5000);
    // On failure only the heading and separator reach the memo; no document number or fiscal sign
    // is added.
    EXPECT_EQ(memo(fisc), QStringList({" Сформировать отчет о регистрации ККТ", Separator()}));

    // A timeout already above 10000 is left alone, so no Timeout=10000 appears before the report.
    Driver()->setTimeout(20000);
    clearJournal();
    click(fisc, "btnFNFiscalization");
    EXPECT_TRUE(journal().endsWith("ValueOfFieldInteger=0; WriteTable→0; FNBuildRegistrationReport→0; Timeout=20000"))
        << journal().toStdString();
}

TEST_F(TFreshFNTest, WalkThroughTheLifeOfTheFiscalStorage)
{
    TfmReasonCodes reasons;
    EmuTables::SetField(device(), 17, 1, 17, 4);

    // Registration with ОСН on an automatic register: its number goes to table 24.
    tick(fisc, "chbTax0");
    // chbWorkMode2 gives WorkMode 4; with an automat number, model parameter 75 is read and the
    // number is written to table 24, row 1, field 1.
    tick(fisc, "chbWorkMode2");
    setText(fisc, "edtAutomatNumber", "A-17");
    setText(fisc, "edtKKTRegistrationNumber", "0000000001012345");
    click(fisc, "btnFNBeginFiscalization");
    clearJournal();
    click(fisc, "btnFNFiscalization");
    EXPECT_TRUE(journal().contains("INN=123456789012; KKTRegistrationNumber=0000000001012345; TaxType=1; WorkMode=4; "
                                   "ModelParamNumber=75; ReadModelParamValue→0; TableNumber=24; RowNumber=1; "
                                   "FieldNumber=1; ValueOfFieldString=A-17; WriteTable→0; ModelParamNumber=72"))
        << journal().toStdString();
    EXPECT_EQ(EmuTables::FieldText(device(), 24, 1, 1), "A-17");
    click(fn, "btnFNGetStatus");
    // After registration the life phase reads 03h.
    EXPECT_EQ(memo(fn)[1], " Состояние фазы жизни    : 03h, 3");

    // The last results come back into the fields and boxes.
    tick(fisc, "chbTax0", false);
    tick(fisc, "chbWorkMode2", false);
    setText(fisc, "edtINN", "");
    click(fisc, "btnFNGetFiscalizationResult");
    EXPECT_EQ(text(fisc, "edtINN"), "123456789012");
    EXPECT_EQ(text(fisc, "edtKKTRegistrationNumber"), "0000000001012345");
    EXPECT_EQ(text(fisc, "edtTaxType"), "1");
    EXPECT_EQ(text(fisc, "edtWorkMode"), "4");
    EXPECT_TRUE(ticked(fisc, "chbTax0"));
    EXPECT_TRUE(ticked(fisc, "chbWorkMode2"));
    const TEmuFNDocument reg = EmuFN::Registrations(device()).last();
    const QStringList results = memo(fisc);
    // 36 lines in all; index 5 starts the tax block, index 12 the work mode block and index 30 the
    // last six lines.
    ASSERT_EQ(results.size(), 5 + 7 + 9 + 9 + 3 + 1 + 2);
    EXPECT_EQ(results.mid(0, 5),
        QStringList({" Запрос итогов фискализации ФН", Separator(), Line("ИНН", "123456789012"),
            Line("ИНН ОФД", EmuTables::FieldText(device(), 18, 1, 12)), Line("Рег. номер ККТ", "0000000001012345")}));
    EXPECT_EQ(results[5], Line("Код сист. налогообложения", "1"));
    EXPECT_EQ(results[12], Line("Режим работы", "4"));
    // Work mode 4 shows as the automatic mode flag ticked.
    EXPECT_EQ(results[15], Flag("Автоматический режим", true));
    EXPECT_EQ(results[21], Line("Расширенные признаки работы ККТ", "0"));
    EXPECT_EQ(results.mid(30),
        QStringList({Line("Дата", ShortDateStr(reg.dateTime.date())), Line("Время", LongTimeStr(reg.dateTime.time())),
            Line("Код причины перерегистрации", "0, "), Line("Код причины изменения сведений о ККТ", "0"),
            Line("Номер ФД", "1"), Line("Фискальный признак", QString::number(reg.fiscalSign))}));

    // A session opened and closed through the fiscal storage.
    click(fn, "btnFNBeginOpenSessioin");
    click(fn, "btnFNOpenSession");
    // Opening the session shows the key update state.
    EXPECT_EQ(memo(fn), QStringList({"Состояние обновления ключей:", "Обновление не требуется"}));
    click(fn, "btnFNGetCurrentSessionParams");
    EXPECT_EQ(memo(fn), QStringList({Line("Номер смены", "1"), Line("Состояние смены", "1"), Line("Номер чека", "0")}));
    clearJournal();
    click(fn, "btnFNBeginCloseSession");
    click(fn, "btnFNCloseSession");
    // Closing the session sends FNBeginCloseSession and then PrintReportWithCleaning, and leaves
    // the memo empty.
    EXPECT_EQ(calls(), "FNBeginCloseSession→0; PrintReportWithCleaning→0");
    EXPECT_TRUE(memo(fn).isEmpty());

    // The settlement-state report: nothing has reached the operator yet.
    click(fn, "btnBeginCalculationStateReport");
    click(fn, "btnBuildCalculationStateReport");
    // Document 4 follows registration (1), session open (2) and session close (3); those three are
    // the unconfirmed ones, the first dated at registration.
    const TEmuFNDocument settlement = EmuFN::Archive(device()).last();
    EXPECT_EQ(memo(fn),
        QStringList({Line("Номер ФД", "4"), Line("Фискальный признак", QString::number(settlement.fiscalSign)),
            Line("Кол-во неподтвержденных документов", "3"),
            Line("Дата первого неподтвержденного документа", DateOrTimeStr(reg.dateTime))}));

    // Re-registration without a new fiscal storage, the reasons ticked in the dialog.
    choose(fisc, "cbReportTypeInt", 2);
    click(fisc, "btnFNBeginFiscalization");
    // Reason index 2 is sent as RegistrationReasonCode=3.
    control<QComboBox>(fisc, "cbReasonCode")->setCurrentIndex(2);
    // Value 4 has bit 2 set, which is why chk2 is already ticked when the dialog opens.
    setText(fisc, "edtReasonCodeEx", "4");
    // The zero-delay timer runs once the reason dialog opened by btn1 is executing, then ticks two
    // more boxes and confirms.
    QTimer::singleShot(0, &reasons, [&] {
        EXPECT_TRUE(reasons.findChild<QCheckBox*>("chk2")->isChecked());
        reasons.findChild<QCheckBox*>("chk0")->setChecked(true);
        reasons.findChild<QCheckBox*>("chk22")->setChecked(true);
        reasons.findChild<QPushButton*>("btnOk")->click();
    });
    click(fisc, "btn1");
    // 2147483653 is 4 + 1 + 2147483648; as a signed 32-bit value it is written as -2147483643
    // below.
    EXPECT_EQ(text(fisc, "edtReasonCodeEx"), "2147483653");
    clearJournal();
    click(fisc, "btnFNBuildReregistrationReport");
    EXPECT_TRUE(journal().startsWith("RegistrationReasonCode=3; INN=123456789012; ")) << journal().toStdString();
    EXPECT_TRUE(journal().contains("FieldNumber=22; ValueOfFieldInteger=-2147483643; WriteTable→0"));
    EXPECT_TRUE(journal().contains("FNBuildReregistrationReport→0"));
    EXPECT_EQ(memo(fisc).value(0), " Сформировать отчет о перерегистрации");
    EXPECT_EQ(memo(fisc).value(2), Line("Номер ФД", "5"));

    setText(fisc, "edtRegistrationNumber", "2");
    // Registration number 2 is the re-registration just made, so its reason code and three ticked
    // reason flags appear.
    click(fisc, "btnFNGetFiscalizationResultByNumber");
    const QStringList byNumber = memo(fisc);
    EXPECT_EQ(byNumber.value(0), " Запрос итогов фискализации ФН по номеру");
    const qsizetype reasonLine = byNumber.indexOf(Line("Код причины перерегистрации", "3, Изменение реквизитов"));
    ASSERT_GT(reasonLine, 0);
    EXPECT_EQ(byNumber.mid(reasonLine + 1, 4),
        QStringList(
            {Line("Код причины изменения сведений о ККТ", "2147483653"), Flag("Замена фискального накопителя", true),
                Flag("Изменение наименования пользователя контрольно-кассовой техники", true),
                Flag("Иные причины", true)}));

    // Every document found and decoded by its type.
    struct {
        int number;
        int type;
        int lines;
    } found[]
        = {{1, 1, 2 + 3 + 3 + 7 + 7 + 5}, {2, 2, 6}, {3, 5, 6}, {4, 21, 7}, {5, 11, 2 + 3 + 3 + 7 + 7 + 5 + 2 + 3}};
    for (const auto& f : found) {
        setText(fn, "edtDocumentNumber", QString::number(f.number));
        click(fn, "btnFNFindDocument");
        const QStringList lines = memo(fn);
        ASSERT_EQ(lines.size(), f.lines) << f.number;
        EXPECT_EQ(lines[0], TypeLine(f.type));
        EXPECT_EQ(lines[1], Line("Получена ли квитанция из ОФД", "[нет]"));
        EXPECT_EQ(lines[3], Line("Номер ФД", QString::number(f.number)));
    }
    // After the loop the memo holds document 5, the re-registration, which keeps the tax code and
    // INN of the first registration.
    EXPECT_EQ(memo(fn).value(8), Line("Код сист. налогообложения", "1"));
    EXPECT_EQ(memo(fn).value(5), Line("ИНН", "123456789012"));

    // Closing the fiscal mode: asked first, refused without a trace, then done.
    dialogs->clear();
    dialogs->answers.enqueue(TMsgResult::Cancel);
    clearJournal();
    // The confirmation comes before any driver call, so a Cancel leaves the journal empty.
    click(fn, "btnFNCloseFiscalMode");
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_EQ(dialogs->shown[0].title, "Закрытие фискального режима?");
    EXPECT_EQ(dialogs->shown[0].text,
        "Вы уверены, что хотите произвести закрытие фискального режима?\r\nДанное действие необратимо.");
    EXPECT_EQ(dialogs->shown[0].defaultButton, TMsgResult::Ok);
    EXPECT_EQ(journal(), QString());
    dialogs->answers.enqueue(TMsgResult::Ok);
    // With Ok queued, the begin step and the close produce document 6 of type 6.
    click(fn, "btnFNBeginCloseFiscalMode");
    click(fn, "btnFNCloseFiscalMode");
    const TEmuFNDocument closing = EmuFN::Archive(device()).last();
    EXPECT_EQ(closing.type, 6);
    EXPECT_EQ(memo(fn),
        QStringList({Line("Номер ФД", "6"), Line("Фискальный признак", QString::number(closing.fiscalSign))}));
    setText(fn, "edtDocumentNumber", "6");
    click(fn, "btnFNFindDocument");
    // The closing document's lines from index 5 are only the INN and the register number.
    EXPECT_EQ(memo(fn).mid(5), QStringList({Line("ИНН", "123456789012"), Line("Рег. номер ККТ", "0000000001012345")}));
    click(fn, "btnFNGetStatus");
    EXPECT_EQ(memo(fn)[1], " Состояние фазы жизни    : 07h, 7");
    EXPECT_EQ(memo(fn)[5], "   Закрыт фискальный режим: [да]");
}

TEST_F(TFiscalPagesTest, ReceiptsAndOtherDocumentsOfTheArchiveAreDecoded)
{
    // Documents that other families make, added straight to the archive.
    for (int type : {3, 4, 31, 7, 41}) {
        TEmuFNDocument doc;
        doc.type = type;
        doc.sessionNumber = 3;
        doc.receiptNumber = 1;
        doc.operationType = 2;
        // Raw 1234500 is shown as 123.45 with the locale's decimal point.
        doc.sum = Currency::fromRaw(1234500);
        // Only type 31 is marked as acknowledged, so only it shows "[да]" on the second line.
        doc.ticket = type == 31;
        const int number = EmuFN::AddDocument(device(), doc)->number;
        setText(fn, "edtDocumentNumber", QString::number(number));
        click(fn, "btnFNFindDocument");
        const QStringList lines = memo(fn);
        const bool receipt = type == 3 || type == 4 || type == 31;
        ASSERT_EQ(lines.size(), receipt ? 7 : 2) << type;
        EXPECT_EQ(lines[0], TypeLine(type));
        EXPECT_EQ(lines[1], Line("Получена ли квитанция из ОФД", type == 31 ? "[да]" : "[нет]"));
        if (receipt) {
            EXPECT_EQ(lines[5], Line("Тип операции", "2"));
            EXPECT_EQ(lines[6], Line("Сумма операции", "123" + QLocale().decimalPoint() + "45"));
        }
    }

    // A receipt's QR code text goes into the memo as it is.
    setText(fn, "edtDocumentNumber", "3");
    click(fn, "btnFNReadFiscalBarcode");
    // The same document is read straight from the driver to get the text that the page should have
    // put in the memo.
    Driver()->setDocumentNumber(3);
    ASSERT_EQ(Driver()->FNReadFiscalBarcode(), 0);
    EXPECT_EQ(memo(fn), QStringList {Driver()->BarCode()});

    // A missing document leaves the memo empty.
    setText(fn, "edtDocumentNumber", "999");
    click(fn, "btnFNFindDocument");
    EXPECT_TRUE(memo(fn).isEmpty());
    // Code 8 from FNFindDocument clears the memo without a dialog.
    EXPECT_TRUE(calls().endsWith("FNFindDocument→8"));
}

TEST_F(TFiscalPagesTest, StatusPageQueriesShowTheirLinesAndUncheckedFailuresShowNothing)
{
    EmuFN::SetExpiry(device(), QDate(2025, 4, 30));
    click(fn, "btnFNGetExpirationTime");
    EXPECT_EQ(memo(fn),
        QStringList({Line("Срок действия ФН", DateOrTimeStr(QDateTime(QDate(2025, 4, 30), QTime(0, 0)))),
            Line("Кол-во оставшихся отчетов о перерегистрации", "29"),
            Line("Выполнено отчетов о перерегистрации", "1")}));
    click(fn, "btnFNGetVersion");
    EXPECT_EQ(memo(fn),
        QStringList(
            {Line("Версия ПО ФН", device().config().fnSoftVersion), Line("Тип ПО ФН", "01h, Серийная версия")}));
    click(fn, "btnFNGetImplementation");
    EXPECT_EQ(memo(fn), QStringList {Line("Исполнение ФН:", device().config().fnImplementation)});

    // 4294967295 is shown unsigned, and the third value -1 adds no percentage line, leaving two
    // lines.
    EmuFN::SetResources(device(), 4294967295u, 300, -1);
    click(fn, "btnFNGetFreeMemoryResource");
    EXPECT_EQ(memo(fn),
        QStringList({Line("Ресурс данных 5 летнего хранения", "4294967295 документов"),
            Line("Ресурс данных 30 дневного хранения", "300 Кб")}));
    // A third value of 0 adds a third line reading 0 %.
    EmuFN::SetResources(device(), 10, 300, 0);
    click(fn, "btnFNGetFreeMemoryResource");
    EXPECT_EQ(memo(fn).value(2), Line("Процент заполнения оласти хранения увед. о реализации маркир. товара", "0 %"));

    click(fn, "btnFNGetOSUSupportStatus");
    EXPECT_EQ(memo(fn), QStringList {Line("Статус поддержки ОСУ:", "0, ФН поддерживает ОСУ, функция не активна")});
    // Any query result other than 0 leaves the memo empty.
    device().config().osuQueryResult = 55;
    click(fn, "btnFNGetOSUSupportStatus");
    EXPECT_TRUE(memo(fn).isEmpty());
    // The scripted code 3 applies to one call only, so the second click shows two lines.
    EmuWorld().scripts().next(TFendrixMember::FNGetDocumentSize, 3);
    click(fn, "btnFNGetDocumentSize");
    EXPECT_TRUE(memo(fn).isEmpty());
    click(fn, "btnFNGetDocumentSize");
    EXPECT_EQ(memo(fn).size(), 2);

    // The counters sync leaves the memo as it was and shows nothing.
    clearJournal();
    click(fn, "btnFNCountersSync");
    EXPECT_EQ(memo(fn).size(), 2);
    EXPECT_EQ(calls(), "FNCountersSync→0");

    // A failing checked call ends silently with the memo empty.
    EmuWorld().scripts().next(TFendrixMember::FNGetSerial, 3);
    // The scripted failure clears the memo and shows no dialog; the next call succeeds and shows
    // the serial.
    click(fn, "btnFNGetSerial");
    EXPECT_TRUE(memo(fn).isEmpty());
    EXPECT_TRUE(dialogs->messages().isEmpty());
    click(fn, "btnFNGetSerial");
    EXPECT_EQ(memo(fn), QStringList {Line("Номер ФН", EmuFN::Serial(device()))});

    setText(fn, "edtRequestType", "3");
    clearJournal();
    click(fn, "btnFNResetState");
    // The request type from the field is set before FNResetState.
    EXPECT_EQ(journal(), "RequestType=3; FNResetState→0");
}

TEST_F(TFiscalPagesTest, OKPKeyUpdateSendsTheRawCommandAndNamesTheAnswer)
{
    // Answer 2 reports success, 254 the error text, and any other value "Неизвестный ответ".
    struct {
        int answer;
        QStringList lines;
    } cases[] = {
        {2, {"Результат обновления ключей ОКП: ", "Успешно. 2 ключа обновлено"}},
        {254,
            {"Результат обновления ключей ОКП: ", "Ошибка. См. напечатанное.",
                " Либо не поддерживается данной прошивкой,", " либо ключи уже обновлены"}},
        {3, {"Результат обновления ключей ОКП: ", "Неизвестный ответ"}},
    };
    for (const auto& c : cases) {
        device().config().okpAnswer = c.answer;
        clearJournal();
        click(fn, "btnFNUpdateOKPKeys");
        EXPECT_EQ(memo(fn), c.lines) << c.answer;
        // The same six raw bytes are sent for every answer.
        EXPECT_EQ(journal(), "BinaryConversion=1; TransferBytes=FE E1 1E 00 00 00; ExchangeBytes→0") << c.answer;
    }
    // Marking code 0xFEE1, the first two bytes sent, as unsupported leaves the memo empty.
    device().config().unsupportedRawCodes = {0xFEE1};
    click(fn, "btnFNUpdateOKPKeys");
    EXPECT_TRUE(memo(fn).isEmpty());
}

TEST_F(TFiscalPagesTest, SavingTheMemoWritesItsLines)
{
    click(fn, "btnFNGetCurrentSessionParams");
    const QString path = QDir::temp().filePath("fn_memo_test.txt");
    QFile::remove(path);
    dialogs->paths.enqueue(path);
    clearJournal();
    click(fn, "btnSaveAs");
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_EQ(dialogs->shown[0].kind, TShownDialog::SaveFile);
    EXPECT_EQ(dialogs->shown[0].defaultSuffix, "txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file holds the memo lines in Windows-1251, each ended by CR LF, including the last.
    EXPECT_EQ(file.readAll(), StringToWin1251(memo(fn).join("\r\n") + "\r\n"));
    EXPECT_EQ(journal(), QString());
    file.close();
    QFile::remove(path);

    // Cancelling the choice writes nothing.
    click(fn, "btnSaveAs");
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(TFreshFNTest, TableWritesFollowTheModelTypeAndTheFFDVersion)
{
    struct {
        int modelId;
        int ffd;
        bool field21;
        bool field22;
    } cases[] = {{6, 4, true, true}, {6, 2, true, false}, {16, 4, false, false}};
    for (const auto& c : cases) {
        TEmuWorldConfig config;
        config.devices[0].fnPhase = TEmuFNPhase::Fresh;
        config.devices[0].modelId = c.modelId;
        // Each case rebuilds the emulator with a fresh storage so earlier registrations do not
        // carry over.
        ResetEmuWorld(std::move(config));
        EmuTables::SetField(device(), 17, 1, 17, c.ffd);
        click(fisc, "btnFNBeginFiscalization");
        clearJournal();
        click(fisc, "btnFNFiscalization");
        const QString j = journal();
        EXPECT_TRUE(j.contains("FNBuildRegistrationReport→0")) << c.modelId;
        EXPECT_EQ(j.contains("FieldNumber=21"), c.field21) << c.modelId << " " << c.ffd;
        EXPECT_EQ(j.contains("FieldNumber=22"), c.field22) << c.modelId << " " << c.ffd;
        EXPECT_EQ(j.contains("FieldNumber=17; ReadTable"), c.modelId != 16) << c.modelId;
        EXPECT_FALSE(j.contains("ModelParamNumber=75")); // not an automatic register
    }
}

TEST_F(TFreshFNTest, ATimeZoneChosenBeforeAWorkModeClickIsNotWritten)
{
    click(fisc, "btnFNBeginFiscalization");
    choose(fisc, "cbTimeZone", 4);
    // Index 4 is the fifth zone, as the tooltip shows.
    EXPECT_TRUE(control<QComboBox>(fisc, "cbTimeZone")->toolTip().startsWith("5-я часовая зона (МСК+3"));
    // Ticking a work mode resets the time zone to index -1, so field 66 is not written and
    // WorkMode is 2.
    tick(fisc, "chbWorkMode1");
    EXPECT_EQ(control<QComboBox>(fisc, "cbTimeZone")->currentIndex(), -1);
    clearJournal();
    click(fisc, "btnFNFiscalization");
    EXPECT_FALSE(journal().contains("FieldNumber=66"));
    EXPECT_TRUE(journal().contains("WorkMode=2;"));
}

TEST_F(TFreshFNTest, ResultsFillTheOFDINNFromTheTableOnlyForTheLastRegistration)
{
    EmuTables::SetField(device(), 18, 1, 12, QString());
    EmuTables::SetField(device(), 18, 1, 21, 0);
    click(fisc, "btnFNBeginFiscalization");
    tick(fisc, "chbWorkMode1");
    // Work modes 1, 2 and 4 give 2 + 4 + 16 = 22.
    tick(fisc, "chbWorkMode2");
    tick(fisc, "chbWorkMode4");
    click(fisc, "btnFNFiscalization");
    // The table values change after registration; only the results of the last registration read
    // them from table 18.
    EmuTables::SetField(device(), 18, 1, 12, QStringLiteral("7704211201"));
    EmuTables::SetField(device(), 18, 1, 21, 5);
    tick(fisc, "chbWorkMode4", false);
    tick(fisc, "chbWorkmode0");

    click(fisc, "btnFNGetFiscalizationResult");
    QStringList lines = memo(fisc);
    EXPECT_EQ(lines.value(3), Line("ИНН ОФД", "7704211201"));
    EXPECT_TRUE(lines.contains(Line("Расширенные признаки работы ККТ", "5")));
    EXPECT_EQ(text(fisc, "edtWorkMode"), "22");
    EXPECT_EQ(text(fisc, "edtWorkModeEx"), "5");
    // The results restore the boxes from the stored mode, unticking chbWorkmode0 (spelled as it
    // stands) and ticking chbWorkMode4 again.
    EXPECT_FALSE(ticked(fisc, "chbWorkmode0"));
    EXPECT_TRUE(ticked(fisc, "chbWorkMode4"));

    click(fisc, "btnFNGetFiscalizationResultByNumber");
    lines = memo(fisc);
    // By number, the stored registration values are shown: an empty OFD INN and extended mode 0.
    EXPECT_EQ(lines.value(3), Line("ИНН ОФД", ""));
    EXPECT_TRUE(lines.contains(Line("Расширенные признаки работы ККТ", "0")));
    EXPECT_EQ(text(fisc, "edtWorkModeEx"), "0");
}
