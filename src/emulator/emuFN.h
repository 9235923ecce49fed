#pragma once
// The fiscal storage (FN) of an emulated device: its phase, the open document, the archive of
// fiscal documents and the registrations. This unit holds the registration family: opening
// and building registration and re-registration reports, tags attached to the open document,
// cancelling it and the fiscalisation results.
#include "emulator/EmuConfig.h"
#include "emulator/EmuDevice.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QVariant>

// A tag attached to a document: its number, its TagType and the value as sent.
struct TEmuFNTag {
    int number = 0;
    int type = 0;
    QVariant value;
    bool operator==(const TEmuFNTag&) const = default;
};

// The registration data of a registration or re-registration report.
struct TEmuFNRegistration {
    int reportType = 0;             // the ReportTypeInt the report was opened with
    QString inn;
    QString rnm;
    QString innOFD;                 // empty when none was written
    int taxType = 0;
    int workMode = 0;
    int workModeEx = 0;
    int reasonCode = 0;             // re-registrations only
    quint32 reasonCodeEx = 0;       // re-registrations only
};

// One fiscal document of the archive.
struct TEmuFNDocument {
    int number = 0;                 // from 1
    int type = 0;                   // find code: 1 registration, 11 re-registration report
    QDateTime dateTime;
    quint32 fiscalSign = 0;
    QList<TEmuFNTag> tags;          // the tags sent while it was open
    QByteArray tlv;                 // its TLV bytes (the fiscal sign is derived from them)
    bool isRegistration = false;
    TEmuFNRegistration registration;
};

struct TEmuFNState : TEmuFamilyState {
    explicit TEmuFNState(TEmuDevice& device);

    TEmuFNPhase phase = TEmuFNPhase::Fresh;
    QString serial;
    bool replaced = false;          // a new FN, put in after the register was registered
    int registrationsLeft = 30;
    bool sessionOpen = false;
    // The open document: its status code (0 none) and what was attached to it.
    int openDocument = 0;
    int openReportType = 0;
    QList<TEmuFNTag> openTags;
    QList<TEmuFNDocument> archive;
    // Positions in the archive of the registration documents, in order.
    QList<int> registrations;
};

namespace EmuFN {
// Status codes of the open document.
constexpr int DocRegistration = 1;
constexpr int DocReregistrationNewFN = 18;
constexpr int DocReregistration = 19;
// Find codes of archive documents.
constexpr int FindRegistration = 1;
constexpr int FindReregistration = 11;

// FNLifeState bits of a phase (0 configured, 1 fiscal mode, 2 closed, 3 transfer done).
int LifeState(TEmuFNPhase phase);

// Test face: reading and seeding the fiscal storage.
TEmuFNPhase Phase(TEmuDevice& device);
void SetPhase(TEmuDevice& device, TEmuFNPhase phase);
QString Serial(TEmuDevice& device);
void SetSessionOpen(TEmuDevice& device, bool open);
int OpenDocument(TEmuDevice& device);
QList<TEmuFNTag> OpenTags(TEmuDevice& device);
QList<TEmuFNDocument> Archive(TEmuDevice& device);
// The registration documents, oldest first.
QList<TEmuFNDocument> Registrations(TEmuDevice& device);
int RegistrationCount(TEmuDevice& device);
// Puts in a new fiscal storage: a new serial (derived from the old one when none is given),
// the fresh phase and an empty archive.
void ReplaceFN(TEmuDevice& device, const QString& serial = {});

// For other families: appends a document to the archive, giving it the next number, the
// register's time when it has none, its TLV and its fiscal sign. Returns the number.
int AddDocument(TEmuDevice& device, TEmuFNDocument document);
} // namespace EmuFN
