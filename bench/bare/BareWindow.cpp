// A window as bare as Qt makes one, the yardstick of the programs' start (bench_startup): a
// list and a tab control at the size Zelvik's window opens at on a first start (within the
// screen's available area, as Zelvik's), so that both have as many pixels to paint. It links
// Qt Widgets alone and does nothing else; it runs until its window is closed.
#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QScreen>
#include <QTabWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Окно"));
    auto* list = new QListWidget;
    for (int i = 1; i <= 12; ++i)
        list->addItem(QStringLiteral("  %1. Группа").arg(i, 2, 10, QLatin1Char('0')));
    auto* tabs = new QTabWidget;
    tabs->addTab(new QWidget, QStringLiteral("Первая"));
    tabs->addTab(new QWidget, QStringLiteral("Вторая"));
    auto* layout = new QHBoxLayout(&window);
    layout->addWidget(list);
    layout->addWidget(tabs, 1);
    QSize size(1250, 1000);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    window.resize(size);
    window.show();
    return app.exec();
}
