#pragma once
// Configuration of the emulated world and its devices. Every item has the default of the
// preset; tests override items before reset() or seed family state afterwards.
#include "driver/ConnectionKinds.h"
#include "emulator/EmuClock.h"
#include "emulator/EmuJournal.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVariant>

#include <memory>

// "Base": the family with model parameter 28 false and a fiscal storage; "T": parameter 28
// true; "Legacy": no fiscal storage, with fiscal memory, EKLZ and the tax officer.
enum class TEmuPreset { Base, T, Legacy };
enum class TEmuFNPhase { Fresh, Fiscalised, Closed, TransferDone };

struct TEmuEndpoint {
    QString host;
    int port = 0;
    bool operator==(const TEmuEndpoint&) const = default;
};

struct TEmuFontMetrics {
    int printWidth = 576;
    int charWidth = 12;
    int charHeight = 24;
    bool operator==(const TEmuFontMetrics&) const = default;
};

// The driver's connection settings (the object properties of the same names).
struct TEmuConnectionSettings {
    int connectionType = ConnectionKind::Serial; // ConnectionKinds.h
    int comNumber = 1;
    int baudRate = 6; // code 0..9
    QString computerName = QStringLiteral("127.0.0.1");
    int tcpPort = 7779;
    int timeout = 1000;
    bool operator==(const TEmuConnectionSettings&) const = default;
};

struct TEmuDeviceConfig {
    TEmuPreset preset = TEmuPreset::Base;
    // Identity.
    int uModel = 6;
    int modelId = 6; // model parameter 32
    QString uDescription = QStringLiteral("Эмулятор ККТ");
    int modelIndex = 1;
    int majorProtocolVersion = 1;
    int minorProtocolVersion = 0;
    int majorType = 0;
    int minorType = 0;
    // Firmware.
    QString softVersion = QStringLiteral("C.4");
    int softBuild = 34567;
    QDate softDate = QDate(2023, 3, 15);
    QString fmSoftVersion = QStringLiteral("C.4");
    int fmBuild = 34567;
    QDate fmSoftDate = QDate(2023, 3, 15);
    QString loaderVersion = QStringLiteral("1.5");
    QString fnSoftVersion = QStringLiteral("fn 1.2 v.2.17");
    int fnSoftType = 1;
    QString fnImplementation = QStringLiteral("ФН-1.2 исп. 15-2");
    // Serials.
    QString serial = QStringLiteral("0012345678");
    QString fnSerial = QStringLiteral("9999078902004671");
    TEmuFNPhase fnPhase = TEmuFNPhase::Fiscalised;
    // Connection: the virtual serial port with its baud code, and the TCP endpoints.
    int comNumber = 1;
    int baudCode = 6;
    QList<TEmuEndpoint> endpoints = {{QStringLiteral("127.0.0.1"), 7779}};
    // Passwords.
    bool passwordChecking = false;
    int servicePassword = 0;
    int taxPassword = 0;
    int scPassword = 0;
    // Network table side effects: reads of the DHCP state before a lease, and whether
    // network changes apply only at RebootKKT.
    int dhcpReadsBeforeLease = 2;
    bool networkAtReboot = false;
    // Register-side interface GetECRStatus reports for a serial link (0, or 1 / 3).
    int registerInterface = 0;
    // Calls that give -1 after a reboot (RebootKKT, DFU mode).
    int rebootCalls = 2;
    // Paper and printing.
    bool paperPresent = true;
    QList<TEmuFontMetrics> fonts; // empty: the preset's ten fonts
    // Model parameters overriding the preset's (number -> bool or int).
    QMap<int, QVariant> modelParams;
    // Raw commands: codes answering 55 (one byte, or prefix and code as 0xFExx), and the
    // first answer byte of the OKP key update.
    QSet<int> unsupportedRawCodes;
    int okpAnswer = 0;
    // The OSU support query: the result code (0, or 55 or 51 for firmware without the query)
    // and the status it reports (0, 1, or 255 for a fiscal storage without OSU).
    int osuQueryResult = 0;
    int osuStatus = 0;

    // The configuration of a preset with its identity.
    static TEmuDeviceConfig make(TEmuPreset preset);
    // Field by field; a model parameter's value compares as QVariant does (1 equals true).
    bool operator==(const TEmuDeviceConfig&) const = default;
};

// One entry of the emulated serial-port lister, as the system's device list shows it.
struct TEmuPortRecord {
    QString port; // "COMn" (or "LPTn")
    QString friendlyName; // ends in "(COMn)"
    QString hardwareId; // holds "VID_xxxx&PID_xxxx"
    bool operator==(const TEmuPortRecord&) const = default;
};

struct TEmuWorldConfig {
    QList<TEmuDeviceConfig> devices = {TEmuDeviceConfig::make(TEmuPreset::Base)};
    quint32 seed = 1;
    std::shared_ptr<TEmuClock> clock; // null: the system clock
    // The driver's own version, readable without a call.
    int driverMajorVersion = 4;
    int driverMinorVersion = 15;
    int driverRelease = 2;
    int driverBuild = 845;
    // Non-empty: creating a driver object fails with this message.
    QString creationFailure;
    bool journalReads = false;
    // The journal's limit, in entries (TEmuJournal::DefaultLimit tells why it is what it is).
    int journalLimit = TEmuJournal::DefaultLimit;
    // Entries the serial-port lister shows besides the devices' ports: a parallel port, a
    // port of vendor 0x0E8D, one of product 0x2012 and a port held by another process.
    QList<TEmuPortRecord> portDecoys = {
        {QStringLiteral("LPT1"), QStringLiteral("Порт принтера ECP (LPT1)"),
            QStringLiteral("ACPI\\PNP0401\\4&25EE97C0&0")},
        {QStringLiteral("COM7"), QStringLiteral("MediaTek USB Port (COM7)"),
            QStringLiteral("USB\\VID_0E8D&PID_0003\\5&1A2B3C")},
        {QStringLiteral("COM8"), QStringLiteral("USB Serial Device (COM8)"),
            QStringLiteral("USB\\VID_1A86&PID_2012\\6&2B3C4D")},
        {QStringLiteral("COM9"), QStringLiteral("Стандартный последовательный порт (COM9)"),
            QStringLiteral("ACPI\\PNP0501\\1")},
    };
    // The port the lister shows as held by another process (it answers -2 to LockPort).
    int busyPort = 9;
    // Port locks are also kept as lock files in the runtime folder, so that two program
    // instances on one computer take turns on a port.
    bool portLockFiles = false;
    // The file the registers keep their memory in (TEmuStore::defaultPath() in the programs);
    // empty: a private memory of this world that ends with it (tests and benchmarks).
    QString storeFile;
};
