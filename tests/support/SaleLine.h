#pragma once
// The inputs of one sale line of a receipt (a full payment of one ware at one price, VAT 1), as
// the store's tests and their second program sell; FNOperation adds the line.
#include "common/numbers/Currency.h"
#include "driver/Fendrix.h"

#include <QString>

inline void SetSaleLine(TFendrix& driver, Currency price, int department, const QString& text)
{
    driver.setCheckType(1);
    driver.setPrice(price);
    driver.setQuantity(1);
    driver.setTax1(1);
    driver.setDepartment(department);
    driver.setPaymentTypeSign(4);
    driver.setPaymentItemSign(1);
    driver.setSumm1Enabled(false);
    driver.setStringForPrinting(text);
}
