/*
 * Loads the program's modules on demand and keeps both the loaded libraries and the resolved entry
 * points in one process-wide table under one mutex, so concurrent first calls load a module once.
 * Libraries stay loaded for the rest of the run; a known entry point is returned from the table
 * without touching its library. A failure raises EError and stores nothing, so a later call tries
 * again.
 */
#include "ProgramModules.h"

#include "common/errors/Errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace {

struct TModules {
    QMutex mutex;
    QString folder;
    std::map<std::string, std::unique_ptr<QLibrary>> loaded;
    // The entry points found, by module and function: each is looked up in its module once.
    std::map<std::pair<std::string, std::string>, QFunctionPointer> entries;
};

TModules& Modules()
{
    static TModules modules;
    return modules;
}

// The file name the system gives a shared object of that name.
QString ModuleFileName(const char* name)
{
#ifdef Q_OS_WIN
    return QStringLiteral("%1.dll").arg(QLatin1String(name));
#else
    return QStringLiteral("lib%1.so").arg(QLatin1String(name));
#endif
}

// The places a module is looked for, in order: the folder set for tests or the executable's
// folder, then the folder the build puts the modules in.
QStringList ModulePaths(const QString& folder, const char* name)
{
    const QString file = ModuleFileName(name);
    QStringList paths;
    // Without an application object there is no executable folder to search, only the build
    // folder.
    const QString first = !folder.isEmpty() ? folder
        : QCoreApplication::instance()      ? QCoreApplication::applicationDirPath()
                                            : QString();
    if (!first.isEmpty())
        paths << QDir(first).filePath(file);
#ifdef LUMIDOR_MODULE_DIR
    // With a test folder set only that folder is searched: folder "/tmp/x" and name "lumidor_qr"
    // give just "/tmp/x/liblumidor_qr.so", so a test can show a missing module.
    if (folder.isEmpty()) {
        const QString built = QDir(QStringLiteral(LUMIDOR_MODULE_DIR)).filePath(file);
        // A program run from the build folder would otherwise try the same file twice.
        if (!paths.contains(built))
            paths << built;
    }
#endif
    return paths;
}

[[noreturn]] void ModuleFailed(const char* name, const QString& reason)
{
    throw EError(QStringLiteral("Не удалось загрузить модуль программы %1: %2. Переустановите программу.")
                     .arg(ModuleFileName(name), reason));
}

} // namespace

QFunctionPointer ModuleFunction(const char* name, const char* function)
{
    TModules& modules = Modules();
    const QMutexLocker locker(&modules.mutex);
    const auto entryKey = std::make_pair(std::string(name), std::string(function));
    if (const auto known = modules.entries.find(entryKey); known != modules.entries.end())
        return known->second;
    auto found = modules.loaded.find(name);
    if (found == modules.loaded.end()) {
        // The reason stays "file not found" when no path exists, else it is the last load error.
        QString reason = QStringLiteral("файл не найден");
        std::unique_ptr<QLibrary> library;
        for (const QString& path : ModulePaths(modules.folder, name)) {
            if (!QFileInfo::exists(path))
                continue;
            auto candidate = std::make_unique<QLibrary>(path);
            if (candidate->load()) {
                library = std::move(candidate);
                break;
            }
            // A candidate that failed to load is freed at the end of this iteration and never
            // enters the table.
            reason = candidate->errorString();
        }
        if (!library)
            ModuleFailed(name, reason);
        found = modules.loaded.emplace(name, std::move(library)).first;
    }
    const QFunctionPointer entry = found->second->resolve(function);
    // The library stays loaded even when it lacks the function.
    if (!entry)
        ModuleFailed(name, QStringLiteral("нет функции %1").arg(QLatin1String(function)));
    modules.entries.emplace(entryKey, entry);
    return entry;
}

void SetModuleFolder(const QString& folder)
{
    TModules& modules = Modules();
    const QMutexLocker locker(&modules.mutex);
    modules.folder = folder;
}
