#pragma once
// The first paint of a widget as the benchmarks see it.
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <functional>

// Calls back once, when the widget has been painted for the first time and the painting pass
// that did it (the widget's children included) has ended.
class TFirstPaint : public QObject {
public:
    explicit TFirstPaint(QWidget* widget, std::function<void()> painted = {}) : FPainted(std::move(painted))
    {
        widget->installEventFilter(this);
    }
    bool done() const { return FDone; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !FSeen) {
            FSeen = true;
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                FDone = true;
                if (FPainted)
                    FPainted();
            });
        }
        return false;
    }

private:
    std::function<void()> FPainted;
    bool FSeen = false;
    bool FDone = false;
};
