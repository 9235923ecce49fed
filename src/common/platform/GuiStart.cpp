#include "GuiStart.h"

#include <QCoreApplication>
#include <QEvent>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

namespace {

constexpr int PauseStepMs = 100; // the pause before start n + 1 is n times this

QtMessageHandler PreviousHandler = nullptr;
int StartNumber = 1;
std::vector<std::string> Arguments;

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
    // Nothing is set up yet, so nothing is lost by leaving here.
    WriteError(message);
    if (StartNumber < TGuiStart::MaxStarts)
        StartAgain();
    WriteError(TGuiStart::FailureText(StartNumber));
    std::_Exit(1);
}

} // namespace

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
