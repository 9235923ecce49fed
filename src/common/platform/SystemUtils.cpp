/*
 * Helpers that read a file whole, place windows against a screen, map a baud-rate index and read a
 * 32-bit monotonic tick count.
 */
#include "SystemUtils.h"

#include "common/errors/Errors.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <array>
#include <chrono>

QByteArray ReadFileData(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        RaiseError(QStringLiteral("Не удалось открыть файл \"%1\".\r\n%2").arg(fileName, file.errorString()));
    QByteArray data = file.readAll();
    // readAll reports no failure itself, so the file's error is checked afterwards.
    if (file.error() != QFileDevice::NoError)
        RaiseError(QStringLiteral("Ошибка чтения файла \"%1\".\r\n%2").arg(fileName, file.errorString()));
    return data;
}

void FitRectToScreen(QRect& r, const QRect& screen)
{
    const int screenRight = screen.x() + screen.width();
    const int screenBottom = screen.y() + screen.height();
    // Screen 0..1920 and r at x 1800, width 300: r moves to 1620; the left check runs second, so a
    // rect wider than the screen ends with its left edge on the screen's.
    if (r.x() + r.width() > screenRight)
        r.moveLeft(screenRight - r.width());
    if (r.x() < screen.x())
        r.moveLeft(screen.x());
    if (r.y() + r.height() > screenBottom)
        r.moveTop(screenBottom - r.height());
    if (r.y() < screen.y())
        r.moveTop(screen.y());
}

QRect FramedWindowPlace(QSize client, QSize minimum, const QMargins& frame, const QRect& area)
{
    const QSize room(area.width() - frame.left() - frame.right(), area.height() - frame.top() - frame.bottom());
    // The minimum is applied after the room, so it wins: client 1000x800, area 1024x768 at 0,0,
    // frame 4,30,4,4 gives room 1016x734, size 1000x734, framed 1008x768.
    const QSize size = client.boundedTo(room).expandedTo(minimum);
    const QSize framed = size.grownBy(frame);
    // Continuing the example: corner (8,0), and the client goes to (12,30); qMax keeps a frame
    // larger than the area at the area's top left.
    const QPoint corner(qMax(area.left(), area.left() + (area.width() - framed.width()) / 2),
        qMax(area.top(), area.top() + (area.height() - framed.height()) / 2));
    return QRect(corner + QPoint(frame.left(), frame.top()), size);
}

void PlaceFramedWindow(QWidget* window, QSize minimum)
{
    const QScreen* shown = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!shown)
        return;
    const QRect client = window->geometry(), framed = window->frameGeometry();
    // The margins are the differences between frame and client edges, all zero before the window
    // system has framed the window.
    QMargins frame(client.left() - framed.left(), client.top() - framed.top(), framed.right() - client.right(),
        framed.bottom() - client.bottom());
    // Only the title bar is assumed; the side and bottom margins stay zero.
    if (frame.isNull())
        frame.setTop(window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window));
    window->setGeometry(FramedWindowPlace(window->size(), minimum, frame, shown->availableGeometry()));
}

void PlaceAgainWhenFramed(QWidget* window, const std::function<void()>& place)
{
    QMetaObject::invokeMethod(
        window,
        [window, place] {
            // A maximized window is left alone; the check is queued so it sees the frame the
            // window has once pending events are handled.
            if (!window->isMaximized() && window->screen()
                && !window->screen()->availableGeometry().contains(window->frameGeometry()))
                place();
        },
        Qt::QueuedConnection);
}

void FitRectToScreen(QRect& r)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        FitRectToScreen(r, screen->geometry());
}

void CenterWindow(QWidget* window)
{
    if (!window)
        return;
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect screenRect = screen->geometry();
    QRect r(QPoint(0, 0), window->frameGeometry().size());
    r.moveLeft(screenRect.x() + (screenRect.width() - r.width()) / 2);
    r.moveTop(screenRect.y() + (screenRect.height() - r.height()) / 2);
    FitRectToScreen(r, screenRect);
    window->move(r.topLeft());
}

int IntToBaudRate(int index)
{
    static constexpr std::array<int, 10> Rates
        = {2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};
    // An index outside 0..9, such as -1 or 10, gives 4800.
    return index >= 0 && index < static_cast<int>(Rates.size()) ? Rates[static_cast<std::size_t>(index)] : 4800;
}

QString GetModuleFileName() { return QCoreApplication::applicationFilePath(); }

quint32 GetTickCount()
{
    using namespace std::chrono;
    // The cast keeps the low 32 bits, so the count wraps every 2^32 ms, about 49.7 days.
    return static_cast<quint32>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
