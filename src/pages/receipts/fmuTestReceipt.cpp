/*
 * Prints one test receipt through the register's legacy sale path. Each button press locks the
 * port, cancels any open document and adds seSaleCount sales, each followed by seLineCount printed
 * lines. It then closes the receipt, and the scope guard releases the port on the driver the page
 * bracket handed out.
 */
#include "fmuTestReceipt.h"

#include "TestReceiptCalls.h"
#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"
#include "driver/RegisterMode.h"

#include <QScopeGuard>
#include <QSpinBox>

using namespace Layouting;

TfmTestReceipt::TfmTestReceipt(QWidget* parent)
    : TPage(parent), seSaleCount(NewSpin(this, "seSaleCount", 1, 1000, 3)),
      seLineCount(NewSpin(this, "seLineCount", 0, 1000, 5))
{
    setWindowTitle(GetRes("Тестовый чек"));
    Column {
        Form {
            {GetRes("Количество продаж:"), seSaleCount},
            {GetRes("Количество строк:"), seLineCount},
        },
        Row {NewButton(this, "btnTestReceipt", GetRes("Тестовый чек"), [this] { TestReceipt(); }), st},
        st,
    }
        .attachTo(this);
}

void TfmTestReceipt::TestReceipt()
{
    // The port is let go after the buttons are back, on the object the test locked.
    TDriverRef unlockOn;
    // The guard is declared before the bracket so it runs after the bracket is gone. It unlocks
    // only when a driver was obtained.
    const auto unlock = qScopeGuard([&unlockOn] {
        if (unlockOn)
            unlockOn->UnlockPort();
    });
    const TPageBracket bracket(*this);
    unlockOn = bracket.driverRef();
    TDriver& driver = *unlockOn;
    Check(driver.LockPort());
    Check(driver.GetECRStatus());
    // A document left open would block the first Sale, so it is cancelled first.
    if (driver.ECRMode() == RegisterMode::OpenDocument)
        Check(driver.SysAdminCancelCheck());
    const QString sale = GetRes("Продажа");
    for (int i = 1; i <= seSaleCount->value(); ++i) {
        Check(driver.WaitForPrinting());
        // Every sale uses the same raw price, quantity 0.001, department 1 and no taxes. The spin
        // boxes only vary how many sales and lines are printed.
        driver.setPrice(Currency::fromRaw(100));
        driver.setQuantity(0.001);
        driver.setDepartment(1);
        driver.setTax1(0);
        driver.setTax2(0);
        driver.setTax3(0);
        driver.setTax4(0);
        driver.setStringForPrinting(QStringLiteral("%1 № %2").arg(sale).arg(i));
        Check(CallRepeating(driver, &TDriver::Sale));
        // These ribbon flags are set before the text lines, so the lines go to the receipt ribbon
        // and not to the journal.
        driver.setUseJournalRibbon(false);
        driver.setUseReceiptRibbon(true);
        // A line count of 0 is allowed and prints the sales alone.
        for (int j = 1; j <= seLineCount->value(); ++j) {
            driver.setStringForPrinting(QStringLiteral("%1 № %2, %3 %4").arg(sale).arg(i).arg(GetRes("строка")).arg(j));
            Check(driver.PrintString());
        }
    }
    // The close gets a zero Summ1 and an empty string instead of values left over from the sale
    // loop.
    driver.setSumm1(Currency());
    driver.setStringForPrinting(QString());
    Check(CallRepeating(driver, &TDriver::CloseCheck));
}
