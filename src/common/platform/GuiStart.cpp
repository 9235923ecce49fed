#include "GuiStart.h"

#include <QCoreApplication>
#include <QEvent>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

// Ends what the living TEndBeforeNewStart guards stand for.
void EndBeforeNewStart();

namespace {

constexpr int PauseStepMs = 100; // the pause before start n + 1 is n times this

QtMessageHandler PreviousHandler = nullptr;
int StartNumber = 1;
std::vector<std::string> Arguments;

// The living TEndBeforeNewStart guards, in the order they were made. The lock is recursive: a
// fatal error raised by an end comes back to the handler on the same thread.
std::recursive_mutex EndsLock;
std::vector<TEndBeforeNewStart*> Ends;

void WriteError(const QString& text)
{
    std::fprintf(stderr, "%s\n", qUtf8Printable(text));
    std::fflush(stderr);
}

// Replaces the process with a new start of the program; returns only when that failed.
void StartAgain()
{
#ifdef Q_OS_LINUX
    std::vector<char*> argv;
    for (std::string& argument : Arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    qputenv(TGuiStart::StartVariable, QByteArray::number(StartNumber + 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(PauseStepMs * StartNumber));
    ::execv("/proc/self/exe", argv.data());
#endif
}

void StartMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        PreviousHandler(type, context, message);
        return;
    }
    // Nothing is set up yet, so nothing is lost by leaving here once what was begun has ended.
    WriteError(message);
    EndBeforeNewStart();
    if (StartNumber < TGuiStart::MaxStarts)
        StartAgain();
    WriteError(TGuiStart::FailureText(StartNumber));
    std::_Exit(1);
}

} // namespace

void EndBeforeNewStart()
{
    // Held while the ends run: a guard's destructor, on another thread, waits for its end.
    const std::lock_guard guard(EndsLock);
    for (auto it = Ends.rbegin(); it != Ends.rend(); ++it) {
        // Each at most once.
        const std::function<void()> end = std::exchange((*it)->FEnd, nullptr);
        if (end)
            end();
    }
}

TEndBeforeNewStart::TEndBeforeNewStart(std::function<void()> end) : FEnd(std::move(end))
{
    const std::lock_guard guard(EndsLock);
    Ends.push_back(this);
}

TEndBeforeNewStart::~TEndBeforeNewStart()
{
    const std::lock_guard guard(EndsLock);
    Ends.erase(std::find(Ends.begin(), Ends.end(), this));
}

TGuiStart::TGuiStart(int argc, char** argv)
{
    Arguments.assign(argv, argv + argc);
    bool ok = false;
    const int number = qEnvironmentVariableIntValue(StartVariable, &ok);
    StartNumber = ok && number >= 1 && number <= MaxStarts ? number : 1;
    PreviousHandler = qInstallMessageHandler(StartMessageHandler);
}

TGuiStart::~TGuiStart()
{
    if (FActive)
        qInstallMessageHandler(PreviousHandler);
}

void TGuiStart::Started()
{
    if (!FActive)
        return;
    FActive = false;
    qInstallMessageHandler(PreviousHandler);
    qunsetenv(StartVariable);
}

QString TGuiStart::FailureText(int starts)
{
    return QStringLiteral("Не удалось открыть окно программы: графический дисплей недоступен "
                          "(попыток запуска: %1). Проверьте, что графический сеанс запущен, "
                          "и запустите программу снова.")
        .arg(starts);
}

namespace {

// Set once the watched window receives its first paint event.
class TPaintSeen : public QObject {
public:
    explicit TPaintSeen(QWidget& window) { window.installEventFilter(this); }
    bool seen = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            seen = true;
        return false;
    }
};

} // namespace

void ShowFirstWindow(QWidget& window)
{
    TPaintSeen painted(window);
    window.show();
    QTimer late;
    late.setSingleShot(true);
    late.start(1000); // its end also ends the wait below
    // The painting pass a paint event belongs to (drawing and showing) ends before the call
    // that delivered the event returns.
    while (!painted.seen && late.isActive() && window.isVisible())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    if (!window.isVisible())
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}
