// The bit editors of table 17: reading shows the whole value, writing sends the boxes' bits and
// keeps the bits without boxes as read, a box click shows the new value.
#include "FiscalPageFixture.h"
#include "emulator/families/emuTables.h"
#include "pages/fiscal/fmuMinimizeEF.h"
#include "pages/fiscal/fmuPrintCheckAttributeParams.h"

TEST_F(TFiscalPagesTest, BitEditorsReadWriteAndClick)
{
    TfmPrintCheckAttributeParams print;
    TfmMinimizeEF minimize;
    const struct {
        TPage* page;
        int field;
        int stored; // with bits that no box stands for
        int free; // the bits without boxes
        const char* box; // a box whose bit is set in the value
        int bit;
    } cases[] = {
        {&print, 12, (1 << 20) | (1 << 18) | 3, 1 << 20, "chkAttribute18", 18},
        {&minimize, 28, (1 << 12) | (1 << 7) | (1 << 5), 1 << 7, "chkBit5", 5},
    };
    for (const auto& c : cases) {
        c.page->show();
        Driver()->setTableNumber(17);
        Driver()->setRowNumber(1);
        Driver()->setFieldNumber(c.field);
        Driver()->setValueOfFieldInteger(c.stored);
        ASSERT_EQ(Driver()->WriteTable(), 0) << c.field;
        clearJournal();

        click(*c.page, "btnReadValue");
        EXPECT_EQ(text(*c.page, "edtValue"), QString::number(c.stored));
        EXPECT_TRUE(ticked(*c.page, c.box));

        clearJournal();
        click(*c.page, "btnWriteValue");
        EXPECT_EQ(journal(),
            QStringLiteral("TableNumber=17; RowNumber=1; FieldNumber=%1; ValueOfFieldInteger=%2; "
                           "WriteTable→0")
                .arg(c.field)
                .arg(c.stored));

        // A click shows the new value; unticking the box leaves the other bits.
        control<QCheckBox>(*c.page, c.box)->click();
        EXPECT_EQ(text(*c.page, "edtValue"), QString::number(c.stored & ~(1 << c.bit)));

        // No box ticked: only the bits without boxes are written.
        for (QCheckBox* box : c.page->findChildren<QCheckBox*>())
            box->setChecked(false);
        clearJournal();
        click(*c.page, "btnWriteValue");
        EXPECT_TRUE(journal().endsWith(QStringLiteral("ValueOfFieldInteger=%1; WriteTable→0").arg(c.free)))
            << journal().toStdString();
    }
    EXPECT_EQ(dialogs->messages(), QStringList());
}
