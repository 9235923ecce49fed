/*
 * Keeps the process-wide dialog hook behind a mutex, building the Qt dialogs on first use, and
 * implements the scripted hook, which records each request and answers properties from a queue.
 */
#include "EmuUi.h"

#include <mutex>

namespace {

std::mutex UiLock;

std::unique_ptr<IEmuUi>& Ui()
{
    static std::unique_ptr<IEmuUi> ui;
    return ui;
}

} // namespace

IEmuUi& EmuUi()
{
    std::lock_guard guard(UiLock);
    auto& ui = Ui();
    // Built under the lock, so concurrent first calls create only one hook.
    if (!ui)
        ui = CreateEmuQtUi();
    return *ui;
}

std::unique_ptr<IEmuUi> SetEmuUi(std::unique_ptr<IEmuUi> ui)
{
    std::lock_guard guard(UiLock);
    // The old hook goes to the caller; discarding the result destroys it.
    return std::exchange(Ui(), std::move(ui));
}

std::optional<TEmuConnectionSettings> TEmuScriptedUi::showProperties(const TEmuConnectionSettings& current, qintptr)
{
    propertiesShown.append(current);
    if (propertiesAnswers.isEmpty())
        return std::nullopt;
    return propertiesAnswers.dequeue();
}

void TEmuScriptedUi::showTables(const TEmuConnectionSettings& link, int password, qintptr)
{
    tablesShown.append({link, password});
}

void TEmuScriptedUi::showStoreNotice(const QString& text) { storeNotices.append(text); }

TEmuScriptedUi& InstallScriptedEmuUi()
{
    auto ui = std::make_unique<TEmuScriptedUi>();
    TEmuScriptedUi& result = *ui;
    SetEmuUi(std::move(ui));
    return result;
}
