/*
 * Carries the collected parameters into the register through the global driver. RegisterKKT first
 * writes the format version, the fiscal texts, the extended work modes, the automat number and the
 * server settings into tables. It then opens the registration report, sends the tags and register
 * properties, and builds the report. WriteOFDServer is the step it shares and writes nothing when
 * the register has no OFD table. Registers for which IsTrevalt holds take other table numbers, and
 * they get the agent mask as a tag inside the report.
 */
#include "driver/Fendrix.h"
#include "driver/FormatVersion.h"
#include "driver/LogicalTables.h"
#include "wizard/driver/WizardDriver.h"
#include "wizard/registration/RegParams.h"

using namespace wizard;

void TRegParams::WriteOFDServer() const
{
    if (OFDEnabled) {
        WriteTableStr(OFDTable::Number, OFDTable::Row, OFDTable::Server, OFDServer);
        WriteTableInt(OFDTable::Number, OFDTable::Row, OFDTable::Port, OFDPort);
    }
}

void TRegParams::RegisterKKT() const
{
    TFendrix& driver = Driver();
    driver.setTimeout(10000);
    // Checked once here, because it decides the table numbers and the agent path for the rest of
    // the method.
    const bool trevalt = IsTrevalt();
    if (trevalt)
        WriteTableInt(10, 1, 32, 1);
    WriteFFDVersion(FFD);

    WriteFiscalText(FiscalTable::User, User);
    WriteFiscalText(FiscalTable::Cashier, Cashier);
    WriteFiscalText(FiscalTable::Address, Address);
    WriteFiscalText(FiscalTable::OFDName, OFDName);
    WriteFiscalText(FiscalTable::OFDUrl, OFDUrl);
    WriteFiscalText(FiscalTable::OFDINN, OFDINN);
    WriteFiscalText(FiscalTable::TaxOfficeURL, TaxOfficeURL);
    WriteFiscalText(FiscalTable::PayPlace, PayPlace);
    WriteFiscalText(FiscalTable::SenderEmail, SenderEmail);

    // The "not set" marker is no mask the register may receive: no extended work modes.
    const int workModeEx = WorkModeEx == NotSet ? 0 : WorkModeEx;
    if (trevalt) {
        WriteTableInt(FiscalTable::TrevaltNumber, FiscalTable::Row, FiscalTable::WorkModeEx, workModeEx);
        if (IsAutomatic())
            WriteTableStr(AutomatTable::TrevaltNumber, AutomatTable::Row, AutomatTable::AutomatNumber, AutomatNumber);
    } else {
        if (IsFFD105(FFD))
            WriteFiscalInt(FiscalTable::AgentMask, Agent);
        WriteFiscalInt(FiscalTable::WorkModeEx, workModeEx);
        if (IsAutomatic())
            WriteTableStr(AutomatTable::Number, AutomatTable::Row, AutomatTable::AutomatNumber, AutomatNumber);
    }
    WriteOFDServer();
    if (IsFFD12OrLater(FFD)) {
        WriteTableStr(OFDTable::Number, OFDTable::Row, OFDTable::KMServer, ServerKM);
        WriteTableInt(OFDTable::Number, OFDTable::Row, OFDTable::KMPort, PortKM);
    }
    // The report type is 0 for a first registration, 1 for a new fiscal storage and 2 otherwise;
    // FirstTime wins when both flags are set.
    driver.setReportTypeInt(FirstTime ? 0 : NewFN ? 1 : 2);

    // Table writes made above stay in the register when a later step fails; only the report
    // document is cancelled.
    try {
        FNBeginRegistrationReport();
        if (!CashierINN.isEmpty())
            SendTagStr(1203, CashierINN);
        if (IsFFD105(FFD) && Agent != 0 && trevalt)
            SendTagByte(1057, Agent);
        if (!FirstTime && IsFFD11OrLater(FFD))
            WriteTableRow1Int(trevalt ? FiscalTable::TrevaltNumber : FiscalTable::Number, FiscalTable::ReasonCodesEx,
                static_cast<int>(ReasonCodesEx));
        driver.setINN(INN);
        driver.setKKTRegistrationNumber(RNM);
        driver.setTaxType(TaxSystem);
        driver.setWorkMode(WorkMode);
        // With a new fiscal storage the reason sent is 1, whatever ReasonCode holds.
        driver.setRegistrationReasonCode(NewFN ? 1 : ReasonCode);
        driver.WaitForPrinting();
        // On an IsTrevalt register, a new fiscal storage that is not a first registration goes
        // through the re-registration report.
        if (FirstTime || (NewFN && !trevalt))
            FNBuildRegistrationReport();
        else
            FNBuildReregistrationReport();
    } catch (...) {
        // The open document is dropped before the first error goes on; a failure of the
        // cancel itself must not hide that error.
        try {
            driver.FNCancelDocument();
        } catch (...) { }
        throw;
    }
}
