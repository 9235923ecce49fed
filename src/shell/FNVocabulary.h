#pragma once
// Texts for the numbers the fiscal storage reports: document types and error codes,
// and the count of updated keys in a key-update status.
#include <QString>

// Type of a document found in the fiscal storage.
QString FNFindDocumentTypeToStr(int code);
// Type of the document open in the fiscal storage (the status codes differ from the above).
QString FNStatusDocumentTypeToStr(int code);
// Text of a fiscal storage error code.
QString GetFNErrorDescription(int code);

// The number of updated keys held in bits 2 and up of a key-update status.
int GetKeysCount(int status);
