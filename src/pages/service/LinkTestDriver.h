#pragma once
// The end of a link test that ran on the program's driver object.
#include "driver/Driver.h"

// Disconnects the object the test used, under the object's lock, and lets go of it; nothing
// when the test holds none. A driver error goes to the default handler.
void DisconnectAndLetGo(TDriverRef& driver);
