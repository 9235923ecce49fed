#pragma once
// Receipts of an emulated device: the open receipt with its items, discounts and charges, the
// legacy item operations and closings, the fiscal storage's item operation and extended close,
// correction receipts, cancelling, cash in and out (emuReceipts.cpp), and the session reports
// (X, departments, taxes, operation registers, cashiers, hours, goods, Z reports kept in a
// buffer: emuSessionReports.cpp). Closing a receipt moves the cash and operation registers,
// prints it and, on a device with a fiscal storage, makes its fiscal document.
#include "emulator/families/emuFN.h"

class TEmuCall;

// One line of the open receipt.
struct TEmuReceiptItem {
    TEmuFNItem item; // name, price, quantity, sum (negative for a storno), tax, signs, tags
    int department = 1; // 1-16
    bool storno = false;
};

// A receipt closed in the current session, for the session reports.
struct TEmuSessionReceipt {
    QDateTime time;
    int operatorNumber = 0;
    int checkType = 0;
    Currency sum;
};

struct TEmuReceiptState : TEmuFamilyState {
    explicit TEmuReceiptState(TEmuDevice&) { }
    bool open = false;
    int checkType = 0; // the legacy type: 0 sale, 1 buy, 2 sale return, 3 buy return
    // 0 an ordinary receipt, 1 an item-based correction, 2 a correction built from its sums.
    int correction = 0;
    QList<TEmuReceiptItem> items;
    Currency discounts;
    Currency charges;
    QList<TEmuSessionReceipt> session;
    QList<TEmuReceiptItem> sessionItems;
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
// Zeroes the session's registers and forgets its receipts (a Z report).
void ClearSession(TEmuDevice& device);
} // namespace EmuReceipts
