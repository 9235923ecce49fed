#pragma once
// Receipts of an emulated device: the open receipt with its items, discounts and charges, the
// legacy item operations and closings, the fiscal storage's item operation and extended close,
// correction receipts, cancelling, cash in and out (emuReceipts.cpp), and the session reports
// (X, departments, taxes, operation registers, cashiers, hours, goods, Z reports kept in a
// buffer: emuSessionReports.cpp). Closing a receipt moves the cash and operation registers,
// prints it and, on a device with a fiscal storage, makes its fiscal document.
#include "emulator/families/emuFN.h"

#include <QHash>
#include <QMap>

#include <functional>

class TEmuCall;

// One line of the open receipt.
struct TEmuReceiptItem {
    TEmuFNItem item; // name, price, quantity, sum (negative for a storno), tax, signs, tags
    int department = 1; // 1-16
    bool storno = false;
};

// The receipts of the current session that share a key of a session report: how many, and
// their sum.
struct TEmuSessionTotal {
    int receipts = 0;
    Currency sum;
};

// The lines of the current session's receipts that share an item name: the quantity (storno
// lines take theirs away) and the sum.
struct TEmuWareTotal {
    QString name;
    double quantity = 0;
    Currency sum;
};

// What the session reports need of the session's receipts, kept as running totals as each
// receipt closes, so that nothing reads the session's receipts one by one. A ware first sold is
// added at the end, so that a new one does not move the bytes of those before it.
struct TEmuSessionTotals {
    static constexpr int Cashiers = 31; // operator numbers 0-30
    QMap<int, TEmuSessionTotal> cashiers; // by operator number
    QMap<int, TEmuSessionTotal> hours; // by the hour the receipt closed, 0-23
    QList<TEmuWareTotal> wares; // in the order first sold
    QHash<QString, qsizetype> wareIndex; // where each ware is in `wares` (not kept: made on use)
};

struct TEmuReceiptState : TEmuFamilyState {
    TEmuReceiptState() = default;
    explicit TEmuReceiptState(TEmuDevice&) { }
    bool open = false;
    int checkType = 0; // the legacy type: 0 sale, 1 buy, 2 sale return, 3 buy return
    // 0 an ordinary receipt, 1 an item-based correction, 2 a correction built from its sums.
    int correction = 0;
    QList<TEmuReceiptItem> items;
    Currency discounts;
    Currency charges;
    TEmuSessionTotals session;
    QList<QStringList> zBuffer; // Z reports taken into the buffer, not printed yet
    int kpkNumber = 0;
};

namespace EmuReceipts {
// Register layout (legacy receipt type o = 0..3, department d = 1..16).
constexpr int CashDepartmentReceipt = 0; // + (d - 1) * 4 + o
constexpr int CashDepartmentSession = 64; // + (d - 1) * 4 + o
constexpr int CashDiscountSession = 132; // + o
constexpr int CashChargeSession = 140; // + o
constexpr int CashPaymentSession = 144; // + payment kind * 4 + o
constexpr int CashTaxSession = 160; // + tax * 4 + o
constexpr int CashCorrectionSession = 184; // + o
constexpr int CashTotalSession = 188; // + o
constexpr int CashNonClearable = 192; // + o
constexpr int CashInDrawer = 241;
constexpr int CashIncomeSession = 242;
constexpr int CashOutcomeSession = 243;
constexpr int OpDepartmentSession = 0; // + (d - 1) * 4 + o
constexpr int OpReceiptsSession = 64; // + o
constexpr int OpReceiptNumber = 68; // + o
constexpr int OpDiscountsSession = 72; // + o
constexpr int OpChargesSession = 76; // + o
constexpr int OpCancelledSession = 80; // + o
constexpr int OpDocumentNumber = 148;
constexpr int OpIncomesSession = 149;
constexpr int OpOutcomesSession = 150;
constexpr int OpIncomeNumber = 151;
constexpr int OpOutcomeNumber = 152;
constexpr int OpCancelledDocuments = 153;
constexpr int OpXReportNumber = 154;
constexpr int OpXReportsSession = 155;
constexpr int OpZReportNumber = 156;

bool IsOpen(TEmuDevice& device);
// The open receipt's total after its discounts and charges.
Currency Total(TEmuDevice& device);
QList<TEmuReceiptItem> Items(TEmuDevice& device);
// Attaches a tag to the last item of the open receipt (refused without one).
int AttachToLastItem(TEmuDevice& device, const TEmuFNTag& tag);
// Drops the open receipt without a trace (the fiscal storage dropped its open document).
void Drop(TEmuDevice& device);
// The session's totals as a report prints them.
QStringList SessionLines(TEmuDevice& device);
// Counts a receipt closed at `time` by `operatorNumber` for `total`, and each line of it, in the
// session's running totals; false (and nothing counted) for an operator or a time the register
// has not.
bool CountReceipt(TEmuSessionTotals& totals, const QDateTime& time, int operatorNumber, Currency total);
void CountLine(TEmuSessionTotals& totals, const TEmuReceiptItem& line);
// Zeroes the session's registers and forgets its receipts (a Z report).
void ClearSession(TEmuDevice& device);
} // namespace EmuReceipts

namespace EmuReceipts {
// The rows of a list of a record as the previous layout kept them: `each` is called with each
// row's index and bytes in index order; false when the rows could not be read or `each` refused
// one.
using TLayout2Rows = std::function<bool(int list, const std::function<bool(qint64, const QByteArray&)>& each)>;
// The receipts record of layout 2 (the open receipt, and the session's receipts and lines as rows
// of lists 0 and 1) as layout 3 keeps it (the session's running totals in the record): false when
// the record or a row fails decoding or its checks, or the rows could not be read.
bool RecordFromLayout2(const QByteArray& record, const TLayout2Rows& rows, QByteArray& upgraded);
// The receipts record of layout 1 (Qt's data stream; the session's receipts and lines as rows of
// lists 0 and 1 holding the elements alone) as layout 2 kept it: the record, and the rows of
// lists 0 and 1 (each its index, then the element). False when the record or a row fails
// decoding, or the rows could not be read.
struct TLayout2Receipts {
    QByteArray record;
    QList<QByteArray> receipts;
    QList<QByteArray> lines;
};
bool Layout2FromLayout1(const QByteArray& record, const TLayout2Rows& rows, TLayout2Receipts& upgraded);
} // namespace EmuReceipts
