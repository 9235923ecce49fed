#pragma once
// A tab control whose tabs wrap onto as many rows as the width needs, so that every tab of a
// group stays in sight; each tab shows one sheet.
#include <QAbstractButton>
#include <QWidget>

class QButtonGroup;
class QStackedWidget;

class TTabControl : public QWidget {
    Q_OBJECT
public:
    explicit TTabControl(QWidget* parent = nullptr);

    // Appends a sheet with its tab; returns the tab's index.
    int addTab(QWidget* sheet, const QString& text);
    int count() const;
    QWidget* widget(int index) const;
    QString tabText(int index) const;
    void setTabText(int index, const QString& text);
    // The active tab (-1 without tabs).
    int currentIndex() const;
    // Activates a tab (an index out of range is ignored); currentChanged follows a change.
    void setCurrentIndex(int index);
    // Rows the tabs take at the current width (the tabs are placed while the control is shown).
    int rowCount() const { return FRows; }

signals:
    void currentChanged(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void layoutTabs();

    QWidget* FBar;
    QStackedWidget* FStack;
    QButtonGroup* FTabs;
    int FRows = 0;
};
