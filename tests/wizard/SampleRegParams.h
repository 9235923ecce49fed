#pragma once
// The registration parameters of a typical first registration (format 1.05), which the
// tests adjust to their job.
#include "wizard/registration/RegParams.h"

inline TRegParams SampleRegParams()
{
    TRegParams p;
    p.ClearRegParams();
    p.FirstTime = true;
    p.FFD = 2;
    p.INN = "7707083893";
    p.RNM = "0000000001010091";
    p.KKTSerial = "0012345678";
    p.FNSerial = "9999078900001234";
    p.User = "ООО Ромашка";
    p.Cashier = "Иванов";
    p.Address = "г. Москва";
    p.PayPlace = "Магазин";
    p.SenderEmail = "kkt@example.ru";
    p.TaxOfficeURL = "www.nalog.gov.ru";
    p.OFDName = "ОФД";
    p.OFDINN = "7736207543";
    p.OFDServer = "ofd.example.ru";
    p.OFDPort = 7777;
    p.TaxSystem = 0x03;
    p.WorkMode = 0x04;
    p.AutomatNumber = "A1";
    p.WorkModeEx = 0x01;
    p.Agent = 0;
    return p;
}
