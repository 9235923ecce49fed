#include "NetSockets.h"

#include "ProgramModules.h"

const INetSockets& NetSockets()
{
    // The module is loaded and its entry found once; its sockets object lives as long as the
    // process.
    const auto entry = reinterpret_cast<TNetSocketsFunction>(ModuleFunction(NetModuleName, NetSocketsFunction));
    return *entry();
}
