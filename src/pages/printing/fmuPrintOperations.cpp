/*
 * The register's paper and print operations are collected on one page: feeding, the test run,
 * cutting, the journal ribbon and continuing a print. Each button passes a lambda to Run, so every
 * action opens a page bracket, sets the driver's properties from the widgets at the moment of the
 * click and then makes one driver call. Interrupting the test and continuing a print set nothing
 * first.
 */
#include "pages/printing/fmuPrintOperations.h"

#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>

#include <limits>

using namespace Layouting;

TfmPrintOperations::TfmPrintOperations(QWidget* parent)
    : TPage(parent), seStringQuantity(NewSpin(this, "seStringQuantity", std::numeric_limits<int>::min(),
                         std::numeric_limits<int>::max(), 15)),
      chbUseReceiptRibbon2(NewCheckBox(this, "chbUseReceiptRibbon2", GetRes("Чековая лента"), true)),
      chbUseJournalRibbon2(NewCheckBox(this, "chbUseJournalRibbon2", GetRes("Контрольная лента"), true)),
      chkUseSlipDocument(NewCheckBox(this, "chkUseSlipDocument", GetRes("Подкладной документ"))),
      sePeriod(NewSpin(this, "sePeriod", 0, 99, 1)),
      cbCutType(NewCombo(this, "cbCutType", QStringList {GetRes("полная"), GetRes("неполная")})),
      cbJrnOperationType(NewCombo(this, "cbJrnOperationType", QStringList {GetRes("Печать"), GetRes("Очистка")}))
{
    setWindowTitle(GetRes("Операции"));
    // All three ribbon flags and the line count are set on every feed, so a box left unchecked is
    // sent as false rather than skipped.
    auto feed = [this] {
        Run([this](TDriver& driver) {
            driver.setUseReceiptRibbon(chbUseReceiptRibbon2->isChecked());
            driver.setUseJournalRibbon(chbUseJournalRibbon2->isChecked());
            driver.setUseSlipDocument(chkUseSlipDocument->isChecked());
            driver.setStringQuantity(seStringQuantity->value());
            driver.FeedDocument();
        });
    };
    auto test = [this] {
        Run([this](TDriver& driver) {
            // The period goes to the driver in minutes, as the label says. Test starts the run,
            // and the "Прервать" button's InterruptTest call ends it.
            driver.setRunningPeriod(sePeriod->value());
            driver.Test();
        });
    };
    auto cut = [this] {
        Run([this](TDriver& driver) {
            // The cut type is sent as a bool: index 1 ("неполная") gives true and index 0
            // ("полная") gives false.
            driver.setCutType(cbCutType->currentIndex() == 1);
            driver.CutCheck();
        });
    };
    auto journal = [this] {
        Run([this](TDriver& driver) {
            // The journal operation is the combo index itself: 0 for "Печать" and 1 for "Очистка".
            driver.setOperationType(cbJrnOperationType->currentIndex());
            driver.JournalOperation();
        });
    };
    Column {
        Group(GetRes("Продвижение"),
            Column {
                Form {{GetRes("Количество строк:"), seStringQuantity}},
                Row {chbUseReceiptRibbon2, chbUseJournalRibbon2, chkUseSlipDocument, st},
                Row {NewButton(this, "btnFeedDocument", GetRes("Продвинуть документ"), feed), st},
            }),
        Group(GetRes("Тестовый прогон"),
            Column {
                Form {{GetRes("Период прогона в минутах:"), sePeriod}},
                Row {
                    NewButton(this, "btnTest", GetRes("Начать"), test),
                    NewButton(this, "btnInterruptTest", GetRes("Прервать"),
                        [this] { Run([](TDriver& driver) { driver.InterruptTest(); }); }),
                    st,
                },
            }),
        Group(GetRes("Операции"),
            Form {
                {GetRes("Тип отрезки:"), cbCutType, NewButton(this, "btnCutCheck", GetRes("Отрезать чек"), cut)},
                {GetRes("Тип операции:"), cbJrnOperationType,
                    NewButton(this, "btnJournalOperation", GetRes("Операция с контрольной лентой"), journal)},
                {Row {NewButton(this, "btnContinuePrint", GetRes("Продолжить печать"),
                          [this] { Run([](TDriver& driver) { driver.ContinuePrint(); }); }),
                    st}},
            }),
        st,
    }
        .attachTo(this);
}
