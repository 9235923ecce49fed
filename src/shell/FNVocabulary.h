#pragma once
// Texts for the numbers the fiscal storage reports: document types and error codes,
// and the key-update state; the signs of a payment's subject.
#include "common/widgets/FormBuilder.h"

#include <QString>

#include <vector>

// Type of a document found in the fiscal storage.
QString FNFindDocumentTypeToStr(int code);
// Type of the document open in the fiscal storage (the status codes differ from the above).
QString FNStatusDocumentTypeToStr(int code);
// Text of a fiscal storage error code.
QString GetFNErrorDescription(int code);

// The number of updated keys held in bits 2 and up of a key-update status.
int GetKeysCount(int status);
// The key-update state after a short status request: the result text, and on a second line
// (after CR LF) the failure text when bit 0 or 1 of the status is set.
QString GetUpdateKeysResult(int resultCode, int status);

// The signs of the subject of a payment, code = the number before the point: 31 items, no
// codes 28 and 29; code 18 is named "Туристический налог".
std::vector<TComboItem> PaymentItemSigns();
