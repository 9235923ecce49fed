/*
 * Implements the "Операционные регистры" page, which lists operation registers 0 to 255 into the
 * memo through RunList. Before each read the loop calls TestStop, then sets the number and calls
 * GetOperationReg. BadParameters ends the list early; any other result goes to CheckRead. For the
 * register pairs from Pairs, the low register stores its low 16 bits, and the following high
 * register's line adds the 32-bit total.
 */
#include "pages/device/fmuWorkTotalizer.h"

#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"
#include "driver/ResultCodes.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPushButton>

#include <map>

using namespace Layouting;

namespace {
// Low half -> high half of the registers that hold one 32-bit count.
const std::map<int, int>& Pairs(bool withFN)
{
    // The pair table is chosen by the driver's FN capability; 185/186 is a pair in both tables.
    static const std::map<int, int> fn {{185, 186}, {196, 197}, {198, 199}};
    static const std::map<int, int> noFN {{185, 186}, {195, 196}, {197, 198}};
    return withFN ? fn : noFN;
}

bool IsHighHalf(const std::map<int, int>& pairs, int number)
{
    // A linear scan over the pair table's three entries.
    for (const auto& [low, high] : pairs)
        if (high == number)
            return true;
    return false;
}

QString Line(int number, const QString& name, const QString& value)
{
    // Right-aligns the number to width 3 and pads the name to 50 characters so the values line up.
    return QStringLiteral(" %1.%2 : %3").arg(number, 3).arg(name.leftJustified(50), value);
}
} // namespace

TfmWorkTotalizer::TfmWorkTotalizer(QWidget* parent) : TRegisterListPage(parent)
{
    setWindowTitle(GetRes("Операционные регистры"));
    Row {
        Memo,
        Column {
            NewButton(this, "btnReadAll", GetRes("Прочитать все"), [this] { btnReadAllClick(); }),
            btnStop,
            st,
        },
    }
        .attachTo(this);
}

void TfmWorkTotalizer::btnReadAllClick()
{
    RunList(GetRes(" ОПЕРАЦИОННЫЕ РЕГИСТРЫ:"), [this](TDriver& d) {
        const auto& pairs = Pairs(d.CapFN());
        quint32 lowHalf = 0;
        for (int number = 0; number <= 255; ++number) {
            TestStop();
            d.setRegisterNumber(number);
            const int result = d.GetOperationReg();
            // BadParameters ends the list normally, so registers after the last one are not
            // reported as errors.
            if (result == ResultCodes::BadParameters) // the register has no more operation registers
                return;
            CheckRead(d, result);
            ProcessPageMessages();
            const int value = d.ContentsOfOperationRegister();
            if (pairs.count(number)) {
                // Only the low 16 bits are kept. In each pair the low number is below the high
                // one, so the ascending loop reads it first.
                lowHalf = quint32(value) & 0xFFFF;
                AddLine(Line(number, d.NameOperationReg(), QString::number(value)));
            } else if (IsHighHalf(pairs, number)) {
                // Example: low 0x0005 and high 2 give 5 + 65536 × 2 = 131077. The total is shown
                // as qint32, so totals of 2^31 or more print as negative numbers.
                const quint32 total = lowHalf + 65536u * (quint32(value) & 0xFFFF);
                AddLine(
                    Line(number, d.NameOperationReg(), QStringLiteral("%1 (Total: %2)").arg(value).arg(qint32(total))));
            } else {
                AddLine(Line(number, d.NameOperationReg(), QString::number(value)));
            }
        }
    });
}
