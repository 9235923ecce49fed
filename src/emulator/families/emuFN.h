#pragma once
// The fiscal storage (FN) of an emulated device: its phase, the open document, the session, the
// archive of fiscal documents and the registrations. This unit holds the state, the archive, the
// documents' TLV and the registration family: opening and building registration and
// re-registration reports, tags attached to the open document, cancelling it and the
// fiscalisation results. emuFNStatus holds the status queries, sessions, closing and the
// settlement-state report; emuFNArchive finding, reading and printing the documents of the archive;
// emuFNAccess the functions below that read and change the fiscal storage from outside a call.
//
// The archive is numbered 1..n without a gap. Its documents are rows of the register's memory,
// read one at a time when asked for and added one per document inside the call that makes it;
// the state keeps only the last number, the registrations' numbers and the count of documents
// waiting for the operator's ticket (the tickets are kept in the rows). A device without a store
// keeps its documents in the state itself, behind the same functions.
#include "common/numbers/Currency.h"
#include "emulator/EmuConfig.h"
#include "emulator/EmuDevice.h"
#include "emulator/EmuRecordBytes.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QVariant>

#include <functional>
#include <optional>

// A tag attached to a document: its number, its TagType and the value as sent.
struct TEmuFNTag {
    int number = 0;
    int type = 0;
    QVariant value;
    bool operator==(const TEmuFNTag&) const = default;
};

// One item of a receipt as its document keeps it (tag 1059).
struct TEmuFNItem {
    QString name;
    Currency price;
    double quantity = 0;
    Currency sum;
    int tax = 0; // the VAT rate code (1199)
    int paymentTypeSign = 0; // 1214
    int paymentItemSign = 0; // 1212
    QList<TEmuFNTag> tags; // the tags sent to the item
};

// The registration data of a registration or re-registration report.
struct TEmuFNRegistration {
    int reportType = 0; // the ReportTypeInt the report was opened with
    QString inn;
    QString rnm;
    QString innOFD; // empty when none was written
    int taxType = 0;
    int workMode = 0;
    int workModeEx = 0;
    int reasonCode = 0; // re-registrations only
    quint32 reasonCodeEx = 0; // re-registrations only
};

// One fiscal document of the archive. Everything but the ticket is fixed when it is made.
struct TEmuFNDocument {
    int number = 0; // from 1
    int type = 0; // find code (EmuFN::Find...)
    QDateTime dateTime;
    quint32 fiscalSign = 0;
    QList<TEmuFNTag> tags; // the tags sent while it was open
    QByteArray tlv; // its TLV bytes (the fiscal sign is derived from them)
    bool isRegistration = false;
    // Registration data: of a registration report, and the INN and registration number of the
    // fiscal-mode closing report.
    TEmuFNRegistration registration;
    int sessionNumber = 0; // session reports and receipts
    int receiptNumber = 0; // receipts: the number within the session
    int operationType = 0; // receipts: 1 sale, 2 sale return, 3 buy, 4 buy return
    Currency sum; // receipts: the total
    Currency cash; // receipts: paid in cash (net of the change)
    Currency electronic; // receipts: paid otherwise
    int taxSystem = 0; // receipts: the tax system bit (0: not recorded)
    QList<TEmuFNItem> items; // receipts: the items
    int unconfirmedCount = 0; // settlement-state report: documents without a ticket
    QDateTime firstUnconfirmed; // settlement-state report: the first of them (invalid: none)
    bool ticket = false; // the operator's ticket was received
};

class TEmuCall;

// A document looked up in the archive: the document, or why there is none, FNNoData for a number
// the archive does not hold, FNFailure for a document the register's memory cannot give back
// (with its description).
class TEmuFNFound {
public:
    TEmuFNFound(TEmuFNDocument document) : FDocument(std::move(document)) { }
    static TEmuFNFound missing();
    static TEmuFNFound failed(QString why);
    // Refused as the register refuses a document it cannot make (with `code`).
    static TEmuFNFound refused(int code, QString why);

    explicit operator bool() const { return FDocument.has_value(); }
    const TEmuFNDocument& operator*() const { return *FDocument; }
    const TEmuFNDocument* operator->() const { return &*FDocument; }
    int code() const { return FCode; }
    const QString& description() const { return FDescription; }
    // Gives the refusal's code, with its description put on the call.
    int refuse(TEmuCall& call) const;

private:
    TEmuFNFound(int code, QString description) : FCode(code), FDescription(std::move(description)) { }
    std::optional<TEmuFNDocument> FDocument;
    int FCode = 0;
    QString FDescription;
};

// One field of a document as its TLV and its text show it.
struct TEmuFNField {
    int tag = 0;
    QString name;
    QByteArray value; // TLV value bytes
    QString text; // the value as the document's text shows it
    QList<TEmuFNField> children; // the fields of a composite (an item), shown below it
};

struct TEmuFNState : TEmuFamilyState {
    explicit TEmuFNState(TEmuDevice& device);

    TEmuFNPhase phase = TEmuFNPhase::Fresh;
    QString serial;
    bool replaced = false; // a new FN, put in after the register was registered
    int registrationsLeft = 30;
    QDate expiry;
    bool sessionOpen = false;
    int sessionNumber = 0; // the session open, or the last one
    int receiptNumber = 0; // receipts in that session
    QDateTime sessionOpened;
    // Free resources: documents of 5-year storage, KB of 30-day storage, fill of the marking
    // notification area in per cent (-1: not reported).
    quint32 resource5Year = 250000;
    quint32 resource30Day = 512;
    int markingFill = 2;
    int warningFlags = 0;
    // The open document: its status code (0 none) and what was attached to it.
    int openDocument = 0;
    int openReportType = 0;
    QList<TEmuFNTag> openTags;
    // The archive: the number of its last document (0: empty), the numbers of the registration
    // documents in order, and how many documents wait for the operator's ticket.
    int lastDocument = 0;
    QList<int> registrations;
    int unconfirmed = 0;

    // Not kept (reached only through EmuFN's archive functions): the device, the documents of a
    // device without a store, and the last document, as made or read (dropped when the record
    // is read again).
    TEmuDevice* device;
    QList<TEmuFNDocument> unkept;
    std::optional<TEmuFNDocument> lastCache;

private:
    // The sessions and receipts of a storage that starts in fiscal mode.
    void SeedSessions(TEmuDevice& device);
};

namespace EmuFN {
// Status codes of the open document.
constexpr int DocRegistration = 1;
constexpr int DocOpenSession = 2;
constexpr int DocReceipt = 4;
constexpr int DocCloseSession = 8;
constexpr int DocCloseFiscalMode = 16;
constexpr int DocReregistrationNewFN = 18;
constexpr int DocReregistration = 19;
constexpr int DocCalculationReport = 23;
// Find codes of archive documents.
constexpr int FindRegistration = 1;
constexpr int FindOpenSession = 2;
constexpr int FindReceipt = 3;
constexpr int FindStrictForm = 4;
constexpr int FindCloseSession = 5;
constexpr int FindCloseFiscalMode = 6;
constexpr int FindOperatorConfirmation = 7;
constexpr int FindReregistration = 11;
constexpr int FindCalculationReport = 21;
constexpr int FindCorrectionReceipt = 31;
constexpr int FindCorrectionStrictForm = 41;

// True for the find codes of receipts and strict-reporting forms (with or without correction).
bool IsReceipt(int findCode);
// The fields of a document in TLV order (the tags sent to it follow them).
QList<TEmuFNField> DocumentFields(const TEmuFNDocument& document);
// The register's time (documents, sessions and the FN take it).
QDateTime Now(TEmuDevice& device);

// The text of a tag's value as a document shows it; a composite lists its tags.
QString TagText(const TEmuFNTag& tag);
// The value bytes of a tag in its TLV.
QByteArray TagBytes(const TEmuFNTag& tag);

// The sessions of a storage that starts in fiscal mode, after the registration that put it
// there: the documents its archive starts with (without their numbers), which the register's
// counters start from too.
QList<TEmuFNDocument> PresetHistory(TEmuDevice& device);

// FNLifeState bits of a phase (0 configured, 1 fiscal mode, 2 closed, 3 transfer done).
int LifeState(TEmuFNPhase phase);

// The largest amount a register takes and its documents keep, in kopecks: what the five bytes
// of the register's protocol hold.
constexpr qint64 MaxKopecks = (qint64(1) << 40) - 1;
// An amount within 0..MaxKopecks (`negative`: -MaxKopecks..MaxKopecks, a line taken back).
bool AmountInRange(Currency amount, bool negative = false);
// An item the register takes and a document keeps: its price and sum (negative: taken back) in
// range, a quantity above 0, the VAT rate's code 0..10, the payment's type 0..7 and its item's
// 0..255 (a byte of the document). The same check refuses a line and reads a record or a
// document back, so that nothing taken is found damaged.
bool ItemInRange(const TEmuFNItem& item);

// The record as layout 1 kept it at first, when the archive's documents were rows of the
// family (in Qt's data stream): the session's part as ever, then the registrations as positions
// in the archive (the document's number less one) and one bit per document, lowest first, set
// when its ticket came. Reads it into `s` (the last document is the number of bits) and gives
// the tickets; false when it is not whole or out of range.
bool LoadLayout1FirstForm(QByteArrayView bytes, TEmuFNState& s, QList<bool>& tickets);

// Test face: reading and seeding the fiscal storage.
TEmuFNPhase Phase(TEmuDevice& device);
QString Serial(TEmuDevice& device);
void SetSessionOpen(TEmuDevice& device, bool open);
int OpenDocument(TEmuDevice& device);
QList<TEmuFNTag> OpenTags(TEmuDevice& device);
// The whole archive, read document by document (tests only).
QList<TEmuFNDocument> Archive(TEmuDevice& device);
// The registration documents, oldest first.
QList<TEmuFNDocument> Registrations(TEmuDevice& device);
int RegistrationCount(TEmuDevice& device);
// The serial of the fiscal storage that replaces one with `serial`.
QString NextSerial(const QString& serial);
// Puts in a new fiscal storage: a new serial (derived from the old one when none is given),
// the fresh phase and an empty archive (kept at once).
void ReplaceFN(TEmuDevice& device, const QString& serial = {});
// Changes the tax systems of the last registration document in place (tests seeding a register
// registered with other systems).
void SetRegisteredTaxSystems(TEmuDevice& device, int taxSystems);

// The archive (under the device's lock, or taking it): a document of that number.
TEmuFNFound Document(TEmuDevice& device, int number);
// The number of documents, which is also the last one's number.
int DocumentCount(TEmuDevice& device);
// The registration document of a registration (1: the first); the last registration's.
TEmuFNFound Registration(TEmuDevice& device, int index);
TEmuFNFound LastRegistration(TEmuDevice& device);
// Reads the documents from..to in order, one at a time, while `fn` returns true; the failure
// of a read stops it and is given back (an empty range or a walk to its end gives missing()).
TEmuFNFound EachDocument(TEmuDevice& device, int from, int to, const std::function<bool(const TEmuFNDocument&)>& fn);
// The first document of a session with a number from..to (missing(): none).
TEmuFNFound NextInSession(TEmuDevice& device, int session, int from, int to);
// The first document still waiting for the operator's ticket (missing(): none).
TEmuFNFound FirstUnconfirmed(TEmuDevice& device);
// For other families: appends a document to the archive, giving it the next number, the
// register's time when it has none, its TLV and its fiscal sign. Gives the document as made,
// or the failure to keep it.
TEmuFNFound AddDocument(TEmuDevice& device, TEmuFNDocument document);
// Adds the document and prints its report on the call's stations: the title, then its fields as
// "name: text", then the extra lines and the fiscal sign. Gives the document made, or the
// failure to keep it (nothing printed).
TEmuFNFound MakeReport(TEmuCall& call, TEmuFNDocument document, const QString& title, const QStringList& extra = {});
// The record's archive agrees with the rows there are: the last document exists and the one
// after it does not, each registration is a document, the count waiting for a ticket fits.
bool ArchiveAgrees(TEmuFNState& state);
// The document's text as the register shows and prints it, line by line.
QStringList DocumentText(const TEmuFNDocument& document);
// Outputs of a document's stamp: Date and Time (split as the driver gives them),
// DocumentNumber, FiscalSign and FiscalSignAsString.
void OutDocumentStamp(TEmuCall& call, const TEmuFNDocument& document);
// Outputs of a registration report's data: INN, registration number, OFD INN, tax types,
// work modes and reason codes.
void OutRegistration(TEmuCall& call, const TEmuFNRegistration& registration);
// Documents without the operator's ticket.
int UnconfirmedCount(TEmuDevice& device);
// Gives the operator's ticket to the first `count` (-1: all) documents that wait for one, in a
// call; false when the memory could not be changed.
bool ConfirmFirst(TEmuDevice& device, int count);
// Test face: the same for the documents up to that number, kept at once with the count.
bool ConfirmUpTo(TEmuDevice& device, int number, int count = -1);
// The session: whether it is open and its number; a session open for more than 24 hours.
bool SessionOpen(TEmuDevice& device);
int SessionNumber(TEmuDevice& device);
bool SessionOver24h(TEmuDevice& device);
// Opens a session (a receipt in a closed session does so first): the next number, FD type 2.
// Refused (with its code) outside the fiscal mode or while a session is open.
int OpenSession(TEmuDevice& device);
void SetExpiry(TEmuDevice& device, const QDate& date);
void SetResources(TEmuDevice& device, quint32 fiveYear, quint32 thirtyDay, int markingFill);
} // namespace EmuFN

// One document as the register's memory keeps it (its ticket is kept beside it), and back: false
// when the bytes are no whole document of sound values.
QByteArray EmuEncodeDocument(const TEmuFNDocument& document);
// (`encoding`: layout 1's, when a file it wrote is brought up.)
bool EmuDecodeDocument(const QByteArray& bytes, TEmuFNDocument& document, TEmuEncoding encoding = TEmuEncoding::Plain);

// Saved fields of the parts the receipts keep too (EmuRecordFields.h).
template <typename Io> void Fields(Io& io, TEmuFNTag& x) { io(x.number, x.type, x.value); }
template <typename Io> void Fields(Io& io, TEmuFNItem& x)
{
    io(x.name, x.price, x.quantity, x.sum, x.tax, x.paymentTypeSign, x.paymentItemSign, x.tags);
}
bool Valid(const TEmuFNItem& x);
