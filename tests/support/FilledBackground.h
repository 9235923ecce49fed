#pragma once
// A page that paints one brush over itself, under the widgets a picture test lays on it.
#include <QBrush>
#include <QPainter>
#include <QWidget>

class TFilledBackground : public QWidget {
public:
    explicit TFilledBackground(const QBrush& brush) : FBrush(brush) { }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), FBrush); }

private:
    QBrush FBrush;
};
