#pragma once
// The X5 profile's text files: the registration-parameter file that a retail chain
// prepares, the register-parameters file, the registration report and the archive-closing
// report. All are Windows-1251 text, one item per line, CR LF after every line.
#include "wizard/registration/RegParams.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// The tax service's web site and the receipts' sender e-mail address of the X5 reports
// (also the defaults of the registration step's fields).
extern const QString X5TaxOfficeSite;
extern const QString X5SenderEmail;

// X5 document types in file names and reports.
constexpr int X5DocFirstRegistration = 1;
constexpr int X5DocReRegistration = 2;
constexpr int X5DocCloseFN = 3;
constexpr int X5DocKKTParams = 4;

// The register's parameters for the chain.
struct TX5KKTParamsRec {
    QString FactoryCode;
    QString KKTSerial;
    QString KKTModel;
    QString FNSerial;
    QString FNModel;
    QString KKTModelNumber;
    QString AutomatNumber;

    QStringList Lines() const;
    void SaveX5KKTParams(const QString& fileName) const;
};

// The result of closing the fiscal storage archive.
struct TX5CloseFNRec {
    QString UserName;
    QString Address;
    QString PayPlace;
    QString INN;
    QString RNM;
    QString KKTSerial;
    int FFD = 0;
    int SessionNumber = 0;
    QString Cashier;
    QString CashierINN;
    QString FNSerial;
    QDateTime DateTime;
    int DocNumber = 0;
    QString FiscalSign;

    QStringList Lines() const;
    void SaveX5CloseFNReport(const QString& fileName) const;
};

// Reads the registration-parameter file into the parameters. Every attribute is required;
// a missing or bad one raises EError, and the values read before it stay in the parameters.
void ReadX5RegParams(TRegParams& params, const QString& fileName);
void ReadX5RegParams(TRegParams& params, const QStringList& lines);

// The registration report: 40 lines, 39 for a first registration (no reason-code line).
QStringList X5RegReportLines(const TRegParams& params);
void SaveX5RegReport(const TRegParams& params, const QString& fileName);

// The default file name "yyyymmdd_TT_<factory code>_<serial>.txt". Characters that cannot
// stand in a file name (path separators among them) become "_" in the factory code and
// serial, so the name never leads into another folder.
QString X5FileName(const QDate& date, int docType, const QString& factoryCode, const QString& serial);

// The save dialog of the X5 files ("*.txt", asks before overwriting), offering the name;
// an empty text when the user cancels.
QString ChooseX5SaveFile(const QString& defaultName);
// The open dialog of the registration-parameter file; an empty text when cancelled.
QString ChooseX5OpenFile();
