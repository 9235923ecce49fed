#pragma once
// A combo box whose drop-down list is as wide as its widest item, for items longer than the
// box is wide.
#include "common/widgets/FormBuilder.h"

#include <QComboBox>

#include <vector>

// The list opens as wide as its widest item, or as wide as the available area of the screen it
// opens on when that is narrower; an item too long for the list wraps onto more lines, so that
// none is cut off or shortened.
class TWideListCombo : public QComboBox {
public:
    explicit TWideListCombo(QWidget* parent);

    // The closed box, too, shows its current text whole: it asks for the width the text needs
    // while that fits the available area of its screen. A text that does not fit, or that the
    // layout gave too little room, is also the box's tooltip.
    void KeepCurrentTextWhole();

    void showPopup() override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The width of the box that shows `text` whole.
    int BoxWidthFor(const QString& text) const;
    // The width of the list that shows the widest item on one line.
    int ListWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QSize WithCurrentText(QSize hint) const;
    int ScreenWidth() const;
    void UpdateToolTip();

    bool FWholeText = false;
};

// A named TWideListCombo of fixed items (with the codes ComboCode reads); the index is selected.
TWideListCombo* NewWideListCombo(
    QWidget* parent, const char* name, const std::vector<TComboItem>& items, int index = 0);
TWideListCombo* NewWideListCombo(QWidget* parent, const char* name, const QStringList& items, int index = 0);
