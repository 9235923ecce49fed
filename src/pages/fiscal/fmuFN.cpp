/*
 * Lays out the fiscal storage status page and runs its commands through the driver. Each handler
 * opens a TPageBracket and clears the memo, usually through NewReport. It then calls one driver
 * method, and either Check raises on a failed result or the handler reads the driver's result
 * properties into report lines. Values from the request-type and document-number edits are copied
 * into driver properties just before the call that uses them. FNTexts and FNDocument turn the raw
 * values into the lines shown.
 */
#include "fmuFN.h"

#include "FNDocument.h"
#include "FNTexts.h"
#include "common/errors/Dialogs.h"
#include "common/numbers/Bits.h"
#include "common/numbers/IntText.h"
#include "common/settings/ParamStore.h"
#include "common/text/Texts.h"
#include "common/text/ValueTexts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"
#include "shell/FNVocabulary.h"
#include "shell/ReportMemo.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>

using namespace Layouting;

namespace {

// The password field of the key-update command: a value of the program's settings store
// ("OKPKeysPassword"), by default the administrator's password.
quint32 OKPCommandPassword()
{
    constexpr quint32 DefaultPassword = 30;
    const auto store = OpenParamsForRead();
    if (!store)
        return DefaultPassword;
    bool ok = false;
    const quint32 value = store->value(QStringLiteral("OKPKeysPassword"), DefaultPassword).toUInt(&ok);
    // Falls back to the default when no settings store opens or when the stored value is not an
    // unsigned number.
    return ok ? value : DefaultPassword;
}

// A text with line breaks as memo lines.
void AddTextLines(TReportLines& report, const QString& text)
{
    // Only CR LF separates lines, so a lone LF stays inside one memo line.
    for (const QString& line : text.split(QStringLiteral("\r\n")))
        report.Add(line);
}

} // namespace

TfmFN::TfmFN(QWidget* parent) : TPage(parent)
{
    setWindowTitle(GetRes("Состояние ФН"));

    // A button whose hint is the driver method it stands for (its name without "btn").
    auto button = [this](const char* name, const char* caption, auto handler, const char* hint = nullptr) {
        QPushButton* b = Button(name, caption, handler);
        // name + 3 skips the "btn" prefix, so "btnFNGetSerial" gets the hint "FNGetSerial". An
        // explicit hint replaces this where the button calls a differently named method or needs a
        // note.
        b->setToolTip(hint ? QString::fromUtf8(hint) : QString::fromLatin1(name + 3));
        return b;
    };
    // Turns a parameterless driver method into a click handler that runs CallChecked; the member
    // pointer is captured by value.
    auto checked = [this](int (TFendrix::*method)()) { return [this, method] { CallChecked(method); }; };

    Memo = NewReportMemo(this, "Memo");
    edtRequestType = NewEdit(this, "edtRequestType", QStringLiteral("0"));
    edtRequestType->setToolTip(QStringLiteral("RequestType"));
    edtDocumentNumber = NewEdit(this, "edtDocumentNumber", QStringLiteral("0"));
    edtDocumentNumber->setToolTip(QStringLiteral("DocumentNumber"));
    SetNumberKeyFilter(edtRequestType);
    SetDigitKeyFilter(edtDocumentNumber);

    // Rows hold two buttons each. btnFNCloseSession runs PrintReportWithCleaning, which is why it
    // carries the hint "FNCloseSession".
    Grid buttons {
        {button("btnFNGetStatus", "Запрос статуса ФН", [this] { FNGetStatus(); }),
            button("btnFNGetSerial", "Запрос номера ФН", [this] { FNGetSerial(); })},
        {button("btnFNGetExpirationTime", "Запрос срока действ. ФН", [this] { FNGetExpirationTime(); }),
            button("btnFNGetVersion", "Запрос версии ФН", [this] { FNGetVersion(); })},
        {button("btnFNGetImplementation", "Запрос исполнения ФН", [this] { FNGetImplementation(); }),
            button("btnFNGetDocumentSize", "Запрос размера док-та в ФН", [this] { FNGetDocumentSize(); })},
        {button("btnFNGetOSUSupportStatus", "Запрос статуса поддержки ОСУ", [this] { FNGetOSUSupportStatus(); }),
            button(
                "btnFNGetFreeMemoryResource", "Запр. ресурса своб. памяти ФН", [this] { FNGetFreeMemoryResource(); })},
        {button("btnFNCountersSync", "Синхр регистры со счетч. ФН", [this] { FNCountersSync(); }),
            button("btnFNGetCurrentSessionParams", "Параметры текущей смены", [this] { FNGetCurrentSessionParams(); })},
        {button("btnFNBeginOpenSessioin", "Начать откр. смены в ФН", checked(&TFendrix::FNBeginOpenSession),
             "FNBeginOpenSession"),
            button("btnFNOpenSession", "Открыть смену в ФН", [this] { OpenSession(); })},
        {button("btnFNBeginCloseSession", "Начать закр. смены в ФН", checked(&TFendrix::FNBeginCloseSession)),
            button("btnFNCloseSession", "Закрыть смену в ФН", checked(&TFendrix::PrintReportWithCleaning),
                "FNCloseSession")},
        {button("btnBeginCalculationStateReport", "Начать отчет о сост. расчетов",
             checked(&TFendrix::FNBeginCalculationStateReport), "FNBeginCalculationStateReport"),
            button(
                "btnBuildCalculationStateReport", "Сформ. отчет о сост. расчетов",
                [this] { BuildCalculationStateReport(); }, "FNBuildCalculationStateReport")},
        {button("btnFNCancelDocument", "Отменить документ в ФН", checked(&TFendrix::FNCancelDocument)),
            button(
                "btnFNUpdateOKPKeys", "Обновление ключей ОКП", [this] { UpdateOKPKeys(); },
                "Требуется прошивка 13.02.23 и новее")},
        {button("btnFNBeginCloseFiscalMode", "Начать закр. фиск. режима", checked(&TFendrix::FNBeginCloseFiscalMode)),
            button("btnFNCloseFiscalMode", "Закрыть фиск. режим", [this] { FNCloseFiscalMode(); })},
    };
    Column {
        Row {
            Column {
                Memo,
                Row {button(
                         "btnSaveAs", "Сохранить...", [this] { SaveAs(); }, "FNFindDocument"),
                    st},
            },
            Column {
                buttons,
                Form {
                    {GetRes("Код запроса:"), edtRequestType,
                        button("btnFNResetState", "Сбросить состояние ФН", [this] { FNResetState(); })},
                    {GetRes("№ документа:"), edtDocumentNumber,
                        button("btnFNFindDocument", "Найти фиск. документ", [this] { FNFindDocument(); })},
                    {button("btnFNReadFiscalBarcode", "Прочитать QR чека", [this] { FNReadFiscalBarcode(); })},
                },
                st,
            },
        },
    }
        .attachTo(this);
}

TReportLines TfmFN::NewReport()
{
    Memo->clear();
    // Clearing first means each command's report replaces the previous one instead of being
    // appended to it.
    return TReportLines(Memo, 24, 40);
}

void TfmFN::CallChecked(int (TFendrix::*method)())
{
    // Used by commands whose only output is their result. The memo is cleared so that no earlier
    // report stays on screen next to the new outcome.
    TPageBracket bracket(*this);
    Memo->clear();
    // The .* operator calls the chosen member on the bracket's driver, and Check raises on a
    // non-zero result.
    Check((bracket.driver().*method)());
}

void TfmFN::FNGetStatus()
{
    TPageBracket bracket(*this);
    TReportLines report = NewReport();
    TDriver& driver = bracket.driver();
    // Check runs before AddStatusReport, so the status properties are read only after a successful
    // FNGetStatus.
    Check(driver.FNGetStatus());
    AddStatusReport(driver, report);
}

void TfmFN::AddStatusReport(TDriver& driver, TReportLines& report)
{
    const int lifeState = driver.FNLifeState();
    report.AddSeparator();
    report.AddLine(GetRes("Состояние фазы жизни"), HexAndDecimal(lifeState));
    report.AddSeparator();
    const char* phases[] = {"Проведена настройка ФН", "Открыт фискальный режим", "Закрыт фискальный режим",
        "Закончена передача фискальных данных в ОФД"};
    // Bits 0 to 3 of the life state are the four phases; for example, a value of 3 shows the first
    // two phases as set.
    for (int bit = 0; bit < 4; ++bit)
        report.AddLine(QStringLiteral("  ") + GetRes(phases[bit]), GetBitStr(lifeState, bit));
    report.AddSeparator();
    const int document = driver.FNCurrentDocument();
    report.AddLine(GetRes("Текущий документ"), HexAndText(document, FNStatusDocumentTypeToStr(document)));
    const int data = driver.FNDocumentData();
    report.AddLine(GetRes("Данные документа"), HexAndText(data, FNDocumentDataToStr(data)));
    const int session = driver.FNSessionState();
    report.AddLine(GetRes("Состояние смены"), HexAndText(session, FNSessionStateToStr(session)));
    report.AddLine(GetRes("Флаги предупреждения"), HexAndDecimal(driver.FNWarningFlags()));
    // The device reports date and time separately, and SumDateTime joins them for one line.
    report.AddLine(GetRes("Дата и время ФН"), DateOrTimeStr(SumDateTime(driver.Date(), driver.Time())));
    report.AddLine(GetRes("Номер ФН"), driver.SerialNumber());
    // Shown unsigned so that a number above 2^31 - 1 does not print as negative.
    report.AddLine(GetRes("Номер последнего ФД"), UnsignedText(driver.DocumentNumber()));
}

void TfmFN::FNGetSerial()
{
    TPageBracket bracket(*this);
    TReportLines report = NewReport();
    TDriver& driver = bracket.driver();
    Check(driver.FNGetSerial());
    report.AddLine(GetRes("Номер ФН"), driver.SerialNumber());
}

void TfmFN::FNGetExpirationTime()
{
    TPageBracket bracket(*this);
    TReportLines report = NewReport();
    TDriver& driver = bracket.driver();
    Check(driver.FNGetExpirationTime());
    report.AddLine(GetRes("Срок действия ФН"), DateOrTimeStr(driver.Date()));
    report.AddLine(GetRes("Кол-во оставшихся отчетов о перерегистрации"), QString::number(driver.FreeRegistration()));
    report.AddLine(GetRes("Выполнено отчетов о перерегистрации"), QString::number(driver.RegistrationNumber()));
}

void TfmFN::FNGetVersion()
{
    TPageBracket bracket(*this);
    TReportLines report = NewReport();
    TDriver& driver = bracket.driver();
    Check(driver.FNGetVersion());
    report.AddLine(GetRes("Версия ПО ФН"), driver.FNSoftVersion());
    const int type = driver.FNSoftType();
    report.AddLine(GetRes("Тип ПО ФН"), HexAndText(type, FNVersionTypeToStr(type)));
}

void TfmFN::FNGetImplementation()
{
    TPageBracket bracket(*this);
    TReportLines report = NewReport();
    TDriver& driver = bracket.driver();
    // The result code is tested here instead of calling Check, so a failed request leaves the memo
    // empty without raising an error; the next three queries do the same.
    driver.FNGetImplementation();
    if (driver.ResultCode() == 0)
        report.AddLine(GetRes("Исполнение ФН:"), driver.FNImplementation());
}

void TfmFN::FNGetDocumentSize()
{
    TPageBracket bracket(*this);
    TReportLines report = NewReport();
    TDriver& driver = bracket.driver();
    driver.FNGetDocumentSize();
    if (driver.ResultCode() != 0)
        return;
    report.AddLine(GetRes("Размер текущего документа для ОФД, байт"), QString::number(driver.DocumentSize()));
    report.AddLine(GetRes("Размер текущего уведомления о реализации маркированных товаров для ОИСМ, байт"),
        QString::number(driver.NotificationSize()));
}

void TfmFN::FNGetOSUSupportStatus()
{
    TPageBracket bracket(*this);
    TReportLines report = NewReport();
    TDriver& driver = bracket.driver();
    driver.FNGetOSUSupportStatus();
    if (driver.ResultCode() == 0)
        report.AddLine(GetRes("Статус поддержки ОСУ:"), OSUSupportStatusToStr(driver.FNOSUSupportStatus()));
}

void TfmFN::FNGetFreeMemoryResource()
{
    TPageBracket bracket(*this);
    TReportLines report = NewReport();
    TDriver& driver = bracket.driver();
    driver.FNGetFreeMemoryResource();
    if (driver.ResultCode() != 0)
        return;
    report.AddLine(GetRes("Ресурс данных 5 летнего хранения"),
        UnsignedText(driver.FN5YearResource()) + QLatin1Char(' ') + GetRes("документов"));
    report.AddLine(GetRes("Ресурс данных 30 дневного хранения"),
        UnsignedText(driver.FN30DayResource()) + QLatin1Char(' ') + GetRes("Кб"));
    const int percentage = driver.FNMarkingFillPercentage();
    // A negative percentage is left out of the report.
    if (percentage >= 0)
        report.AddLine(GetRes("Процент заполнения оласти хранения увед. о реализации маркир. товара"),
            QString::number(percentage) + QStringLiteral(" %"));
}

void TfmFN::FNCountersSync()
{
    // Only the result panel tells the outcome.
    TPageBracket bracket(*this);
    bracket.driver().FNCountersSync();
}

void TfmFN::OpenSession()
{
    TPageBracket bracket(*this);
    TReportLines report = NewReport();
    TDriver& driver = bracket.driver();
    Check(driver.OpenSession());
    // The key-update fields are read only after both OpenSession and GetShortECRStatus have
    // succeeded.
    Check(driver.GetShortECRStatus());
    report.Add(GetRes("Состояние обновления ключей:"));
    AddTextLines(report, GetUpdateKeysResult(driver.UpdateKeysResultCode(), driver.UpdateKeysStatus()));
}

void TfmFN::BuildCalculationStateReport()
{
    TPageBracket bracket(*this);
    TReportLines report = NewReport();
    TDriver& driver = bracket.driver();
    Check(driver.FNBuildCalculationStateReport());
    report.AddLine(GetRes("Номер ФД"), UnsignedText(driver.DocumentNumber()));
    report.AddLine(GetRes("Фискальный признак"), UnsignedText(driver.FiscalSign()));
    report.AddLine(GetRes("Кол-во неподтвержденных документов"), UnsignedText(driver.DocumentCount()));
    // For this command, Date and Time hold the date of the first unconfirmed document.
    report.AddLine(
        GetRes("Дата первого неподтвержденного документа"), DateOrTimeStr(SumDateTime(driver.Date(), driver.Time())));
}

void TfmFN::FNGetCurrentSessionParams()
{
    TPageBracket bracket(*this);
    TReportLines report = NewReport();
    TDriver& driver = bracket.driver();
    Check(driver.FNGetCurrentSessionParams());
    report.AddLine(GetRes("Номер смены"), QString::number(driver.SessionNumber()));
    report.AddLine(GetRes("Состояние смены"), QString::number(driver.FNSessionState()));
    report.AddLine(GetRes("Номер чека"), QString::number(driver.ReceiptNumber()));
}

void TfmFN::FNResetState()
{
    TPageBracket bracket(*this);
    Memo->clear();
    TDriver& driver = bracket.driver();
    // The request type is set on the driver before FNResetState, so the call sees the value from
    // the edit.
    driver.setRequestType(StrToInt(edtRequestType->text()));
    Check(driver.FNResetState());
}

void TfmFN::FNReadFiscalBarcode()
{
    TPageBracket bracket(*this);
    Memo->clear();
    TDriver& driver = bracket.driver();
    driver.setDocumentNumber(StrToInt(edtDocumentNumber->text()));
    Check(driver.FNReadFiscalBarcode());
    // The barcode text replaces the whole memo instead of being added as report lines.
    Memo->setPlainText(driver.BarCode());
}

void TfmFN::FNCloseFiscalMode()
{
    // The confirmation comes before the bracket, so cancelling never touches the driver.
    const TMsgResult answer = Dialogs().message(TMsgIcon::Warning, GetRes("Закрытие фискального режима?"),
        GetRes("Вы уверены, что хотите произвести закрытие фискального режима?\r\nДанное действие необратимо."),
        TMsgButtons::OkCancel, TMsgResult::Ok);
    if (answer != TMsgResult::Ok)
        return;
    TPageBracket bracket(*this);
    TReportLines report = NewReport();
    TDriver& driver = bracket.driver();
    Check(driver.FNCloseFiscalMode());
    report.AddLine(GetRes("Номер ФД"), UnsignedText(driver.DocumentNumber()));
    report.AddLine(GetRes("Фискальный признак"), UnsignedText(driver.FiscalSign()));
}

void TfmFN::FNFindDocument()
{
    TPageBracket bracket(*this);
    TReportLines report = NewReport();
    TDriver& driver = bracket.driver();
    driver.setDocumentNumber(StrToInt(edtDocumentNumber->text()));
    Check(driver.FNFindDocument());
    // ReadFoundDocument relies on the result properties that a successful FNFindDocument leaves in
    // the driver, so it must come after Check.
    AddFoundDocument(report, ReadFoundDocument(driver));
}

void TfmFN::UpdateOKPKeys()
{
    TPageBracket bracket(*this);
    TReportLines report = NewReport();
    // The command is two fixed bytes followed by the four password bytes, least significant first;
    // for example, 0x01020304 appends 04 03 02 01.
    QByteArray command = QByteArray::fromHex("FEE1");
    const quint32 password = OKPCommandPassword();
    for (int i = 0; i < 4; ++i)
        command.append(static_cast<char>((password >> (8 * i)) & 0xFF));
    QByteArray answer;
    Check(bracket.driver().SendCommand(command, answer));
    // An empty answer adds no result line, and only the first answer byte is decoded.
    if (answer.isEmpty())
        return;
    report.Add(GetRes("Результат обновления ключей ОКП: "));
    AddTextLines(report, OKPUpdateResultText(static_cast<quint8>(answer[0])));
}

void TfmFN::SaveAs() { SaveMemoAs(Memo); }
