// The firmware update and SD-card pages on the emulated register.
#include "ServicePageFixture.h"
#include "emulator/EmuErrors.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuFirmware.h"
#include "emulator/families/emuTables.h"
#include "pages/service/fmuFirmwareUpdate.h"
#include "pages/service/fmuSDCard.h"

#include <QLabel>
#include <QTimer>
#include <QtTest/QTest>

namespace {
// This question is expected when the register keeps its default settings, which is the serial case
// below.
const QString ConnectionQuestion
    = QStringLiteral("Данный тип подключения не поддерживает прошивку по dfu.\r\n"
                     "Выберите xmodem или подключите аппарат по USB.\r\nВсе равно продолжить?");

// Deterministic test bytes, where byte i is (i*31 + i/256) & 0xFF. Byte 0 is 0 and byte 256 is
// (7936 + 1) & 0xFF = 1, so the data does not repeat every 256 bytes, and a block stored in the
// wrong place changes the compared data.
QByteArray Pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + i / 256) & 0xFF);
    return bytes;
}
} // namespace

// The constructor writes a 4096-byte pattern to upd_app.bin and puts its path in edtFileName, so
// every test updates from a real file.
class TFirmwarePage : public TServicePagesTest {
protected:
    TFirmwarePage()
    {
        page.show();
        setText(page, "edtFileName", writeFile(QStringLiteral("upd_app.bin"), Pattern(4096)));
    }
    QString status() { return text(page, "edtFWUpdateStatus"); }
    // Starts the update answering OK to every question.
    void start()
    {
        // OK answers are queued before the click so that the confirmations the page asks before
        // UpdateFirmware are accepted without a user.
        for (int i = 0; i < 3; ++i)
            dialogs->answers.enqueue(TMsgResult::Ok);
        click(page, "btnUpdateFirmware");
    }

    TfmFirmwareUpdate page;
};

TEST_F(TFirmwarePage, UpdateIsFollowedToItsEnd)
{
    start();
    // The update goes out with method 0 and the path taken from edtFileName.
    EXPECT_TRUE(journal().contains(
        QStringLiteral("UpdateFirmwareMethod=0; FileName=%1; UpdateFirmware→0").arg(text(page, "edtFileName"))));
    // The status is filled in later by the page's timer, not by the click itself, so QTRY_COMPARE
    // keeps the event loop running until it matches.
    QTRY_COMPARE(status(), QStringLiteral("1, Идет обновление прошивки"));
    // Advancing the emulated clock by the emulator's own update duration finishes the update. The
    // status becomes 2, the timer stops, and softVersion goes from C.4 to C.5.
    clock().advance(device().state<TEmuFirmwareState>().durationMs);
    QTRY_COMPARE(status(), QStringLiteral("2, Прошивка обновлена"));
    EXPECT_FALSE(page.findChild<QTimer*>(QStringLiteral("Timer"))->isActive());
    EXPECT_EQ(device().config().softVersion, QStringLiteral("C.5"));
}

TEST_F(TFirmwarePage, UpdateIsCancelled)
{
    start();
    QTRY_COMPARE(status(), QStringLiteral("1, Идет обновление прошивки"));
    click(page, "btnCancelFirmwareUpdate");
    QTRY_COMPARE(status(), QStringLiteral("4, Обновление прервано"));
    // A full minute of emulated time after the cancel still leaves softVersion at C.4, which shows
    // the emulated update itself stopped, not only the display.
    clock().advance(60000);
    EXPECT_EQ(device().config().softVersion, QStringLiteral("C.4"));
}

TEST_F(TFirmwarePage, QuestionsFollowPortStorageAndShift)
{
    struct Case {
        const char* name;
        std::function<void()> tune;
        QString question; // the last question asked; cancelling it stops the update
    };
    const Case cases[] = {
        {"serial", [] {}, ConnectionQuestion},
        {"board with link",
            [] {
                // Interface 3, with field 1 of table 14 set to 1, selects the text about
                // connecting to the board directly by MicroUSB. Without that field, the other
                // board text is asked.
                device().config().registerInterface = 3;
                EmuTables::SetField(device(), 14, 1, 1, 1);
            },
            QStringLiteral(
                "Данный тип подключения не поддерживает прошивку по dfu.\r\nСледует подключиться к УМ напрямую "
                "по MicroUSB\r\nили установите карту памяти\r\nи прошейте через меню \"10. Сервис - SD-Карта\".\r\n"
                "Все равно продолжить?")},
        {"board without link", [] { device().config().registerInterface = 3; },
            QStringLiteral(
                "Данный тип подключения не поддерживает прошивку по dfu.\r\nПрошейте через меню \"10. Сервис - "
                "SD-Карта\r\nили подключите напрямую к УМ кабель MicroUSB\r\nВсе равно продолжить?")},
    };
    // Each case starts from a reset world with no answers queued. Exactly one question under
    // "Внимание!" is expected, and no UpdateFirmware call.
    for (const Case& c : cases) {
        ResetEmuWorld();
        dialogs->clear();
        c.tune();
        clearJournal();
        click(page, "btnUpdateFirmware");
        EXPECT_EQ(dialogs->messages(), QStringList {c.question}) << c.name;
        EXPECT_EQ(dialogs->shown.value(0).title, QStringLiteral("Внимание!"));
        EXPECT_FALSE(calls().contains(QStringLiteral("UpdateFirmware"))) << c.name;
    }

    // An older storage and an open shift ask too; a USB link asks nothing about the port.
    ResetEmuWorld();
    // Interface 1 asks nothing about the port. The older storage version and the open session give
    // two questions, and start() answers both with OK, so the journal ends in a successful
    // UpdateFirmware.
    device().config().registerInterface = 1;
    device().config().fnSoftVersion = QStringLiteral("fn 1.1 v.1.7");
    EmuFN::SetSessionOpen(device(), true);
    dialogs->clear();
    start();
    ASSERT_EQ(dialogs->messages().size(), 2);
    EXPECT_TRUE(dialogs->messages()[0].startsWith(QStringLiteral("Установленная в ККТ версия ФН")));
    EXPECT_EQ(dialogs->messages()[1], QStringLiteral("Смена не закрыта. Продолжить?"));
    EXPECT_TRUE(calls().endsWith(QStringLiteral("UpdateFirmware→0")));
    // "x fn_v_1_2" passes while "FN 1.2" does not, so the check depends on the exact spelling in
    // the version string.
    EXPECT_TRUE(TfmFirmwareUpdate::IsFNCompatibleToFFD12(QStringLiteral("x fn_v_1_2")));
    EXPECT_FALSE(TfmFirmwareUpdate::IsFNCompatibleToFFD12(QStringLiteral("FN 1.2")));
}

class TSDCardPage : public TServicePagesTest {
protected:
    TSDCardPage() { page.show(); }
    // The file path is queued as the answer to the page's file dialog, then the button is clicked.
    void write(const char* button, const QByteArray& bytes)
    {
        dialogs->paths.enqueue(writeFile(QStringLiteral("file.bin"), bytes));
        click(page, button);
    }
    QLabel* success() { return control<QLabel>(page, "lblSuccess"); }

    TfmSDCard page;
};

TEST_F(TSDCardPage, FilesAreWrittenBlockByBlockAndReadBackEqual)
{
    struct Case {
        const char* button;
        int type;
        int size;
        QString version;
        bool finalBlock;
    };
    // The loader sizes sit around 0x7000 and the firmware sizes around 0x78000. Under C.4, a file
    // one byte over the size must end marked complete; the exact sizes and the D.3.1 loader must
    // not. Blocks are 128 bytes, rounded up: 0x7000 gives 224 blocks and 0x7001 gives (28673 +
    // 127) / 128 = 225.
    const Case cases[] = {
        {"btnWriteLoader", 0, 0x7000, QStringLiteral("C.4"), false},
        {"btnWriteLoader", 0, 0x7001, QStringLiteral("C.4"), true},
        {"btnWriteLoader", 0, 0x7001, QStringLiteral("D.3.1"), false},
        {"btnWriteFirmware", 1, 0x78000, QStringLiteral("D.3.1"), false},
        {"btnWriteFirmware", 1, 0x78001, QStringLiteral("D.3.1"), true},
    };
    for (const Case& c : cases) {
        device().config().softVersion = c.version;
        const QByteArray source = Pattern(c.size);
        write(c.button, source);
        const TEmuSDFile file = EmuFirmware::SDFile(device(), c.type);
        EXPECT_EQ(file.data, source) << c.size;
        EXPECT_EQ(file.blocks, (c.size + 127) / 128) << c.size;
        EXPECT_EQ(file.complete, c.finalBlock) << c.size << " " << c.version.toStdString();
        EXPECT_EQ(success()->text(), QStringLiteral("Запись прошла успешно"));
        EXPECT_EQ(control<QLabel>(page, "lblLoading")->text(), QStringLiteral("Загрузка: 100%"));
    }
    // Formatting the card empties the stored firmware file.
    click(page, "btnFormatSDCard");
    EXPECT_TRUE(EmuFirmware::SDFile(device(), 1).data.isEmpty());
}

TEST_F(TSDCardPage, SmallFilesRefusalsAndStop)
{
    clearJournal();
    // One byte under 0x7000 is refused with a message before any block is sent.
    write("btnWriteLoader", Pattern(0x7000 - 1));
    EXPECT_EQ(dialogs->messages(), QStringList {QStringLiteral("Invalid file size")});
    EXPECT_FALSE(calls().contains(QStringLiteral("LoadBlockOnSDCard")));

    // A refused block shows the register's description.
    EmuWorld().scripts().pass(TFendrixMember::LoadBlockOnSDCard, 3);
    // The emulator passes three LoadBlockOnSDCard calls and answers the fourth with 111. The
    // stored file therefore keeps 3 blocks, and the label shows that code's description.
    EmuWorld().scripts().next(TFendrixMember::LoadBlockOnSDCard, 111);
    write("btnWriteLoader", Pattern(0x7000));
    EXPECT_EQ(success()->text(), QStringLiteral("Ошибка: ") + EmuErrorDescription(111));
    EXPECT_TRUE(success()->isVisible());
    EXPECT_EQ(EmuFirmware::SDFile(device(), 0).blocks, 3);

    // "Прервать" ends the upload after the block under way.
    dialogs->clear();
    // The upload runs inside write(), so the stop has to come from timers the event loop fires
    // meanwhile. A zero-delay timer re-arms itself until btnStop is enabled and then clicks it.
    std::function<void()> pressStop = [&] {
        QPushButton* stop = control<QPushButton>(page, "btnStop");
        if (stop->isEnabled())
            stop->click();
        else
            QTimer::singleShot(0, &page, pressStop);
    };
    QTimer::singleShot(0, &page, pressStop);
    write("btnWriteFirmware", Pattern(0x78000));
    EXPECT_EQ(dialogs->messages(), QStringList {QStringLiteral("Операция отменена")});
    // At least one block went out, and fewer than the 0x78000 / 128 = 3840 blocks of the whole
    // file.
    const int sent = EmuFirmware::SDFile(device(), 1).blocks;
    EXPECT_GE(sent, 1);
    EXPECT_LT(sent, 0x78000 / 128);
    // After the stop, the write buttons are enabled again and Stop is disabled.
    EXPECT_TRUE(control<QPushButton>(page, "btnWriteFirmware")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(page, "btnStop")->isEnabled());
}
