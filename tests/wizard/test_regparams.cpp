/*
 * Tests TRegParams in two ways. ClearRegParams must empty the text fields, set the masks,
 * ReasonCode and FFD to 255 and OFDPort to 0, and keep the job flags and the other fields checked
 * at the end. Each Is/Set accessor pair must read and set one bit of its mask. The accessors are
 * taken as member pointers in bit order, so one loop covers each mask.
 */
#include "wizard/registration/RegParams.h"

#include <gtest/gtest.h>

TEST(RegParams, ClearResetsTheJobFieldsAndKeepsTheRest)
{
    TRegParams p;
    p.FirstTime = true;
    p.OFDEnabled = true;
    p.NewFN = true;
    // Every field gets a non-default value, so the effect of the clear can be seen field by field.
    p.INN = p.RNM = p.User = p.Cashier = p.Address = "x";
    p.TaxSystem = p.Agent = p.WorkMode = p.WorkModeEx = 1;
    p.AutomatNumber = p.TaxOfficeURL = p.SenderEmail = p.PayPlace = "x";
    p.OFDName = p.OFDUrl = p.OFDINN = p.OFDServer = p.CashierINN = "x";
    p.ReasonCode = 2;
    p.FFD = 4;
    p.OFDPort = 7777;
    p.ReasonCodesEx = 0x80000001u;
    p.ServerKM = "km";
    p.PortKM = 8888;
    p.DocNumber = 5;
    p.FiscalSign = "123";
    p.KKTSerial = "0012345678";
    p.X5FactoryCode = "F1";
    p.LotterySign = true;

    p.ClearRegParams();

    for (const QString* text : {&p.INN, &p.RNM, &p.User, &p.Cashier, &p.Address, &p.AutomatNumber, &p.TaxOfficeURL,
             &p.SenderEmail, &p.PayPlace, &p.OFDName, &p.OFDUrl, &p.OFDINN, &p.OFDServer, &p.CashierINN})
        EXPECT_TRUE(text->isEmpty());
    for (const quint8 mask : {p.TaxSystem, p.Agent, p.WorkMode, p.WorkModeEx})
        EXPECT_EQ(mask, 255);
    EXPECT_EQ(p.ReasonCode, 255);
    EXPECT_EQ(p.FFD, 255);
    EXPECT_EQ(p.OFDPort, 0);
    // Kept from the earlier job of the run.
    EXPECT_TRUE(p.FirstTime && p.OFDEnabled && p.NewFN && p.LotterySign);
    EXPECT_EQ(p.ReasonCodesEx, 0x80000001u);
    EXPECT_EQ(p.ServerKM, "km");
    EXPECT_EQ(p.PortKM, 8888);
    EXPECT_EQ(p.DocNumber, 5);
    EXPECT_EQ(p.FiscalSign, "123");
    EXPECT_EQ(p.KKTSerial, "0012345678");
    EXPECT_EQ(p.X5FactoryCode, "F1");
}

TEST(RegParams, BitAccessorsReadAndSetTheirBit)
{
    TRegParams p;
    p.WorkMode = 0;
    p.TaxSystem = 0;
    p.Agent = 0;
    using Test = bool (TRegParams::*)() const;
    using Set = void (TRegParams::*)();
    // Index i of each array holds the pair for bit i; the loops below depend on this order.
    const std::pair<Test, Set> workModes[] = {
        {&TRegParams::IsEncryption, &TRegParams::SetEncryption},
        {&TRegParams::IsAutonomous, &TRegParams::SetAutonomous},
        {&TRegParams::IsAutomatic, &TRegParams::SetAutomatic},
        {&TRegParams::IsServices, &TRegParams::SetServices},
        {&TRegParams::IsBSO, &TRegParams::SetBSO},
        {&TRegParams::IsInternet, &TRegParams::SetInternet},
    };
    const std::pair<Test, Set> taxSystems[] = {
        {&TRegParams::IsOSN, &TRegParams::SetOSN},
        {&TRegParams::IsUSNIncome, &TRegParams::SetUSNIncome},
        {&TRegParams::IsUSNIncomeExpense, &TRegParams::SetUSNIncomeExpense},
        {&TRegParams::IsENVD, &TRegParams::SetENVD},
        {&TRegParams::IsESHN, &TRegParams::SetESHN},
        {&TRegParams::IsPSN, &TRegParams::SetPSN},
    };
    for (int bit = 0; bit < 6; ++bit) {
        // The bit is still clear here, which shows the setters of lower bits did not set it.
        EXPECT_FALSE((p.*workModes[bit].first)());
        (p.*workModes[bit].second)();
        EXPECT_TRUE((p.*workModes[bit].first)());
        // Setters add their bit and keep the earlier ones, so after bit k the mask is (2 << k) -
        // 1; for example, bit 2 gives 7.
        EXPECT_EQ(p.WorkMode, (2u << bit) - 1) << bit;
        (p.*taxSystems[bit].second)();
        EXPECT_TRUE((p.*taxSystems[bit].first)());
        // The tax systems are checked in step with the work modes, also as cumulative masks.
        EXPECT_EQ(p.TaxSystem, (2u << bit) - 1) << bit;
    }
    // Agent setters for bits 0 to 3 are checked the same way; after the third one the mask is 7.
    const Set agents[] = {&TRegParams::SetBankPaymentAgent, &TRegParams::SetBankPaymentSubagent,
        &TRegParams::SetPaymentAgent, &TRegParams::SetPaymentSubagent};
    for (int bit = 0; bit < 4; ++bit) {
        (p.*agents[bit])();
        EXPECT_EQ(p.Agent, (2u << bit) - 1) << bit;
    }
}
