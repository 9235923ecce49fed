#pragma once
// The page "ОФД": the data exchange between the fiscal storage and the fiscal data operator
// (status, queue, unconfirmed documents, tickets), the marking-notification exchange, and an
// extended report with the register's OFD exchange log, its OFD and network settings and the
// state of the fiscal-data proxy service. It also prints the operator's confirmation of a
// document and the memo's text, and saves the memo to a file.
#include "common/platform/Services.h"
#include "shell/Page.h"

class QLineEdit;
class QPlainTextEdit;
class TReportLines;

// The state of the notification exchange: "нет активного обмена", ...
QString MessageStateToStr(int value);
// "0, Нет ошибок" when the flag is 0, else the code, ", " and the text of the code.
QString OFDErrorToStr(int flag, int code);
// The text of the fiscal-data proxy service's state.
QString ProxyServiceStateText(const TServiceState& state);

class TfmFNOFD : public TPage {
    Q_OBJECT
public:
    explicit TfmFNOFD(QWidget* parent = nullptr);

private:
    TReportLines NewReport();
    void GetInfoExchangeStatus();
    void GetInfoExchangeStatusEx();
    void GetUnconfirmedDocCount();
    void GetOFDTicketByDocNumber();
    void PrintOperatorConfirm();
    void GetKMServerExchangeStatus();
    void PrintMemo();
    void SaveAs();
    void AddInfoExchangeStatus(TDriver& driver, TReportLines& report);
    void AddExchangeSettings(TDriver& driver, TReportLines& report);

    QPlainTextEdit* Memo;
    QLineEdit* edtDocumentNumber;
};
