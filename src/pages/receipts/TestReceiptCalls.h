#pragma once
// The repeat rule of the test receipt pages: a call is made again under its policy (busy by
// default), with pending window events processed between the tries; the last result is returned.
#include "driver/BusyRetry.h"

class TDriver;

int CallRepeating(
    TDriver& driver, int (TDriver::*method)(), const TRetryPolicy& policy = RetryPolicies::TestReceiptCall);
