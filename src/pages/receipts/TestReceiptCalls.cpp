#include "TestReceiptCalls.h"

#include "driver/Driver.h"
#include "shell/Page.h"

#include <QElapsedTimer>

int CallRepeating(TDriver& driver, int (TDriver::*method)(), int busyCode)
{
    QElapsedTimer elapsed;
    elapsed.start();
    int result = (driver.*method)();
    for (int tries = 1; result == busyCode && tries < RepeatMaxTries && elapsed.elapsed() < RepeatMaxMs; ++tries) {
        ProcessPageMessages();
        result = (driver.*method)();
    }
    return result;
}
