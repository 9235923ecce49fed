#pragma once
// A page that edits one bit-mask field of row 1 of table 17, one check box per bit: reads the
// field, shows its value, and writes back the bits of the ticked boxes.
#include "shell/Page.h"

#include <utility>
#include <vector>

class QCheckBox;
class QLineEdit;

class TBitMaskPage : public TPage {
    Q_OBJECT
public:
    struct TBit {
        int bit;
        const char* name;
        QString caption;
    };

protected:
    TBitMaskPage(
        QWidget* parent, const QString& title, int field, const QString& valueCaption, const std::vector<TBit>& bits);

private:
    quint32 GetValue() const;
    void SetValue(int value);
    void ReadValue();
    void WriteValue();

    int FField;
    QLineEdit* edtValue;
    std::vector<std::pair<int, QCheckBox*>> FBoxes;
};
