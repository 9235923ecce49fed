/*
 * The cash register page reads register after register through the driver and writes one line each
 * through RunList. The plain list covers numbers 0 to 255. The extended list covers 4096 to 4522,
 * where the numbers in CountRegisters hold counts and are printed as whole numbers. The third
 * button only runs the driver's counter synchronisation and checks its result, without a list.
 */
#include "pages/device/fmuCashTotalizer.h"

#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"
#include "pages/device/StopButton.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <iterator>

using namespace Layouting;

namespace {
// Sorted: decided by a binary search.
constexpr int CountRegisters[] = {4228, 4229, 4230, 4243, 4256, 4269, 4282, 4283, 4285, 4287, 4289, 4291, 4292, 4293,
    4306, 4319, 4332, 4345, 4346, 4348, 4350, 4352, 4354, 4355, 4357, 4359, 4361};
constexpr int FirstExRegister = 4096;
constexpr int LastExRegister = 4522;

// For Line(5, name, value) the number is right-aligned in three places, giving "   5.", then the
// name padded to 56 characters, " : " and the value.
QString Line(int number, const QString& name, const QString& value)
{
    return QStringLiteral(" %1.%2 : %3").arg(number, 3).arg(name.leftJustified(56), value);
}
} // namespace

bool IsCountRegister(int number)
{
    // std::binary_search gives correct answers only while CountRegisters stays sorted ascending.
    return std::binary_search(std::begin(CountRegisters), std::end(CountRegisters), number);
}

// Division truncates toward zero, and twice compares double the remainder with Scale. If Scale
// were 100: raw 250 gives whole 2 and twice 100, a tie with an even whole, so the result stays 2.
// Raw 350 gives 3, a tie with an odd whole, so the result is 4. Raw -150 gives -1 with rest -50,
// an odd tie, and step -1 makes it -2.
qint64 RoundHalfEven(Currency value)
{
    const qint64 raw = value.raw();
    qint64 whole = raw / Currency::Scale;
    const qint64 rest = raw % Currency::Scale; // same sign as raw
    const qint64 twice = 2 * (rest < 0 ? -rest : rest);
    const qint64 step = raw < 0 ? -1 : 1;
    if (twice > Currency::Scale || (twice == Currency::Scale && whole % 2 != 0))
        whole += step;
    return whole;
}

TfmCashTotalizer::TfmCashTotalizer(QWidget* parent) : TRegisterListPage(parent)
{
    setWindowTitle(GetRes("Денежные регистры"));
    Row {
        Memo,
        Column {
            NewButton(this, "btnReadAll", GetRes("Прочитать денежные регистры"), [this] { btnReadAllClick(); }),
            NewButton(this, "btnReadExCashReg", GetRes("Прочитать расширенные регистры (К)"),
                [this] { btnReadExCashRegClick(); }),
            NewButton(this, "btnReadFNCounters", GetRes("Синхронизировать регистры с счетчиками ФН"),
                [this] { btnReadFNCountersClick(); }),
            btnStop,
            st,
        },
    }
        .attachTo(this);
}

void TfmCashTotalizer::btnReadAllClick()
{
    RunList(GetRes(" ДЕНЕЖНЫЕ РЕГИСТРЫ:"), [this](TDriver& d) {
        for (int number = 0; number <= 255; ++number) {
            TestStop();
            d.setRegisterNumber(number);
            // CheckRead throws on a nonzero result, so a failing read ends the list before that
            // register's line is written.
            CheckRead(d, d.GetCashReg());
            AddLine(Line(number, d.NameCashReg(), d.AmountToStr(d.ContentsOfCashRegister())));
            // Window messages are handled between registers; this is how a click on the stop
            // button can set the flag that the next TestStop reads.
            ProcessPageMessages();
        }
    });
}

void TfmCashTotalizer::btnReadExCashRegClick()
{
    RunList(GetRes(" ДЕНЕЖНЫЕ РЕГИСТРЫ (К):"), [this](TDriver& d) {
        for (int number = FirstExRegister; number <= LastExRegister; ++number) {
            TestStop();
            d.setRegisterNumber(number);
            CheckRead(d, d.GetCashRegEx());
            const Currency value = d.ContentsOfCashRegister();
            AddLine(Line(number, d.NameCashRegEx(),
                IsCountRegister(number) ? QString::number(RoundHalfEven(value)) : d.AmountToStr(value)));
            ProcessPageMessages();
        }
    });
}

void TfmCashTotalizer::btnReadFNCountersClick()
{
    // The button is never enabled here, so the guard only keeps it disabled after the bracket has
    // enabled every button again.
    TStopButtonOff stopOff(btnStop);
    TPageBracket bracket(*this);
    Check(bracket.driver().FNCountersSync());
}
