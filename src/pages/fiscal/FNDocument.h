#pragma once
// A fiscal document as the fiscal storage reports it after a find by number, and its decoding
// into report lines: the type, the operator's ticket and the fields of that type.
#include "common/numbers/Currency.h"

#include <QDateTime>
#include <QString>

class TFendrix;
class TReportLines;

struct TFNFoundDocument {
    int DocumentType = 0;
    bool OFDTicketReceived = false;
    QDateTime DateTime; // Date + Time
    int DocumentNumber = 0; // shown unsigned
    int FiscalSign = 0; // shown unsigned
    QString INN;
    QString INNOFD;
    QString KKTRegistrationNumber;
    int TaxType = 0;
    int WorkMode = 0;
    int WorkModeEx = 0;
    int RegistrationReasonCode = 0;
    int RegistrationReasonCodeEx = 0; // shown unsigned
    int SessionNumber = 0;
    int OperationType = 0;
    Currency Summ1;
    int DocumentCount = 0;
    QDateTime DateTime2; // Date2 + Time2: the first unconfirmed document
};

// The result properties of the driver as they stand after FNFindDocument.
TFNFoundDocument ReadFoundDocument(const TFendrix& driver);

// "Тип фиск. документа", "Получена ли квитанция из ОФД", then the fields of the type.
void AddFoundDocument(TReportLines& report, const TFNFoundDocument& doc);
// The fields of the document's type after the common head; nothing for other types.
void AddDocumentData(TReportLines& report, const TFNFoundDocument& doc);
