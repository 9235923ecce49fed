// The emulator's user-interface hook as the programs have it: the Qt dialogs, shown on the
// user-interface thread whichever thread asks, and the notices about the registers' memory.
#include "common/errors/Dialogs.h"
#include "emulator/EmuUi.h"
#include "emulator/dialogs/EmuPropertiesDialog.h"
#include "emulator/dialogs/EmuTablesDialog.h"

#include <QApplication>
#include <QThread>
#include <QWidget>

#include <algorithm>

namespace {

class TEmuQtUi final : public IEmuUi {
public:
    std::optional<TEmuConnectionSettings> showProperties(
        const TEmuConnectionSettings& current, qintptr parentWnd) override
    {
        std::optional<TEmuConnectionSettings> result;
        auto run = [&] {
            TEmuPropertiesDialog dialog(current, ParentOf(parentWnd));
            if (dialog.exec() == QDialog::Accepted)
                result = dialog.settings();
        };
        RunOnUiThread(run);
        return result;
    }

    void showTables(const TEmuConnectionSettings& link, int password, qintptr parentWnd) override
    {
        RunOnUiThread([&] {
            TEmuTablesDialog dialog(link, password, ParentOf(parentWnd));
            dialog.exec();
        });
    }

    void showStoreNotice(const QString& text) override
    {
        // The notice needs no answer, so nobody waits for it: another thread may hold a driver
        // object's lock that the user-interface thread is waiting for. At the start, before the
        // program's window is up, it waits for the event loop: the window comes first and the
        // notice over it.
        if (qApp && (QThread::currentThread() != qApp->thread() || !AnyWindowShown()))
            QMetaObject::invokeMethod(
                qApp, [text] { ShowWarning(text); }, Qt::QueuedConnection);
        else
            ShowWarning(text);
    }

private:
    static bool AnyWindowShown()
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::any_of(windows.begin(), windows.end(), [](const QWidget* w) { return w->isVisible(); });
    }

    static QWidget* ParentOf(qintptr parentWnd)
    {
        QWidget* parent = parentWnd ? QWidget::find(WId(parentWnd)) : nullptr;
        return parent ? parent : QApplication::activeWindow();
    }

    // Widgets live on the user-interface thread whichever thread asks.
    template <typename Fn> static void RunOnUiThread(Fn&& fn)
    {
        if (qApp && QThread::currentThread() != qApp->thread())
            QMetaObject::invokeMethod(qApp, std::forward<Fn>(fn), Qt::BlockingQueuedConnection);
        else
            fn();
    }
};

} // namespace

std::unique_ptr<IEmuUi> CreateEmuQtUi() { return std::make_unique<TEmuQtUi>(); }
