/*
 * Step shown before registration. On show it copies the register's and fiscal storage's serial
 * numbers into the registration parameters. It then lays out the registration slip, 80 characters
 * wide with a 24-character name column, in a fixed-font memo. On Next it calls RegisterKKT and
 * names TfmFiscalizationInfo.
 */
#include "fmuFiscalizationBefore.h"

#include "common/widgets/FormBuilder.h"
#include "driver/Fendrix.h"
#include "wizard/driver/WizardDriver.h"
#include "wizard/framework/Controller.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>

using namespace Layouting;
using namespace wizard;

namespace {
constexpr int SlipWidth = 80;
constexpr int NameColumn = 24;
} // namespace

TfmFiscalizationBefore::TfmFiscalizationBefore(QWidget* parent)
    : TParamPage(parent), lbl1(NewLabel(this, "lbl1")), Memo(NewMemo(this, "Memo"))
{
    // No wrapping and a fixed font keep each slip line on one memo line, so the columns stay
    // aligned.
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The layout's equal side margins give the memo the step's width less twice its margin.
    Column {
        lbl1,
        Memo,
    }
        .margins(16)
        .attachTo(this);
}

void TfmFiscalizationBefore::FormShow()
{
    TDisconnectGuard disconnect;
    TRegParams& p = Controller().RegParams;
    lbl1->setText(p.FirstTime ? QStringLiteral("Будет произведена регистрация ККТ со следующими параметрами:")
                              : QStringLiteral("Будет произведена перерегистрация ККТ со следующими параметрами:"));
    TFendrix& driver = Driver();
    CheckResult(driver.ReadSerialNumber());
    // The same SerialNumber property answers both queries, so each value is copied right after its
    // own query.
    p.KKTSerial = driver.SerialNumber();
    CheckResult(driver.FNGetSerial());
    p.FNSerial = driver.SerialNumber();
    FSlip.SetWidth(SlipWidth);
    FSlip.SetWidth2(NameColumn);
    FSlip.SetRightAligned(false);
    // Clearing on each show keeps repeated visits from adding lines to earlier ones.
    FSlip.Clear();
    BuildRegistrationSlip(FSlip, false);
    Memo->setPlainText(FSlip.Lines().join(u'\n'));
}

void TfmFiscalizationBefore::Next()
{
    {
        TDisconnectGuard disconnect;
        Controller().RegParams.RegisterKKT();
    }
    Controller().NextPageClass = TPageClass("TfmFiscalizationInfo");
}
