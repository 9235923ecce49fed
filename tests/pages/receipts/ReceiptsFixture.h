#pragma once
// The receipt, report and test receipt pages on the emulated register: the fiscal pages'
// fixture with the register's paper and registers at hand.
#include "../fiscal/FiscalPageFixture.h"
#include "emulator/families/emuPaper.h"
#include "emulator/families/emuRegisters.h"

#include <QSpinBox>

class TReceiptsTest : public TFiscalPagesTest {
protected:
    static QStringList paper() { return EmuPaper::Lines(device()); }
    // The lines printed from the first line equal to `first` on, `count` of them.
    static QStringList paperFrom(const QString& first, int count)
    {
        const QStringList lines = paper();
        const qsizetype at = lines.lastIndexOf(first);
        return at < 0 ? QStringList() : lines.mid(at, count);
    }
    static Currency cash(int number) { return EmuRegisters::Cash(device(), number); }
    static int operation(int number) { return EmuRegisters::Operation(device(), number); }
    static Currency rub(double value) { return Currency::fromDouble(value); }
    static void setSpin(QWidget& page, const char* name, int value) { control<QSpinBox>(page, name)->setValue(value); }
};
