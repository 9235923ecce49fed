// The serial number step of a new registration driven through the real wizard window.
#include "JobStepsFixture.h"
#include "wizard/steps/fmuSerial.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

using enum TFendrixMember;

namespace {
// Row 0 of the job list is the new registration.
constexpr int RegistrationJob = 0;

// Device 0 gets a Fresh fiscal storage and the given serial.
TEmuWorldConfig FreshWithSerial(const QString& serial)
{
    TEmuWorldConfig config;
    config.devices[0].fnPhase = TEmuFNPhase::Fresh;
    config.devices[0].serial = serial;
    return config;
}
} // namespace

class SerialStep : public JobSteps {
protected:
    void ToSerial(const TEmuWorldConfig& config)
    {
        OpenAtJobChoice(config);
        ChooseJob(RegistrationJob);
        ASSERT_TRUE(Shows("TFmCheckStatusBeforeRegistration"));
        ClickNext();
        ASSERT_TRUE(Shows("TfmEnterSerial"));
    }
    // The edit is looked up on the current page on every call, so it stays valid after the page
    // changes.
    QLineEdit* Edit() const { return Control<QLineEdit>(Controller().CurrentPage, "edtSerial"); }
    // Types each character as a key press with its text, as a keyboard or a scanner sends it.
    void Type(const QString& text) const
    {
        for (QChar c : text) {
            // Each character arrives as a key event carrying its text, so the step's own key
            // handling and filtering apply, unlike setText.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(Edit(), &press);
        }
    }
    QLabel* Entered() const { return Control<QLabel>(Controller().CurrentPage, "lblSerialEntered"); }
};

// Text with at least three fields separated by ';' or spaces gives its third field. A lone serial,
// or text with only two fields such as "AB;0012345678", comes back unchanged.
TEST(SerialThirdField, ScannedTextGivesItsThirdFieldAnyOtherTextItself)
{
    EXPECT_EQ(ThirdField("AB;12;0012345678"), "0012345678");
    EXPECT_EQ(ThirdField("AB 12 0012345678"), "0012345678");
    EXPECT_EQ(ThirdField("0012345678"), "0012345678");
    EXPECT_EQ(ThirdField("AB;0012345678"), "AB;0012345678");
}

TEST_F(SerialStep, ARegisterWithoutSerialGetsTheScannedOneOnce)
{
    // An empty serial and an all-zero serial are both treated as a register without a serial.
    for (const QString blank : {"", "0000000000"}) {
        SCOPED_TRACE(blank.toStdString());
        ToSerial(FreshWithSerial(blank));
        EXPECT_FALSE(Entered()->isVisible());
        EXPECT_TRUE(Edit()->isEnabled());
        EXPECT_EQ(Edit()->maxLength(), 20);

        // Only the allowed characters get in; Enter leaves the scanned serial.
        Edit()->clear();
        Type("K1;ж7!;0099887766");
        // Typing "K1;ж7!;0099887766" drops 'ж' and '!' and keeps "K1;7;0099887766". Return then
        // leaves the third field, ten characters long, with the cursor at its end.
        EXPECT_EQ(Edit()->text(), "K1;7;0099887766");
        QTest::keyClick(Edit(), Qt::Key_Return);
        EXPECT_EQ(Edit()->text(), "0099887766");
        EXPECT_EQ(Edit()->cursorPosition(), 10);
        EXPECT_TRUE(Shows("TfmEnterSerial"));

        const quint64 mark = Mark();
        ClickNext();
        EXPECT_EQ(dialogs->messages(), QStringList({"Заводской номер успешно введен!\r\nПерезагрузите устройство"}));
        // The serial is written with SetSerialNumber followed by a disconnect, and the emulated
        // device stores it.
        EXPECT_TRUE(JournalSince(mark).contains("SerialNumber=0099887766; SetSerialNumber→0; Disconnect→0"))
            << JournalSince(mark).toStdString();
        EXPECT_EQ(EmuWorld().device().config().serial, "0099887766");
        EXPECT_TRUE(Shows("TfmSelectClientType"));

        // Back on the step the serial is there and cannot be changed.
        ClickPrev();
        ASSERT_TRUE(Shows("TfmEnterSerial"));
        // The window and dialogs are reset so the next blank value starts a new wizard.
        window.reset();
        dialogs->clear();
    }
}

TEST_F(SerialStep, ASerialAlreadySetIsShownAndKept)
{
    ToSerial(FreshWithSerial("0012345678"));
    // With a serial already set, the label is shown, the edit is disabled and holds the serial,
    // and Next writes nothing.
    EXPECT_TRUE(Entered()->isVisible());
    EXPECT_EQ(Entered()->text(), "Заводской номер уже введен. Нажмите \"Далее\"");
    EXPECT_FALSE(Edit()->isEnabled());
    EXPECT_EQ(Edit()->text(), "0012345678");
    const quint64 mark = Mark();
    ClickNext();
    EXPECT_FALSE(CallsSince(mark).contains("SetSerialNumber"));
    EXPECT_TRUE(dialogs->shown.isEmpty());
    EXPECT_TRUE(Shows("TfmSelectClientType"));
}

TEST_F(SerialStep, AnEmptyFieldWritesNothingAndGoesOn)
{
    ToSerial(FreshWithSerial("0000000000"));
    // With an empty field, Next calls no SetSerialNumber and still moves on.
    Edit()->clear();
    const quint64 mark = Mark();
    ClickNext();
    EXPECT_FALSE(CallsSince(mark).contains("SetSerialNumber"));
    EXPECT_TRUE(Shows("TfmSelectClientType"));
}

TEST_F(SerialStep, WithX5TheSerialLeadsToTheX5Parameters)
{
    // Opening with X5 makes the serial step lead to TfmKKTParamsX5 instead of the client type
    // step.
    OpenAtJobChoice(FreshWithSerial("0012345678"), true);
    ChooseJob(RegistrationJob);
    ClickNext();
    ASSERT_TRUE(Shows("TfmEnterSerial"));
    ClickNext();
    EXPECT_EQ(Controller().NextPageClass, TPageClass("TfmKKTParamsX5"));
}
