// The small service pages: clock, programming, resets, authorisation key, reboot, loader and
// error texts, on the emulated register.
#include "ServicePageFixture.h"
#include "common/platform/Now.h"
#include "common/settings/ControlParams.h"
#include "emulator/EmuErrors.h"
#include "emulator/families/emuDateTime.h"
#include "emulator/families/emuService.h"
#include "emulator/families/emuStatus.h"
#include "pages/service/fmuAuthKey.h"
#include "pages/service/fmuDateTime.h"
#include "pages/service/fmuLoader.h"
#include "pages/service/fmuReboot.h"
#include "pages/service/fmuResetSettings.h"
#include "pages/service/fmuTrevalt.h"
#include "pages/service/fmuWriteSerial.h"

#include <QComboBox>
#include <QDateEdit>
#include <QSettings>
#include <QTimeEdit>
#include <QtTest/QTest>

using TSmallServicePages = TServicePagesTest;

TEST_F(TSmallServicePages, ClockIsSetFromThePickersAndFromTheComputerAndReadBack)
{
    TfmDateTime page;
    const QDateTime wanted(QDate(2025, 6, 30), QTime(9, 15, 42));
    control<QDateEdit>(page, "dtpDate")->setDate(wanted.date());
    control<QTimeEdit>(page, "dtpTime")->setTime(wanted.time());

    // A date is applied only once confirmed.
    click(page, "btnConfirmDate");
    // A confirmation with no date set first is refused with 110.
    EXPECT_TRUE(calls().endsWith(QStringLiteral("ConfirmDate→110")));
    // The order needed is set date, confirm, set time; after it the status is 0 and the driver
    // reads back both pickers' values.
    click(page, "btnSetDate");
    click(page, "btnConfirmDate");
    click(page, "btnSetTime");
    const TDriverRef driver = Driver();
    ASSERT_EQ(driver->GetECRStatus(), 0);
    EXPECT_EQ(driver->Date().date(), wanted.date());
    EXPECT_EQ(driver->Time().time(), wanted.time());

    // From the computer's clock: date, confirmation, time, in one click.
    const QDateTime computer(QDate(2026, 1, 2), QTime(23, 59, 1));
    // The computer's clock is replaced by a fixed value only for this click and reset right after,
    // so the later checks and tests use the real clock again.
    SetNowSource([computer] { return computer; });
    clearJournal();
    click(page, "btnSetCurrentDateTime");
    SetNowSource({});
    EXPECT_EQ(calls(), QStringLiteral("SetDate→0; ConfirmDate→0; SetTime→0"));
    EXPECT_EQ(EmuDateTime::Now(device()), computer);

    // The first refusal ends the sequence.
    EmuWorld().scripts().next(TFendrixMember::SetDate, 110);
    clearJournal();
    click(page, "btnSetCurrentDateTime");
    EXPECT_EQ(calls(), QStringLiteral("SetDate→110"));
}

TEST_F(TSmallServicePages, ProgrammingSendsSerialPointAndServicePassword)
{
    TfmWriteSerial page;
    page.show();
    QLineEdit* serial = control<QLineEdit>(page, "edtSerialNumber");
    serial->clear();
    QTest::keyClicks(serial, QStringLiteral("12345678901234567890"));
    // Typing 20 digits leaves the first 16: the field takes no more.
    EXPECT_EQ(serial->text(), QStringLiteral("1234567890123456"));

    // The stored serial is set to another value first, so the check shows that the click wrote the
    // new one.
    device().config().serial = QStringLiteral("0000000000");
    click(page, "btnSetSerialNumber");
    EXPECT_EQ(device().config().serial, QStringLiteral("1234567890123456"));

    QComboBox* point = control<QComboBox>(page, "cbPointPosition");
    // Index 1 gives a set point position and index 0 a cleared one; going 1 then 0 checks both
    // ways.
    for (int index : {1, 0}) {
        point->setCurrentIndex(index);
        click(page, "btnSetPointPosition");
        EXPECT_EQ(device().state<TEmuStatusState>().pointPosition, index == 1) << index;
    }

    setText(page, "edtSCPassword", QStringLiteral("0"));
    setText(page, "edtNewSCPassword", QStringLiteral("12345678"));
    click(page, "btnSetSCPassword");
    EXPECT_EQ(device().config().scPassword, 12345678);

    // A password that is no number is refused before anything reaches the driver.
    setText(page, "edtNewSCPassword", QStringLiteral("12ab"));
    clearJournal();
    click(page, "btnSetSCPassword");
    // An empty journal shows that no driver call was made; the one message names the rejected
    // text.
    EXPECT_EQ(journal(), QString());
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages().first().contains(QStringLiteral("12ab")));
}

TEST_F(TSmallServicePages, AuthKeyLeavesThePageOnSuccessAndIsNeverStored)
{
    TfmAuthKey page;
    const QString key = QStringLiteral("00112233445566778899AABBCCDDEEFF");
    setText(page, "edtAuthKey", key);
    click(page, "btnWriteAuthKey");
    EXPECT_EQ(text(page, "edtAuthKey"), QString());
    // On success the field is emptied and the device holds the key decoded from hex, 16 bytes.
    EXPECT_EQ(EmuService::AuthKey(device()), QByteArray::fromHex(key.toLatin1()));

    // A second write is refused: the key stays in the field, but not in the stored values.
    setText(page, "edtAuthKey", key);
    click(page, "btnWriteAuthKey");
    EXPECT_EQ(text(page, "edtAuthKey"), key);
    QSettings store(dir.filePath(QStringLiteral("params.ini")), QSettings::IniFormat);
    // The page's controls are written to the ini file, and no stored value may equal the key still
    // in the field.
    SaveControlParams(QStringLiteral("AuthKey"), &page, store);
    for (const QString& name : store.allKeys())
        EXPECT_NE(store.value(name).toString(), key) << name.toStdString();

    click(page, "btnRewriteAuthKey");
    EXPECT_EQ(text(page, "edtAuthKey"), QString());
    // btnRewriteAuthKey only empties the field; btnResetAuthKey clears the device's key.
    click(page, "btnResetAuthKey");
    EXPECT_TRUE(EmuService::AuthKey(device()).isEmpty());
}

TEST_F(TSmallServicePages, ResetsRebootLoaderAndErrorText)
{
    TfmResetSettings resets;
    clearJournal();
    for (const char* button : {"btnResetSettings", "btnResetSummary", "btnInitEEPROM"})
        click(resets, button);
    EXPECT_EQ(calls(), QStringLiteral("ResetSettings→0; ResetSummary→0; InitEEPROM→0"));

    // The reboot drops the link for a moment: the next calls get no answer.
    TfmReboot reboot;
    click(reboot, "btnReboot");
    EXPECT_EQ(Driver()->GetShortECRStatus(), -1);

    TfmLoader loader;
    // The scripted -1 makes the next read fail, so the version field stays empty.
    EmuWorld().scripts().next(TFendrixMember::ReadLoaderVersion, -1);
    click(loader, "btnReadLoaderVersion");
    EXPECT_EQ(text(loader, "edtLoaderVersion"), QString());
    // Polls the status until the emulated link answers again; only then is the loader version read
    // for real.
    while (Driver()->GetShortECRStatus() != 0) { }
    click(loader, "btnReadLoaderVersion");
    EXPECT_EQ(text(loader, "edtLoaderVersion"), device().config().loaderVersion);

    TfmTrevalt trevalt;
    setText(trevalt, "edtErrorCode", QStringLiteral("55"));
    click(trevalt, "btnOpenDrawer");
    // The description field gets the emulator's text for the code typed into edtErrorCode.
    EXPECT_EQ(text(trevalt, "edtErrorDescription"), EmuErrorDescription(55));
}
