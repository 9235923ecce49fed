#pragma once
// The device status page: the long and short status, printer and model parameters, error
// texts, the driver's version and the serial number as plain-text reports; resetting the
// register's state and the driver's tables dialog. Also the decoders and report sections
// that the full status report shares.
#include "shell/Page.h"

#include <QDateTime>
#include <QString>

class QPlainTextEdit;
class QPushButton;
class TDriver;
class TReportLines;

// ---- Decoders -------------------------------------------------------------------------------
// The register-side interface of the link.
QString PortNumToStr(int value);
QString FMRecordTypeToStr(int value);
// "Требуется срочное обновление" (bit 1), "Требуется обновление" (bit 0) or nothing.
QString UpdateKeysStatusToStr(int status);
QString UpdateKeysErrorCodeToStr(int code, int status);
// The value in `digits` upper-case hexadecimal digits, "h, " and the decimal value ("%.4xh, %d").
QString FlagsToStr(int value, int digits);

// ---- Report sections shared with the full status report --------------------------------------
// A separator, the flag word under the caption, a separator and the 16 device flags (14 on a
// register with a fiscal storage).
void AddDeviceFlags(TReportLines& lines, TDriver& driver, bool withFN, const QString& caption);
// The seven fiscal memory flags of a register without a fiscal storage.
void AddFMFlags(TReportLines& lines, TDriver& driver);
// The firmware's version, build and date, and the fiscal memory's without a fiscal storage,
// each block followed by a separator; `date` renders the dates.
void AddFirmware(TReportLines& lines, TDriver& driver, bool withFN, QString (*date)(const QDateTime&));
// The sub-mode, mode status, register and document numbers, the interface (as `portText`),
// the fiscalisations without a fiscal storage and the last closed session.
void AddModeAndCounters(TReportLines& lines, TDriver& driver, bool withFN, const QString& portText);
// The header of the short status up to the number of operations in the receipt.
void AddShortStatusHead(TReportLines& lines, TDriver& driver);
// The printer parameters after GetDeviceMetrics; withCodePageText adds the code page's name.
void AddPrinterParams(TReportLines& lines, TDriver& driver, bool withCodePageText);

class TfmDeviceStatus : public TPage {
    Q_OBJECT
public:
    explicit TfmDeviceStatus(QWidget* parent = nullptr);

    QPlainTextEdit* Memo;
    QPushButton* btnEcrStatus;
    QPushButton* btnShortEcrStatus;
    QPushButton* btnDeviceMetrics;
    QPushButton* btnGetModelParams;
    QPushButton* btnErrorList;
    QPushButton* btnDriverVersion;
    QPushButton* btnResetPrinter;
    QPushButton* btnTables;
    QPushButton* btnSerial;

private:
    void btnEcrStatusClick();
    void btnShortEcrStatusClick();
    void btnDeviceMetricsClick();
    void btnGetModelParamsClick();
    void btnErrorListClick();
    void btnDriverVersionClick();
    void btnResetPrinterClick();
    void btnTablesClick();
    void btnSerialClick();
};
