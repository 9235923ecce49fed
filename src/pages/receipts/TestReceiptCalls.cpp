/*
 * Repeats a driver member call under a retry policy, processing page events between tries.
 */
#include "TestReceiptCalls.h"

#include "driver/Driver.h"
#include "shell/Page.h"

int CallRepeating(TDriver& driver, int (TDriver::*method)(), const TRetryPolicy& policy)
{
    return CallRetrying(
        policy, [&] { return (driver.*method)(); }, [] { ProcessPageMessages(); });
}
