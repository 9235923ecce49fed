#pragma once
// The settings dialogs of the emulated driver behind a hook: the Qt dialogs by default,
// a scripted answer in tests, so that no test blocks on a modal window.
#include "emulator/EmuConfig.h"

#include <QList>
#include <QQueue>
#include <QStringList>

#include <memory>
#include <optional>

class IEmuUi {
public:
    virtual ~IEmuUi() = default;
    // "Свойства драйвера": returns the settings chosen with OK, nothing on Cancel.
    // parentWnd is the caller's ParentWnd (0: the active window).
    virtual std::optional<TEmuConnectionSettings> showProperties(
        const TEmuConnectionSettings& current, qintptr parentWnd)
        = 0;
    // The tables browser over the device at `link`; edits are written under `password`.
    virtual void showTables(const TEmuConnectionSettings& link, int password, qintptr parentWnd) = 0;
    // Tells the user about the registers' memory (a store that had to be started anew).
    virtual void showStoreNotice(const QString& text) = 0;
};

// The hook in force (the Qt dialogs unless another was installed).
IEmuUi& EmuUi();
// Installs a hook and returns the previous one; null restores the Qt dialogs.
std::unique_ptr<IEmuUi> SetEmuUi(std::unique_ptr<IEmuUi> ui);
// The Qt dialogs.
std::unique_ptr<IEmuUi> CreateEmuQtUi();

// The scripted hook of tests: records what was shown, answers from the queue (Cancel when
// the queue is empty).
class TEmuScriptedUi final : public IEmuUi {
public:
    QList<TEmuConnectionSettings> propertiesShown;
    QQueue<std::optional<TEmuConnectionSettings>> propertiesAnswers;
    // Each tables browser opened: the link and the password.
    QList<QPair<TEmuConnectionSettings, int>> tablesShown;

    std::optional<TEmuConnectionSettings> showProperties(
        const TEmuConnectionSettings& current, qintptr parentWnd) override;
    // The notices about the registers' memory, in order.
    QStringList storeNotices;

    void showTables(const TEmuConnectionSettings& link, int password, qintptr parentWnd) override;
    void showStoreNotice(const QString& text) override;
};

// Installs a fresh scripted hook and returns it (owned by the hook holder).
TEmuScriptedUi& InstallScriptedEmuUi();
