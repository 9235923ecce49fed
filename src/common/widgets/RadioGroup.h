#pragma once
// A group box of exclusive radio buttons with one selected index, like a radio group of a form:
// the items are texts, `ItemIndex` is the checked one (-1 for none), laid out in `Columns` columns.
#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QGridLayout;
class QRadioButton;

class TRadioGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE setItemIndex NOTIFY itemIndexChanged USER true)
public:
    explicit TRadioGroup(QWidget* parent = nullptr);
    TRadioGroup(const QString& title, const QStringList& items, QWidget* parent = nullptr);

    QStringList Items() const { return FItems; }
    void setItems(const QStringList& items);
    int Columns() const { return FColumns; }
    void setColumns(int columns);

    // The checked item, or -1 when none is checked.
    int ItemIndex() const;
    // Checks the item; a value below -1 becomes -1, one beyond the items becomes the last item.
    void setItemIndex(int index);
    QRadioButton* button(int index) const;

signals:
    // Emitted whenever the checked item changes, by the user or by the program.
    void itemIndexChanged(int index);
    // Emitted only when the user clicks an item.
    void clicked(int index);

private:
    void rebuild();
    QStringList FItems;
    int FColumns = 1;
    QButtonGroup* FGroup;
    QGridLayout* FLayout;
};
