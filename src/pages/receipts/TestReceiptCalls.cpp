#include "TestReceiptCalls.h"

#include "driver/Driver.h"

#include <QCoreApplication>
#include <QElapsedTimer>

int CallRepeating(TDriver& driver, int (TDriver::*method)(), int busyCode)
{
    QElapsedTimer elapsed;
    elapsed.start();
    int result = (driver.*method)();
    for (int tries = 1; result == busyCode && tries < RepeatMaxTries && elapsed.elapsed() < RepeatMaxMs; ++tries) {
        QCoreApplication::processEvents();
        result = (driver.*method)();
    }
    return result;
}
