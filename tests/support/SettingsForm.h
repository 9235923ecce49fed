#pragma once
// A form with a value control of each kind the programs store most, and the values it holds:
// what the settings file's tests and its fuzz target save and read back.
#include "common/widgets/FormBuilder.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QWidget>

struct TForm {
    QWidget root;
    QLineEdit* edt = NewEdit(&root, "edt");
    QPlainTextEdit* memo = NewMemo(&root, "memo");
    QSpinBox* spin = NewSpin(&root, "spin", 0, 1000, 5);
    QCheckBox* chk = NewCheckBox(&root, "chk", "x");
};

struct TValues {
    QString edt;
    QString memo;
    int spin = 0;
    bool chk = false;
    bool operator==(const TValues&) const = default;
    QString text() const
    {
        return QStringLiteral("edt \"%1\" memo \"%2\" spin %3 chk %4").arg(edt, memo).arg(spin).arg(chk);
    }
};

inline TValues ValuesOf(const TForm& form)
{
    return {form.edt->text(), form.memo->toPlainText(), form.spin->value(), form.chk->isChecked()};
}

inline void SetValues(TForm& form, const TValues& values)
{
    form.edt->setText(values.edt);
    form.memo->setPlainText(values.memo);
    form.spin->setValue(values.spin);
    form.chk->setChecked(values.chk);
}
