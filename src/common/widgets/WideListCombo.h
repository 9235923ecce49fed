#pragma once
// A combo box whose drop-down list is wider than the box, for items too long for the box.
#include <QComboBox>

// The list opens `listWidth` pixels wide, or as wide as the available area of the screen it
// opens on when that is narrower; an item too long for the list wraps onto more lines, so
// that none is cut off or shortened.
class TWideListCombo : public QComboBox {
public:
    TWideListCombo(QWidget* parent, int listWidth);
    void showPopup() override;

private:
    int FListWidth;
};
