/*
 * Keeps one process-wide backend factory behind a mutex: SetFendrixBackendFactory swaps it and
 * returns the old one, and CreateFendrixBackend runs a copy of it, turning no factory, a standard
 * exception or a null backend into EError.
 */
#include "FendrixBackend.h"

#include "common/errors/Errors.h"

#include <mutex>

namespace {

std::mutex FactoryLock;

TFendrixBackendFactory& Factory()
{
    static TFendrixBackendFactory factory;
    return factory;
}

} // namespace

std::unique_ptr<IFendrixBackend> CreateFendrixBackend()
{
    TFendrixBackendFactory factory;
    {
        std::lock_guard guard(FactoryLock);
        // Copied under the lock and run outside it, so a slow or reinstalling factory never holds
        // FactoryLock.
        factory = Factory();
    }
    if (!factory)
        throw EError(QStringLiteral("Объект драйвера не создан: программа не выбрала драйвер"));
    std::unique_ptr<IFendrixBackend> backend;
    try {
        backend = factory();
    } catch (const EBaseError&) {
        throw;
    } catch (const std::exception& e) {
        throw EError(QString::fromLocal8Bit(e.what()));
    }
    if (!backend)
        throw EError(QStringLiteral("Объект драйвера не создан"));
    return backend;
}

TFendrixBackendFactory SetFendrixBackendFactory(TFendrixBackendFactory factory)
{
    std::lock_guard guard(FactoryLock);
    return std::exchange(Factory(), std::move(factory));
}
