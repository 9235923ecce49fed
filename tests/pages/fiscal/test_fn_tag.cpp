// The tags page: what each tag type sends, which fields it uses, and the description query.
#include "FiscalPageFixture.h"
#include "emulator/families/emuFN.h"
#include "pages/fiscal/fmuFNTag.h"

#include <QDateEdit>
#include <QTimeEdit>

namespace {

class TTagPageTest : public TFiscalPagesTest {
protected:
    // Every value field is filled once, so each type's case shows which fields it reads.
    TTagPageTest()
    {
        page.show();
        openReceiptWithItem();
        setText(page, "edtTagNumber", "1008");
        // 4294967295 fills 32 bits and is sent as TagValueInt=-1.
        setText(page, "edtTagValueInt", "4294967295");
        setText(page, "edtTagValueStr", "текст");
        setText(page, "edtTagVAlueFVLN", "1.5");
        // 258 with length 2 is sent as the bytes 02 01, low byte first.
        setText(page, "edtTagValueBin", "258");
        setText(page, "edtTagValueLength", "2");
        control<QDateEdit>(page, "dtPickerDate")->setDate(QDate(2024, 2, 3));
        // The milliseconds are dropped: the journal shows 04:05:06.
        control<QTimeEdit>(page, "dtPickerTime")->setTime(QTime(4, 5, 6, 789));
        clearJournal();
    }
    // Tag types are chosen by the code held in each item's data, not by position. A code missing
    // from the list fails the test.
    void chooseCode(int code)
    {
        auto* box = control<QComboBox>(page, "cbTagType");
        const int index = box->findData(code);
        ASSERT_GE(index, 0) << code;
        choose(page, "cbTagType", index);
    }
    TfmFNTag page;
};

} // namespace

TEST_F(TTagPageTest, EachTypeSendsItsFields)
{
    const struct {
        int code;
        const char* values;
    } cases[] = {
        {0, "TagValueInt=-1; "},
        {2, "TagValueInt=-1; "},
        {3, "TagValueBin=02 01; TagValueLength=2; "},
        {5, "TagValueBin=02 01; TagValueLength=2; "},
        {11, "TagValueFVLND=1.5; TagValueLength=2; "},
        {6, "TagValueDateTime=03.02.2024 04:05:06; "},
        {7, "TagValueStr=текст; "},
        {8, ""},
        {9, ""},
    };
    for (const auto& c : cases) {
        chooseCode(c.code);
        clearJournal();
        click(page, "btnFNSendTag");
        // The inputs and the call; the emulated register's answer is its own business.
        auto sent = [] {
            const QString j = journal();
            return j.left(j.lastIndexOf(u'→'));
        };
        const QString expected
            = QStringLiteral("TagNumber=1008; TagType=%1; %2FNSendTag").arg(c.code).arg(QString::fromUtf8(c.values));
        EXPECT_EQ(sent(), expected) << c.code;
        clearJournal();
        click(page, "btnSendTagOperation");
        // The operation button sends the same fields, with FNSendTagOperation as the call.
        EXPECT_EQ(sent(), expected + "Operation") << c.code;
    }
    EXPECT_EQ(dialogs->messages(), QStringList());
    // Type 7 enables the string edit and leaves the integer and date fields disabled.
    chooseCode(7);
    EXPECT_TRUE(control<QLineEdit>(page, "edtTagValueStr")->isEnabled());
    EXPECT_FALSE(control<QLineEdit>(page, "edtTagValueInt")->isEnabled());
    EXPECT_FALSE(control<QDateEdit>(page, "dtPickerDate")->isEnabled());
}

TEST_F(TTagPageTest, BinaryValueOfAnUnusableLengthIsEmpty)
{
    chooseCode(3);
    // Lengths 9 and 0 both give an empty byte string, while the length itself is still sent.
    for (const char* length : {"9", "0"}) {
        setText(page, "edtTagValueLength", length);
        clearJournal();
        click(page, "btnFNSendTag");
        EXPECT_EQ(journal(),
            QStringLiteral("TagNumber=1008; TagType=3; TagValueBin=; TagValueLength=%1; FNSendTag→0").arg(length));
    }
}

TEST_F(TTagPageTest, WrongNumbersAreRefused)
{
    const struct {
        int code;
        const char* edit;
        const char* value;
        const char* message;
    } cases[] = {
        {0, "edtTagNumber", "x", "\"x\" не является целым числом"},
        {0, "edtTagValueInt", "1.2", "\"1.2\" не является целым числом"},
        {11, "edtTagVAlueFVLN", "1,2,3", "\"1,2,3\" не является вещественным числом"},
    };
    for (const auto& c : cases) {
        chooseCode(c.code);
        const QString saved = text(page, c.edit);
        setText(page, c.edit, c.value);
        dialogs->clear();
        clearJournal();
        click(page, "btnFNSendTag");
        // Each bad number brings a message quoting the text, and no call reaches the driver.
        EXPECT_EQ(dialogs->messages(), QStringList {QString::fromUtf8(c.message)});
        EXPECT_EQ(calls(), QString());
        setText(page, c.edit, saved);
    }
}

TEST_F(TTagPageTest, DescriptionSelectsTheTypeAndFillsTheFields)
{
    clearJournal();
    click(page, "btnFNGetTagDescription");
    EXPECT_EQ(journal(), "TagNumber=1008; FNGetTagDescription→0");
    // The description of 1008 selects type 7 by its code, sets the length to 64 and enables the
    // string edit.
    EXPECT_EQ(control<QComboBox>(page, "cbTagType")->currentData().toInt(), 7);
    EXPECT_EQ(text(page, "edtTagValueLength"), "64");
    EXPECT_EQ(text(page, "edtTagDescription"), "Телефон или электронный адрес покупателя");
    EXPECT_TRUE(control<QLineEdit>(page, "edtTagValueStr")->isEnabled());

    // A type the list lacks: no selection, and sending then says so instead of failing oddly.
    setText(page, "edtTagNumber", "1209");
    click(page, "btnFNGetTagDescription");
    // The type returned for 1209 is not among the list's codes, so nothing is selected.
    EXPECT_EQ(control<QComboBox>(page, "cbTagType")->currentIndex(), -1);
    dialogs->clear();
    clearJournal();
    click(page, "btnFNSendTag");
    EXPECT_EQ(dialogs->messages(), QStringList {"Тип тега не выбран"});
    EXPECT_FALSE(calls().contains("FNSendTag"));

    // A tag the register does not know is refused.
    setText(page, "edtTagNumber", "9999");
    // Emptied first, so the check below shows that the refused description leaves the field empty.
    setText(page, "edtTagDescription", "");
    clearJournal();
    click(page, "btnFNGetTagDescription");
    EXPECT_EQ(journal(), "TagNumber=9999; FNGetTagDescription→9");
    EXPECT_EQ(text(page, "edtTagDescription"), "");
}
