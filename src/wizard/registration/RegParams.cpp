/*
 * Resets the per-job parameters: the listed texts are emptied, and every code and mask is set to
 * NotSet.
 */
#include "RegParams.h"

void TRegParams::ClearRegParams()
{
    INN.clear();
    RNM.clear();
    User.clear();
    Cashier.clear();
    Address.clear();
    TaxSystem = NotSet;
    Agent = NotSet;
    WorkMode = NotSet;
    WorkModeEx = NotSet;
    AutomatNumber.clear();
    ReasonCode = NotSet;
    FFD = NotSet;
    TaxOfficeURL.clear();
    SenderEmail.clear();
    PayPlace.clear();
    OFDName.clear();
    OFDUrl.clear();
    OFDINN.clear();
    OFDServer.clear();
    // The port has no NotSet value, so 0 stands for unset here.
    OFDPort = 0;
    CashierINN.clear();
}
