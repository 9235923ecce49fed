#include "NetSockets.h"

#include "ProgramModules.h"

const INetSockets& NetSockets()
{
    // Loaded once; the module's sockets object lives as long as the process.
    const auto entry = reinterpret_cast<TNetSocketsFunction>(ModuleFunction(NetModuleName, NetSocketsFunction));
    return *entry();
}
