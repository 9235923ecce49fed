#pragma once
// Files, window placement, baud rates and the program's own path.
#include <QByteArray>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

class QWidget;

// The whole file as bytes; an empty file gives an empty array. A file that cannot be
// opened or read raises an error naming the file and the reason.
QByteArray ReadFileData(const QString& fileName);

// Keeps the window's size and centres it on its screen, fitted to the screen; the window
// is moved without being activated or raised.
void CenterWindow(QWidget* window);
// Shifts r left to end at the screen's right edge when it reaches beyond it, then right to
// start at the screen's left edge when it starts before it; the same vertically.
void FitRectToScreen(QRect& r, const QRect& screen);
// The same against the primary screen.
void FitRectToScreen(QRect& r);
// Where the client area of a window framed by `frame` goes so that the whole frame, title
// bar included, lies centred in `area`: the client size shrinks to the room the frame leaves,
// never below `minimum`. A frame that is larger than the area even so keeps its top left
// corner on the area, so that the title bar can be reached.
QRect FramedWindowPlace(QSize client, QSize minimum, const QMargins& frame, const QRect& area);
// Places a top-level window so that its whole frame lies centred in its screen's available area
// (FramedWindowPlace, never below `minimum`). Before the window system has framed the window a
// title bar of the style's height is assumed. The client area is placed, not the frame: a
// window system that has not framed the window yet takes a position as the client area's.
void PlaceFramedWindow(QWidget* window, QSize minimum);
// Once painted a window has the frame the window system gave it, which may be larger than the
// one assumed: `place` runs again (queued) when that frame leaves the screen's available area.
void PlaceAgainWhenFramed(QWidget* window, const std::function<void()>& place);

// Bits per second of the driver's baud-rate index (0..9 -> 2400..921600; 4800 otherwise).
int IntToBaudRate(int index);

// The full path of the program's executable file.
QString GetModuleFileName();

// Milliseconds of a monotonic clock, wrapping at 32 bits like the system tick count;
// differences of two readings are exact within about 49 days.
quint32 GetTickCount();
