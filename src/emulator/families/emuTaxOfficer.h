#pragma once
// The tax inspector's functions of a register with a fiscal memory (the legacy preset): the
// tax password with its failure count and lock, fiscalisations, the sessions' records, fiscal
// and short reports by a range of dates or sessions, and the EKLZ activations. Registers with
// a fiscal storage refuse them as not supported.
#include "common/numbers/Currency.h"
#include "emulator/EmuDevice.h"

#include <QDate>
#include <QList>
#include <QString>

#include <array>

struct TEmuFiscalizationRecord {
    int number = 0;
    QDate date;
    QString rnm;
    QString inn;
    int password = 0; // the new tax password
    int sessionNumber = 0; // the last session closed before it
};

struct TEmuSessionRecord {
    int number = 0;
    QDate date;
    // Sale, buy, sale return, buy return.
    std::array<Currency, 4> totals {};
};

struct TEmuEKLZActivation {
    int number = 0;
    QDate date;
    int sessionNumber = 0;
    QString eklzNumber;
};

struct TEmuTaxOfficerState : TEmuFamilyState {
    explicit TEmuTaxOfficerState(TEmuDevice& device);
    QList<TEmuFiscalizationRecord> fiscalizations;
    QList<TEmuSessionRecord> sessions;
    QList<TEmuEKLZActivation> activations;
    int wrongPasswords = 0; // tax passwords refused in a row
    int wrongPasswordLimit = 3; // the lock follows this many
    bool fullReportRunning = false; // a long fiscal report that can be interrupted
};

namespace EmuTaxOfficer {
QList<TEmuFiscalizationRecord> Fiscalizations(TEmuDevice& device);
QList<TEmuSessionRecord> Sessions(TEmuDevice& device);
} // namespace EmuTaxOfficer
