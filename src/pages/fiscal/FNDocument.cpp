/*
 * Copies a found fiscal document from the driver's properties into a TFNFoundDocument, then writes
 * it as report lines. AddFoundDocument adds the type and OFD-ticket lines, and AddDocumentData
 * picks a helper by DocumentType. Each helper begins with AddHead, the date, the document number
 * and the fiscal sign. Types without a case get only the first two lines.
 */
#include "FNDocument.h"

#include "FNTexts.h"
#include "common/text/ReportLines.h"
#include "common/text/Texts.h"
#include "common/text/ValueTexts.h"
#include "driver/Fendrix.h"
#include "shell/FNVocabulary.h"

namespace {

void AddHead(TReportLines& report, const TFNFoundDocument& doc)
{
    report.AddLine(GetRes("Дата"), DateOrTimeStr(doc.DateTime));
    report.AddLine(GetRes("Номер ФД"), UnsignedText(doc.DocumentNumber));
    report.AddLine(GetRes("Фискальный признак"), UnsignedText(doc.FiscalSign));
}

void AddRegistrationFields(TReportLines& report, const TFNFoundDocument& doc)
{
    report.AddLine(GetRes("ИНН"), doc.INN);
    report.AddLine(GetRes("ИНН ОФД"), doc.INNOFD);
    report.AddLine(GetRes("Рег. номер ККТ"), doc.KKTRegistrationNumber);
    AddBitLines(report, GetRes("Код сист. налогообложения"), doc.TaxType, TaxSystemBitTexts(), 6);
    AddBitLines(report, GetRes("Режим работы"), doc.WorkMode, WorkModeBitTexts(), 6);
    AddBitLines(report, GetRes("Расширенные признаки работы ККТ"), doc.WorkModeEx, WorkModeExBitTexts(), 4);
}

// Registration report.
void AddDoc1(TReportLines& report, const TFNFoundDocument& doc)
{
    AddHead(report, doc);
    AddRegistrationFields(report, doc);
}

// Session opening and closing reports.
void AddDoc2(TReportLines& report, const TFNFoundDocument& doc)
{
    AddHead(report, doc);
    report.AddLine(GetRes("Номер смены"), QString::number(doc.SessionNumber));
}

// Receipts, strict-reporting forms and correction receipts.
void AddDoc3(TReportLines& report, const TFNFoundDocument& doc)
{
    AddHead(report, doc);
    report.AddLine(GetRes("Тип операции"), QString::number(doc.OperationType));
    report.AddLine(GetRes("Сумма операции"), FixedToStr(doc.Summ1.toDouble()));
}

// Fiscal-mode closing report.
void AddDoc6(TReportLines& report, const TFNFoundDocument& doc)
{
    AddHead(report, doc);
    report.AddLine(GetRes("ИНН"), doc.INN);
    report.AddLine(GetRes("Рег. номер ККТ"), doc.KKTRegistrationNumber);
}

// Re-registration report.
void AddDoc11(TReportLines& report, const TFNFoundDocument& doc)
{
    AddHead(report, doc);
    AddRegistrationFields(report, doc);
    report.AddLine(GetRes("Код причины перерегистрации"), QString::number(doc.RegistrationReasonCode));
    // The extended reason code is passed as an unsigned 32-bit value.
    AddRegistrationReasonLines(report, static_cast<quint32>(doc.RegistrationReasonCodeEx));
}

// Settlement-state report.
void AddDoc21(TReportLines& report, const TFNFoundDocument& doc)
{
    AddHead(report, doc);
    report.AddLine(GetRes("Кол-во неподтвержд. документов"), QString::number(doc.DocumentCount));
    // The date of the first unconfirmed document comes from the second date and time.
    report.AddLine(GetRes("Дата 1-го неподтвержд. документа"), DateOrTimeStr(doc.DateTime2));
}

} // namespace

TFNFoundDocument ReadFoundDocument(const TFendrix& driver)
{
    TFNFoundDocument doc;
    doc.DocumentType = driver.DocumentType();
    doc.OFDTicketReceived = driver.OFDTicketReceived();
    // SumDateTime joins the driver's separate date and time into one value.
    doc.DateTime = SumDateTime(driver.Date(), driver.Time());
    doc.DocumentNumber = driver.DocumentNumber();
    doc.FiscalSign = driver.FiscalSign();
    doc.INN = driver.INN();
    doc.INNOFD = driver.INNOFD();
    doc.KKTRegistrationNumber = driver.KKTRegistrationNumber();
    doc.TaxType = driver.TaxType();
    doc.WorkMode = driver.WorkMode();
    doc.WorkModeEx = driver.WorkModeEx();
    doc.RegistrationReasonCode = driver.RegistrationReasonCode();
    doc.RegistrationReasonCodeEx = driver.RegistrationReasonCodeEx();
    doc.SessionNumber = driver.SessionNumber();
    doc.OperationType = driver.OperationType();
    doc.Summ1 = driver.Summ1();
    doc.DocumentCount = driver.DocumentCount();
    // The second date-time is read for every document, but only type 21 shows it.
    doc.DateTime2 = SumDateTime(driver.Date2(), driver.Time2());
    return doc;
}

void AddFoundDocument(TReportLines& report, const TFNFoundDocument& doc)
{
    report.AddLine(GetRes("Тип фиск. документа"),
        QString::number(doc.DocumentType) + QStringLiteral(", ") + FNFindDocumentTypeToStr(doc.DocumentType));
    report.AddLine(GetRes("Получена ли квитанция из ОФД"), BoolToYesNo(doc.OFDTicketReceived));
    AddDocumentData(report, doc);
}

void AddDocumentData(TReportLines& report, const TFNFoundDocument& doc)
{
    // Types share helpers: 5 is shown like 2, and 4 and 31 like 3; for example, type 4 gets the
    // head, the operation type and the amount.
    switch (doc.DocumentType) {
    case 1: AddDoc1(report, doc); break;
    case 2:
    case 5: AddDoc2(report, doc); break;
    case 3:
    case 4:
    case 31: AddDoc3(report, doc); break;
    case 6: AddDoc6(report, doc); break;
    case 11: AddDoc11(report, doc); break;
    case 21: AddDoc21(report, doc); break;
    // Any other type adds no data lines.
    default: break;
    }
}
