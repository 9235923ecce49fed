#include "TabControl.h"

#include <QButtonGroup>
#include <QEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <optional>

namespace {

// One tab, drawn by the style as a tab of a tab bar.
class TTabButton : public QAbstractButton {
public:
    TTabButton(const QString& text, QWidget* parent) : QAbstractButton(parent)
    {
        setText(text);
        setCheckable(true);
        setFocusPolicy(Qt::TabFocus);
    }

    // Worked out once for the caption, font and style (the tabs are placed at every show and
    // resize of the control, and measuring a text lays it out).
    QSize sizeHint() const override
    {
        QStyleOptionTab option;
        initOption(option);
        if (!FSizeText || *FSizeText != text()) {
            FSizeText = text();
            FTextSize = fontMetrics().size(Qt::TextShowMnemonic, text());
            std::fill(std::begin(FSizes), std::end(FSizes), QSize());
        }
        // One size for each look the tab can have (selected, under the mouse).
        QSize& size = FSizes[(option.state & QStyle::State_Selected ? 1 : 0)
            + (option.state & QStyle::State_MouseOver ? 2 : 0)];
        if (!size.isValid()) {
            // As a tab bar sizes its tabs: the text plus the style's spaces around it.
            const QSize content(FTextSize.width() + style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, this),
                fontMetrics().height() + style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &option, this));
            size = style()->sizeFromContents(QStyle::CT_TabBarTab, &option, content, this);
        }
        return size;
    }

protected:
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            FSizeText.reset(); // measured anew
        QAbstractButton::changeEvent(event);
    }

    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionTab option;
        initOption(option);
        painter.drawControl(QStyle::CE_TabBarTab, option);
    }

private:
    void initOption(QStyleOptionTab& option) const
    {
        option.initFrom(this);
        option.shape = QTabBar::RoundedNorth;
        option.text = text();
        option.position = QStyleOptionTab::Middle;
        if (isChecked())
            option.state |= QStyle::State_Selected;
        if (underMouse())
            option.state |= QStyle::State_MouseOver;
    }

    mutable std::optional<QString> FSizeText; // the caption measured
    mutable QSize FTextSize;
    mutable QSize FSizes[4];
};

} // namespace

TTabControl::TTabControl(QWidget* parent)
    : QWidget(parent), FBar(new QWidget(this)), FStack(new QStackedWidget(this)), FTabs(new QButtonGroup(this))
{
    // Inner parts of the control, as a tab widget's are: not part of a control's path.
    FBar->setObjectName(QStringLiteral("qt_tabcontrol_tabbar"));
    FStack->setObjectName(QStringLiteral("qt_tabcontrol_stackedwidget"));
    FStack->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FBar);
    layout->addWidget(FStack, 1);
    FBar->setFixedHeight(0);
    connect(FTabs, &QButtonGroup::idToggled, this, [this](int index, bool checked) {
        if (checked && index != FStack->currentIndex()) {
            FStack->setCurrentIndex(index);
            emit currentChanged(index);
        }
    });
}

int TTabControl::addTab(QWidget* sheet, const QString& text)
{
    const int index = FStack->addWidget(sheet);
    auto* tab = new TTabButton(text, FBar);
    FTabs->addButton(tab, index);
    tab->show();
    if (index == 0) {
        tab->setChecked(true); // the first sheet becomes active, as the stack shows it
        emit currentChanged(0);
    }
    if (isVisible())
        layoutTabs();
    return index;
}

int TTabControl::count() const { return FStack->count(); }

QWidget* TTabControl::widget(int index) const { return FStack->widget(index); }

QString TTabControl::tabText(int index) const
{
    const QAbstractButton* tab = FTabs->button(index);
    return tab ? tab->text() : QString();
}

void TTabControl::setTabText(int index, const QString& text)
{
    if (QAbstractButton* tab = FTabs->button(index)) {
        tab->setText(text);
        if (isVisible())
            layoutTabs();
    }
}

int TTabControl::currentIndex() const { return FStack->currentIndex(); }

void TTabControl::setCurrentIndex(int index)
{
    if (QAbstractButton* tab = FTabs->button(index))
        tab->setChecked(true);
}

void TTabControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutTabs();
}

void TTabControl::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    layoutTabs(); // the tabs added or renamed while hidden
}

// Places the tabs left to right, starting a new row when one would pass the right edge.
void TTabControl::layoutTabs()
{
    const QList<QAbstractButton*> tabs = FTabs->buttons();
    const int width = qMax(1, this->width());
    int x = 0, y = 0, rowHeight = 0;
    FRows = tabs.isEmpty() ? 0 : 1;
    for (int i = 0; i < tabs.size(); ++i) {
        QAbstractButton* tab = FTabs->button(i);
        const QSize size = tab->sizeHint();
        if (x > 0 && x + size.width() > width) {
            x = 0;
            y += rowHeight;
            rowHeight = 0;
            ++FRows;
        }
        tab->setGeometry(x, y, size.width(), size.height());
        x += size.width();
        rowHeight = qMax(rowHeight, size.height());
    }
    FBar->setFixedHeight(y + rowHeight);
}
