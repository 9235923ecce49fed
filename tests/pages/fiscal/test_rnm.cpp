// The registration number page: the number built from ordinal number, INN and serial, the
// serial read from the register, and the fields' input rules.
#include "FNServicePageFixture.h"
#include "emulator/EmuScripts.h"
#include "pages/fiscal/fmuRNM.h"

using TRNMPageTest = TFNServicePageTest<TfmRNM>;

TEST(GenerateRNM, BuildsTheNumberFieldAndTheSixCheckDigits)
{
    struct {
        const char* number;
        const char* inn;
        const char* serial;
        const char* rnm;
    } cases[] = {
        {"1", "", "", "0000000001059332"}, // data: 0000000001 and 32 zeros
        {"", "", "", "0000000000027160"},
        {"123", "", "", "0000000123041731"},
        {"0000000001", "7707083893", "0012345678", "0000000001010091"},
        {"1", "7707083893", "12345678", "0000000001010091"}, // padded fields
        // Longer texts are cut to their fields: 10, 12 and 20 characters.
        {"00000000019", "7707083893", "0012345678", "0000000001010091"},
        {"1", "0077070838935", "0012345678", "0000000001010091"},
    };
    for (const auto& c : cases) {
        const QString rnm = GenerateRNM(c.number, c.inn, c.serial);
        EXPECT_EQ(rnm, QString::fromUtf8(c.rnm)) << c.number << " " << c.inn;
    }
    // The serial cut to its first 20 characters gives the same number as the cut text itself.
    EXPECT_EQ(GenerateRNM("1", "7707083893", "000000000000123456789"),
        GenerateRNM("1", "7707083893", "00000000000012345678"));
    // Pasted characters other than digits take part as their Windows-1251 bytes.
    EXPECT_NE(GenerateRNM("1", "Я", ""), GenerateRNM("1", "?", ""));
}

TEST_F(TRNMPageTest, GenerateShowsTheNumberWithoutCallingTheRegister)
{
    setText(page, "edtNumber", "1");
    click(page, "btnOpenDrawer");
    EXPECT_EQ(text(page, "edtRNM"), "0000000001059332");
    EXPECT_EQ(calls(), "");

    setText(page, "edtNumber", "");
    click(page, "btnOpenDrawer");
    EXPECT_EQ(text(page, "edtRNM"), "0000000000027160");

    setText(page, "edtNumber", "1");
    setText(page, "edtINN", "7707083893");
    setText(page, "edtSerial", "0012345678");
    click(page, "btnOpenDrawer");
    EXPECT_EQ(text(page, "edtRNM"), "0000000001010091");
    EXPECT_TRUE(control<QLineEdit>(page, "edtRNM")->isReadOnly());
}

TEST_F(TRNMPageTest, GetSerialReadsTheRegistersSerialAndKeepsTheFieldOnFailure)
{
    click(page, "btnGetSerial");
    EXPECT_EQ(calls(), "ReadSerialNumber→0");
    EXPECT_EQ(text(page, "edtSerial"), device().config().serial);

    setText(page, "edtSerial", "777");
    scripts().next(TFendrixMember::ReadSerialNumber, 2);
    click(page, "btnGetSerial");
    EXPECT_EQ(text(page, "edtSerial"), "777");
    EXPECT_TRUE(dialogs->shown.isEmpty());
    EXPECT_TRUE(control<QPushButton>(page, "btnGetSerial")->isEnabled());
}

TEST_F(TRNMPageTest, FieldsTakeDigitsAndPointUpToTheirLength)
{
    QLineEdit* inn = control<QLineEdit>(page, "edtINN");
    QTest::keyClicks(inn, "12a3.45678901234");
    EXPECT_EQ(inn->text(), "123.45678901");
    EXPECT_EQ(control<QLineEdit>(page, "edtNumber")->maxLength(), 10);
    EXPECT_EQ(control<QLineEdit>(page, "edtSerial")->maxLength(), 20);
}
