#pragma once
// The repeat rule of the test receipt pages: a call the register answers with "busy" is made
// again at once, with pending window events processed between the tries, for at most
// RepeatMaxTries calls or RepeatMaxMs milliseconds in all; the last result is returned.
#include "driver/ResultCodes.h"

class TDriver;

constexpr int RepeatMaxTries = 100;
constexpr int RepeatMaxMs = 10000;

int CallRepeating(TDriver& driver, int (TDriver::*method)(), int busyCode = ResultCodes::Busy);
