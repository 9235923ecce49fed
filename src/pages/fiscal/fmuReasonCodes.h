#pragma once
// Zelvik's dialog of the reasons for changing the register's registration data: one check box
// per reason, turned into a 32-bit mask and back. Created once at start-up; its ticks persist.
#include "shell/BaseForm.h"

#include <QtGlobal>
#include <vector>

class QCheckBox;
class QPushButton;
class QScrollArea;

struct TReasonCode {
    int bit;
    QString text; // the reason without its number
};

class TfmReasonCodes : public TBaseForm {
    Q_OBJECT
public:
    explicit TfmReasonCodes(QWidget* parent = nullptr);
    ~TfmReasonCodes() override;

    // The reasons in the order of their boxes (bits 0 to 21 and 31).
    static const std::vector<TReasonCode>& ReasonCodes();
    // The reason text of a bit; empty for a bit without a reason.
    static QString ReasonText(int bit);

    quint32 GetCode() const;
    // Ticks the box of every set bit and unticks the others; bits without a box are dropped.
    void SetCode(quint32 value);
    QCheckBox* FindCheckBox(int tag) const;

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    QList<QCheckBox*> CheckBoxes() const;

    QScrollArea* ScrollBox;
    QWidget* FBoxes;
    QPushButton* btnOk;
};

// The process-wide dialog (the last one created and not yet destroyed), or null.
extern TfmReasonCodes* fmReasonCodes;
