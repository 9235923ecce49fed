#pragma once
// The registration parameters that the wizard's steps collect for one job.
#include "common/numbers/Bits.h"

#include <QDateTime>
#include <QString>

struct TRegParams {
    // The value of a mask, reason or format code that no step has set yet.
    static constexpr int NotSet = 255;

    bool FirstTime = false; // the job is a first registration
    bool OFDEnabled = false; // the register has the OFD settings table
    bool NewFN = false; // re-registration with a new fiscal storage
    QString INN;
    QString RNM;
    QString User;
    QString Cashier;
    QString Address;
    quint8 TaxSystem = 0; // bit mask; NotSet when not set
    quint8 Agent = 0; // bit mask; NotSet when not set
    quint8 WorkMode = 0; // bit mask; NotSet when not set
    quint8 WorkModeEx = 0; // bit mask; NotSet when not set
    QString AutomatNumber; // used when work-mode bit 2 (automatic mode) is set
    int ReasonCode = 0; // re-registration reason 1..4; NotSet when not set
    int FFD = 0; // format version code (FormatVersion); NotSet when not set
    QString TaxOfficeURL;
    QString SenderEmail;
    QString PayPlace;
    QString OFDName;
    QString OFDUrl;
    QString OFDINN;
    QString OFDServer;
    int OFDPort = 0; // 0 when not set
    QString CashierINN;
    QString X5FactoryCode;
    int DocType = 0; // X5 report type: 1 first registration, 2 re-registration
    bool PrinterInAutomat = false;
    QString FNSerial;
    QString KKTSerial;
    QDateTime DateTime; // of the registration document
    int DocNumber = 0;
    QString FiscalSign;
    QString VersionKKT;
    bool LotterySign = false;
    bool GameSign = false;
    bool ExciseSign = false;
    bool DeliveryTradeSign = false;
    bool PayTerminalSign = false;
    quint32 ReasonCodesEx = 0; // extended reasons: bits 0..21 and 31
    QString ServerKM; // marking-code check server (format 1.2)
    int PortKM = 0; // 0 when not set

    // Resets the parameters of a job; the job flags, document results, X5 fields,
    // ReasonCodesEx, ServerKM and PortKM keep their values.
    void ClearRegParams();

    // Writes the OFD server and port into the register's OFD table (when it has one).
    void WriteOFDServer() const;
    // Registers the register with its fiscal storage (or re-registers it) through the
    // global driver object; raises the wizard's error on the first failure. From the
    // opening of the report on, a failure first cancels the open document.
    void RegisterKKT() const;

    // Work modes.
    bool IsEncryption() const { return TestBit(WorkMode, 0); }
    bool IsAutonomous() const { return TestBit(WorkMode, 1); }
    bool IsAutomatic() const { return TestBit(WorkMode, 2); }
    bool IsServices() const { return TestBit(WorkMode, 3); }
    bool IsBSO() const { return TestBit(WorkMode, 4); }
    bool IsInternet() const { return TestBit(WorkMode, 5); }
    void SetEncryption() { SetBit(WorkMode, 0); }
    void SetAutonomous() { SetBit(WorkMode, 1); }
    void SetAutomatic() { SetBit(WorkMode, 2); }
    void SetServices() { SetBit(WorkMode, 3); }
    void SetBSO() { SetBit(WorkMode, 4); }
    void SetInternet() { SetBit(WorkMode, 5); }

    // Tax systems.
    bool IsOSN() const { return TestBit(TaxSystem, 0); }
    bool IsUSNIncome() const { return TestBit(TaxSystem, 1); }
    bool IsUSNIncomeExpense() const { return TestBit(TaxSystem, 2); }
    bool IsENVD() const { return TestBit(TaxSystem, 3); }
    bool IsESHN() const { return TestBit(TaxSystem, 4); }
    bool IsPSN() const { return TestBit(TaxSystem, 5); }
    void SetOSN() { SetBit(TaxSystem, 0); }
    void SetUSNIncome() { SetBit(TaxSystem, 1); }
    void SetUSNIncomeExpense() { SetBit(TaxSystem, 2); }
    void SetENVD() { SetBit(TaxSystem, 3); }
    void SetESHN() { SetBit(TaxSystem, 4); }
    void SetPSN() { SetBit(TaxSystem, 5); }

    // Agent kinds.
    void SetBankPaymentAgent() { SetBit(Agent, 0); }
    void SetBankPaymentSubagent() { SetBit(Agent, 1); }
    void SetPaymentAgent() { SetBit(Agent, 2); }
    void SetPaymentSubagent() { SetBit(Agent, 3); }
};
