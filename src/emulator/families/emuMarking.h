#pragma once
// Marking codes in the emulated register: recognising a code, checking it, settling the
// code under check and the work status. What the fiscal storage and the marking server
// answer is configured per device (tests change it through the state).
#include "emulator/EmuDevice.h"

#include <QByteArray>
#include <QString>

#include <optional>

struct TEmuMarkingOutcome {
    int localResult = 3; // CheckItemLocalResult; -1: the code cannot be checked
    int localError = 0; // CheckItemLocalError
    int markingType2 = 2; // MarkingType2
    int serverError = 0; // KMServerErrorCode: -1 no online check, 0, or 32
    int serverStatus = 15; // KMServerCheckingStatus (the reason when serverError is 32)
    QString serverTLVHex = QStringLiteral("2C 08 01 00 0F"); // TLVDataHex of the answer
};

struct TEmuMarkingState : TEmuFamilyState {
    explicit TEmuMarkingState(TEmuDevice&) { }
    TEmuMarkingOutcome outcome;
    std::optional<QByteArray> pending; // code under check
    int pendingStatus = 0; // its checking status
    int savedResults = 0;
    int realizationCount = 0;
    QByteArray lastItemCode; // FNSendItemCodeData
};
