// Wrong input on the fiscal storage pages: the message the user sees, and nothing sent.
#include "FiscalPageFixture.h"

namespace {

// Builds the expected error for a field that is not an integer, quoting the raw text, so an empty
// field gives the message with empty quotes.
QString NotInteger(const QString& text) { return QStringLiteral("\"%1\" не является целым числом").arg(text); }

} // namespace

TEST_F(TFiscalPagesTest, INNOfTheWrongLengthStopsRegistrationAndReregistration)
{
    // Each case is an INN type index, the typed INN and the only message expected; type 0 requires
    // 12 digits and type 1 requires 10.
    struct {
        int innType;
        const char* inn;
        const char* message;
    } cases[] = {
        {0, "12345678901", "Длина ИНН должна быть 12 символов"},
        {0, "", "Длина ИНН должна быть 12 символов"},
        {1, "123456789", "Длина ИНН должна быть 10 символов"},
        // The 10-digit type chosen after 12 digits were typed: the text stays and is refused.
        {1, "123456789012", "Длина ИНН должна быть 10 символов"},
    };
    for (const auto& c : cases) {
        // Both actions must refuse the same INN, so every case is run against each button with
        // freshly set fields.
        for (const char* button : {"btnFNFiscalization", "btnFNBuildReregistrationReport"}) {
            setText(fisc, "edtINN", QString::fromUtf8(c.inn));
            control<QComboBox>(fisc, "cbINNType")->setCurrentIndex(c.innType);
            tick(fisc, "chbWorkMode6"); // would ask about OSU support
            choose(fisc, "cbTimeZone", 0);
            dialogs->clear();
            click(fisc, button);
            // The length message must be the only dialog and the journal must stay empty, so the
            // length check runs before the OSU query that work mode 6 would send.
            EXPECT_EQ(dialogs->messages(), QStringList {QString::fromUtf8(c.message)}) << c.inn << button;
            EXPECT_EQ(journal(), QString()) << c.inn << button;
            EXPECT_EQ(text(fisc, "edtINN"), QString::fromUtf8(c.inn));
        }
    }
}

TEST_F(TFiscalPagesTest, UnreadableNumberFieldsSendNothing)
{
    // Empty text, a letter, a fraction, a 20-digit value and 4294967296 (one past the 32-bit
    // unsigned range) must all fail to parse.
    struct {
        QWidget* page;
        const char* edit;
        const char* value;
        const char* button;
    } cases[] = {
        {&fisc, "edtRegistrationNumber", "", "btnFNGetFiscalizationResultByNumber"},
        {&fisc, "edtRegistrationNumber", "", "btnReadRegistrationDoc"},
        {&fisc, "edtTagNumber", "10a", "btnReadRegistrationTag"},
        {&fisc, "edtReasonCodeEx", "1.5", "btnFNFiscalization"},
        {&fisc, "edtReasonCodeEx", "99999999999999999999", "btnFNBuildReregistrationReport"},
        {&fn, "edtDocumentNumber", "1.2", "btnFNFindDocument"},
        {&fn, "edtDocumentNumber", "", "btnFNReadFiscalBarcode"},
        {&fn, "edtRequestType", "4294967296", "btnFNResetState"},
    };
    for (const auto& c : cases) {
        setText(*c.page, c.edit, QString::fromUtf8(c.value));
        dialogs->clear();
        click(*c.page, c.button);
        EXPECT_EQ(dialogs->messages(), QStringList {NotInteger(QString::fromUtf8(c.value))}) << c.button;
        EXPECT_EQ(calls(), QString()) << c.button;
        // The buttons come back after the error.
        EXPECT_TRUE(control<QPushButton>(*c.page, c.button)->isEnabled()) << c.button;
    }
}

TEST_F(TFiscalPagesTest, DigitFieldsDropTypedLettersAndTheINNTakesTheLengthOfItsType)
{
    QLineEdit* inn = control<QLineEdit>(fisc, "edtINN");
    inn->clear();
    // The letter is dropped and the field stops at 12 digits, so the final "3" is lost as well.
    QTest::keyClicks(inn, "12a34567890123");
    EXPECT_EQ(inn->text(), "123456789012");
    control<QComboBox>(fisc, "cbINNType")->setCurrentIndex(1);
    EXPECT_EQ(inn->text(), "123456789012"); // longer text stays
    inn->clear();
    // After switching to the 10-digit type, new typing is cut at 10 characters.
    QTest::keyClicks(inn, "123456789012");
    EXPECT_EQ(inn->text(), "1234567890");

    QLineEdit* number = control<QLineEdit>(fn, "edtDocumentNumber");
    number->clear();
    QTest::keyClicks(number, "4x2");
    EXPECT_EQ(number->text(), "42");
}
