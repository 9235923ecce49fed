#pragma once
// Zelvik's dialog of the reasons for changing the register's registration data: one check box
// per reason (common/text/ReasonCodes), turned into a 32-bit mask and back. Created once at
// start-up; its ticks persist.
#include "shell/BaseForm.h"

#include <QtGlobal>

class QCheckBox;
class QPushButton;
class QScrollArea;

class TfmReasonCodes : public TBaseForm {
    Q_OBJECT
public:
    explicit TfmReasonCodes(QWidget* parent = nullptr);
    ~TfmReasonCodes() override;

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
