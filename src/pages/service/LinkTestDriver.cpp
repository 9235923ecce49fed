#include "pages/service/LinkTestDriver.h"

#include "common/Errors.h"

#include <utility>

void DisconnectAndLetGo(TDriverRef& driver)
{
    if (const TDriverRef used = std::exchange(driver, nullptr))
        RunGuarded([&used] {
            const TFendrixLock lock(*used);
            used->Disconnect();
        });
}
