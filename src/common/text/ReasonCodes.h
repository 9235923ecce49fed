#pragma once
// The reasons for changing the register's registration data, as the law words them, each a
// bit of a 32-bit mask: bits 0 to 21, and 31 for any other reason. Zelvik's and Morantis's
// reason dialogs, their reports and the registration slip all show these texts.
#include <QString>

#include <vector>

struct TReasonCode {
    int bit;
    QString text; // the reason without its number
};

// The reasons in the order of their bits (0 to 21, then 31).
const std::vector<TReasonCode>& ReasonCodes();
// The reason of a bit; empty for a bit without one.
QString ReasonCodeText(int bit);
