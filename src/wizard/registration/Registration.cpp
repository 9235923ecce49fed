#include "driver/Fendrix.h"
#include "wizard/driver/WizardDriver.h"
#include "wizard/registration/RegParams.h"

using namespace wizard;

void TRegParams::WriteOFDServer() const
{
    if (OFDEnabled) {
        WriteTableStr(19, 1, 1, OFDServer);
        WriteTableInt(19, 1, 2, OFDPort);
    }
}

void TRegParams::RegisterKKT() const
{
    TFendrix& driver = Driver();
    driver.setTimeout(10000);
    const bool trevalt = IsTrevalt();
    if (trevalt)
        WriteTableInt(10, 1, 32, 1);
    WriteFFDVersion(FFD);

    WriteTableStr(18, 1, 7, User);
    WriteTableStr(18, 1, 8, Cashier);
    WriteTableStr(18, 1, 9, Address);
    WriteTableStr(18, 1, 10, OFDName);
    WriteTableStr(18, 1, 11, OFDUrl);
    WriteTableStr(18, 1, 12, OFDINN);
    WriteTableStr(18, 1, 13, TaxOfficeURL);
    WriteTableStr(18, 1, 14, PayPlace);
    WriteTableStr(18, 1, 15, SenderEmail);

    // The "not set" marker is no mask the register may receive: no extended work modes.
    const int workModeEx = WorkModeEx == NotSet ? 0 : WorkModeEx;
    if (trevalt) {
        WriteTableInt(13, 1, 21, workModeEx);
        if (IsAutomatic())
            WriteTableStr(16, 1, 1, AutomatNumber);
    } else {
        if (FFD == 2)
            WriteTableInt(18, 1, 16, Agent);
        WriteTableInt(18, 1, 21, workModeEx);
        if (IsAutomatic())
            WriteTableStr(24, 1, 1, AutomatNumber);
    }
    WriteOFDServer();
    if (FFD == 4) {
        WriteTableStr(19, 1, 5, ServerKM);
        WriteTableInt(19, 1, 6, PortKM);
    }
    driver.setReportTypeInt(FirstTime ? 0 : NewFN ? 1 : 2);

    try {
        FNBeginRegistrationReport();
        if (!CashierINN.isEmpty())
            SendTagStr(1203, CashierINN);
        if (FFD == 2 && Agent != 0 && trevalt)
            SendTagByte(1057, Agent);
        if (!FirstTime && FFD >= 3)
            WriteTableRow1Int(trevalt ? 13 : 18, 22, static_cast<int>(ReasonCodesEx));
        driver.setINN(INN);
        driver.setKKTRegistrationNumber(RNM);
        driver.setTaxType(TaxSystem);
        driver.setWorkMode(WorkMode);
        driver.setRegistrationReasonCode(NewFN ? 1 : ReasonCode);
        driver.WaitForPrinting();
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
