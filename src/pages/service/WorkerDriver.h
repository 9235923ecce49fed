#pragma once
// A driver object of its own for a worker thread: it reaches the register through the same
// connection as the process-wide object, so that the worker's "set inputs, call, read
// outputs" sequences never interleave with those of the user-interface thread, and freeing
// the process-wide object (the print-server page) cannot pull it from under the worker.
#include "driver/Driver.h"

#include <memory>
#include <utility>
#include <vector>

class TDriverConnection {
public:
    // The connection properties of the object (read on the user-interface thread).
    static TDriverConnection Of(TDriver& driver);
    // A new object with those properties (may be created on the worker; a creation failure
    // raises EError as Driver() does).
    std::unique_ptr<TDriver> NewDriver() const;

private:
    std::vector<std::pair<TFendrixMember, QVariant>> FValues;
};
