/*
 * Shows the running figures of a repeated link test in a six-row form of labels that each start at
 * "0". Show writes the raw counts, then derives the rates only when their divisor is positive.
 */
#include "shell/LinkStatistics.h"

#include "common/text/Texts.h"
#include "common/text/ValueTexts.h"
#include "common/widgets/FormBuilder.h"

#include <QLabel>
#include <QLayout>

using namespace Layouting;

TLinkStatistics::TLinkStatistics(QWidget* parent)
    : QWidget(parent), lblRepCount(NewLabel(this, "lblRepCount", QStringLiteral("0"))),
      lblErrCount(NewLabel(this, "lblErrCount", QStringLiteral("0"))),
      lblTxSpeed(NewLabel(this, "lblTxSpeed", QStringLiteral("0"))),
      lblErrRate(NewLabel(this, "lblErrRate", QStringLiteral("0"))),
      lblTimeLeft(NewLabel(this, "lblTimeLeft", QStringLiteral("0"))),
      lblCommandTime(NewLabel(this, "lblCommandTime", QStringLiteral("0")))
{
    Form {
        {GetRes("Количество повторов:"), lblRepCount},
        {GetRes("Количество ошибок:"), lblErrCount},
        {GetRes("Скорость, команд/c:"), lblTxSpeed},
        {GetRes("Процент ошибок:"), lblErrRate},
        {GetRes("Время теста, секунд:"), lblTimeLeft},
        {GetRes("Время команды, мс.:"), lblCommandTime},
    }
        .attachTo(this);
    // This call depends on attachTo above having given the widget its layout, so it must stay
    // after the Form.
    layout()->setContentsMargins(0, 0, 0, 0);
}

void TLinkStatistics::Show(qint64 cycles, qint64 errors, qint64 elapsedMs)
{
    lblRepCount->setText(QString::number(cycles));
    lblErrCount->setText(QString::number(errors));
    // Integer division truncates, so 2999 ms shows 2.
    lblTimeLeft->setText(QString::number(elapsedMs / 1000));
    if (elapsedMs > 0)
        lblTxSpeed->setText(QString::number(cycles * 1000 / elapsedMs));
    if (cycles > 0) {
        // For example, 3 errors in 40 cycles gives 7.5.
        lblErrRate->setText(FixedToStr(double(errors) * 100 / double(cycles)));
        // For example, 2500 ms over 50 cycles gives 50 ms a command.
        lblCommandTime->setText(QString::number(elapsedMs / cycles));
    }
}
