#pragma once
// The page "Денежные регистры": all 256 cash registers, the extended registers 4096 to 4522
// (some of which hold counts) and the synchronisation of the registers with the fiscal
// storage's counters.
#include "common/numbers/Currency.h"
#include "pages/device/RegisterListPage.h"

// The extended register holds a count rather than an amount.
bool IsCountRegister(int number);
// The amount rounded to a whole number, halves to the even neighbour.
qint64 RoundHalfEven(Currency value);

class TfmCashTotalizer : public TRegisterListPage {
    Q_OBJECT
public:
    explicit TfmCashTotalizer(QWidget* parent = nullptr);

private:
    void btnReadAllClick();
    void btnReadExCashRegClick();
    void btnReadFNCountersClick();
};
