// The page "Архив ФН" on the emulated register: the notification export with its file and
// confirmations, and the document archive export.
#include "FiscalPageFixture.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuNotifications.h"
#include "pages/fiscal/fmuFNArchive.h"

#include <QFile>
#include <QLabel>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <limits>

namespace {

// Fixture for the archive page: it shows the page, then empties the call journal so that a test's
// journal checks see only the calls its own clicks make. Each test also gets a temporary directory
// for the exported files.
class TArchivePageTest : public TFiscalPagesTest {
protected:
    TArchivePageTest()
    {
        page.show();
        clearJournal();
    }
    // The emulated register's notification queue. The tests set its next number and its stated
    // size, and change its stored bytes, directly.
    static TEmuNotificationsState& notifications() { return device().state<TEmuNotificationsState>(); }
    // Returns the whole file, or an empty array when the file cannot be opened, so a missing
    // export compares as empty instead of failing the read.
    static QByteArray ReadFile(const QString& name)
    {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Reads a little-endian 32-bit value. The top byte is widened to unsigned before the 24-bit
    // shift, so a byte of 128 or more reaches bit 31 without shifting into a signed int's sign
    // bit. The bytes 03 00 00 00 give 3.
    static qint32 Le32(const QByteArray& bytes, int offset)
    {
        return qint32(quint8(bytes.at(offset)) | quint8(bytes.at(offset + 1)) << 8 | quint8(bytes.at(offset + 2)) << 16
            | quint32(quint8(bytes.at(offset + 3))) << 24);
    }

    QTemporaryDir dir;
    TfmFNArchive page;
};

} // namespace

TEST_F(TArchivePageTest, AllNotificationsGoToTheFileAndAreConfirmedAfterwards)
{
    // Until chkDownloadAll is clicked, the first-number field is off and the whole queue is
    // exported.
    EXPECT_FALSE(control<QLineEdit>(page, "edtFirstNotification")->isEnabled());
    // Three notifications of 70, 20 and 45 bytes, numbered from 1.
    for (int size : {70, 20, 45})
        EmuNotifications::Add(device(), size);
    const QString name = dir.filePath("n.crpt2");
    dialogs->paths.enqueue(name);
    click(page, "btnSaveNotifications");
    EXPECT_EQ(dialogs->messages(), QStringList {"Файл успешно сохранен"});
    const TShownDialog& save = dialogs->shown.first();
    EXPECT_EQ(save.kind, TShownDialog::SaveFile);
    // The offered name is the storage serial, then the first number and the count: 1 and 3 here.
    EXPECT_EQ(save.text, EmuFN::Serial(device()) + "_1_3");
    EXPECT_EQ(save.defaultSuffix, "crpt2");
    const QByteArray file = ReadFile(name);
    // 375 header bytes, the 135 notification bytes and 4 more bytes per notification: 522 in all.
    ASSERT_EQ(file.size(), 375 + 70 + 20 + 45 + 3 * 4);
    EXPECT_EQ(file.mid(66, 16), "Lumidor: Tavrin ");
    // The serial sits at offset 342, padded with spaces to 16 bytes.
    EXPECT_EQ(file.mid(342, 16), EmuFN::Serial(device()).toLatin1().leftJustified(16, ' '));
    // Offsets 359, 363 and 367 hold the first number, the requested count and the number written.
    // When everything is exported they read 1, 3 and 3.
    EXPECT_EQ(Le32(file, 359), 1);
    EXPECT_EQ(Le32(file, 363), 3);
    EXPECT_EQ(Le32(file, 367), 3);
    // The queue is empty afterwards, the progress shows 100% and the stop button is off again.
    EXPECT_EQ(EmuNotifications::Count(device()), 0);
    EXPECT_EQ(control<QLabel>(page, "lblPercent")->text(), "100%");
    EXPECT_FALSE(control<QPushButton>(page, "btnStop")->isEnabled());

    // Nothing left: no dialog, no message.
    dialogs->clear();
    click(page, "btnSaveNotifications");
    // An empty queue ends the export before any save dialog is shown.
    EXPECT_TRUE(dialogs->shown.isEmpty());
}

TEST_F(TArchivePageTest, ChosenRangeStartsAtTheFirstAvailableNotification)
{
    // Numbering starts at 5, so the eight notifications are 5 to 12.
    notifications().nextNumber = 5;
    for (int i = 0; i < 8; ++i)
        EmuNotifications::Add(device(), 40);
    click(page, "btnGetNotificationCount");
    EXPECT_EQ(text(page, "edtFirstNotification"), "5");
    EXPECT_EQ(text(page, "edtNotificationCount"), "8");
    // Clicking download-all opens the range fields to editing.
    control<QCheckBox>(page, "chkDownloadAll")->click();
    EXPECT_TRUE(control<QLineEdit>(page, "edtFirstNotification")->isEnabled());
    // The range 1..10 starts at the first available number, so 5 to 10 go out: six notifications,
    // leaving 11 and 12 in the queue.
    setText(page, "edtFirstNotification", "1");
    setText(page, "edtNotificationCount", "10");
    const QString name = dir.filePath("part.crpt2");
    dialogs->paths.enqueue(name);
    click(page, "btnSaveNotifications");
    const QByteArray file = ReadFile(name);
    ASSERT_FALSE(file.isEmpty());
    // The header keeps the first number actually exported (5), the requested count (10) and the
    // six written.
    EXPECT_EQ(Le32(file, 359), 5);
    EXPECT_EQ(Le32(file, 363), 10);
    EXPECT_EQ(Le32(file, 367), 6);
    EXPECT_EQ(EmuNotifications::Count(device()), 2);

    // Notifications below the first are skipped; a count of 0 reads to the end.
    setText(page, "edtFirstNotification", "12");
    setText(page, "edtNotificationCount", "0");
    dialogs->paths.enqueue(name);
    click(page, "btnSaveNotifications");
    EXPECT_EQ(Le32(ReadFile(name), 367), 1);
    EXPECT_EQ(Le32(ReadFile(name), 359), 12);
    EXPECT_EQ(EmuNotifications::Count(device()), 1);
}

TEST_F(TArchivePageTest, ARangeAlreadyGoneOrOutOfRangeFieldsExportAndConfirmNothing)
{
    // The queue holds 20, 21 and 22, so none of the ranges below reaches it.
    notifications().nextNumber = 20;
    for (int i = 0; i < 3; ++i)
        EmuNotifications::Add(device(), 40);
    control<QCheckBox>(page, "chkDownloadAll")->click();
    const QString name = dir.filePath("none.crpt2");
    // fieldError says whether the page must refuse the fields with its message, or quietly find an
    // empty range.
    struct Case {
        const char* first;
        const char* count;
        bool fieldError;
    };
    // The smallest int as first number, a count wider than 32 bits, and text are field errors.
    // 2000000000 plus 2000000000 passes the 32-bit range, yet it is no field error and simply
    // yields nothing.
    const Case cases[] = {
        {"1", "5", false}, // 1..5 were removed long ago
        {"-2147483648", "5", true},
        {"2000000000", "2000000000", false},
        {"1", "99999999999", true},
        {"abc", "1", true},
    };
    for (const Case& c : cases) {
        dialogs->clear();
        dialogs->paths.enqueue(name);
        setText(page, "edtFirstNotification", c.first);
        setText(page, "edtNotificationCount", c.count);
        click(page, "btnSaveNotifications");
        // Neither a file is written nor a notification confirmed: the queue keeps all three.
        EXPECT_FALSE(QFile::exists(name)) << c.first << " " << c.count;
        EXPECT_EQ(EmuNotifications::Count(device()), 3) << c.first << " " << c.count;
        const QStringList shown = dialogs->messages();
        if (c.fieldError)
            EXPECT_TRUE(shown.size() == 1 && shown.front().startsWith("Некорректное значение в поле")) << c.first;
        else
            EXPECT_TRUE(shown.isEmpty()) << c.first;
    }
}

TEST_F(TArchivePageTest, NotificationSizesBeyondTheFormatOrBlocksPastTheSizeAreRefused)
{
    // One 40-byte notification. Its stated size is then set to the largest int, to 65536, and to
    // 20, which is below the 40 bytes actually stored.
    EmuNotifications::Add(device(), 40);
    const QString name = dir.filePath("n.crpt2");
    for (int stated : {std::numeric_limits<int>::max(), 65536, 20}) {
        notifications().statedSize = stated;
        dialogs->clear();
        dialogs->paths.enqueue(name);
        click(page, "btnSaveNotifications");
        // Each refusal gives one message naming notification 1, with no file and no confirmation.
        ASSERT_EQ(dialogs->messages().size(), 1) << stated;
        EXPECT_TRUE(dialogs->messages().front().startsWith("Уведомление 1:"))
            << dialogs->messages().front().toStdString();
        EXPECT_FALSE(QFile::exists(name));
        EXPECT_EQ(EmuNotifications::Count(device()), 1);
    }
}

TEST_F(TArchivePageTest, CancelOrAWrongCheckValueConfirmsNothing)
{
    EmuNotifications::Add(device(), 30);
    EmuNotifications::Add(device(), 30);
    // No path is queued, so the save dialog comes back cancelled: no file, no message and no
    // confirmation.
    click(page, "btnSaveNotifications"); // the save dialog is cancelled
    EXPECT_EQ(EmuNotifications::Count(device()), 2);
    EXPECT_TRUE(dialogs->messages().isEmpty());

    // Changing one byte of the second notification spoils its check value.
    notifications().queue[1].data[10] = 'x';
    const QString name = dir.filePath("bad.crpt2");
    dialogs->clear();
    dialogs->paths.enqueue(name);
    click(page, "btnSaveNotifications");
    // The error names notification 2, yet the valid first one is neither written nor confirmed:
    // the export is all or nothing.
    EXPECT_EQ(dialogs->messages(), QStringList {"Notification 2: Invalid CRC"});
    EXPECT_FALSE(QFile::exists(name));
    EXPECT_EQ(EmuNotifications::Count(device()), 2);
    // The stop button is released after a failure just as after a success.
    EXPECT_FALSE(control<QPushButton>(page, "btnStop")->isEnabled());
}

TEST_F(TArchivePageTest, DocumentArchiveExport)
{
    // Reads the last document number into the spin box; that number becomes the end of the archive
    // range.
    click(page, "btnReadLastDoc");
    const int last = control<QSpinBox>(page, "seLastDocumentNumber")->value();
    ASSERT_GE(last, 1);
    const QString base = dir.filePath("arc");
    // The base path has no suffix; the page adds ".crpt".
    dialogs->paths.enqueue(base);
    clearJournal();
    click(page, "btnReadFNArchive");
    EXPECT_EQ(dialogs->messages(), QStringList {"Файл успешно сохранен"});
    // The offered name is "Arc_", the serial padded to 16 digits, "01", and the last number in at
    // least two digits.
    EXPECT_EQ(dialogs->shown.first().text,
        QString::asprintf("Arc_%016lld_01_%02d", EmuFN::Serial(device()).toLongLong(), last));
    // The read starts at document 1 and reads each item, then saves the archive under the chosen
    // name as type 0 and not marking-only.
    EXPECT_TRUE(journal().contains("FNBeginReadArchive→0; DocumentNumber=1; FNReadArchiveItem→0"));
    EXPECT_TRUE(journal().endsWith("FileName=" + base + ".crpt; FNArchiveType=0; MarkingOnly=False; FNSaveArchive→0"))
        << journal().toStdString();
    EXPECT_TRUE(ReadFile(base + ".crpt").startsWith("FNARCHIVE"));
    EXPECT_EQ(control<QLabel>(page, "lblPercent")->text(), "100%");

    // A name that already ends with the suffix keeps it once.
    dialogs->clear();
    dialogs->paths.enqueue(base + ".crpt");
    clearJournal();
    click(page, "btnReadFNArchive");
    EXPECT_TRUE(journal().contains("FileName=" + base + ".crpt; FNArchiveType")) << journal().toStdString();

    // The last number below the first is refused after the dialog; a cancelled dialog does nothing.
    control<QSpinBox>(page, "seFirstDocumentNumber")->setValue(last + 1);
    dialogs->clear();
    dialogs->paths.enqueue(base);
    // The range check comes after the save dialog, which is why a path is queued although nothing
    // is saved.
    click(page, "btnReadFNArchive");
    EXPECT_EQ(
        dialogs->messages(), QStringList {"Номер последнего документа не может быть меньше номера первого документа"});
    dialogs->clear();
    clearJournal();
    click(page, "btnReadFNArchive");
    // A cancelled dialog leaves only the status read that comes before it.
    EXPECT_EQ(calls(), "FNGetStatus→0");
}

TEST_F(TArchivePageTest, StopDuringTheReadEndsWithoutAFile)
{
    for (int i = 0; i < 3; ++i)
        EmuNotifications::Add(device(), 30);
    const QString name = dir.filePath("stopped.crpt2");
    dialogs->paths.enqueue(name);
    // The stop is pressed while the page handles pending events between reads.
    QTimer::singleShot(0, &page, [this] { click(page, "btnStop"); });
    // The export runs inside this click. The zero timer fires between reads, and the stop ends the
    // export with the user-abort message.
    click(page, "btnSaveNotifications");
    EXPECT_EQ(dialogs->messages(), QStringList {"Прервано пользователем"});
    EXPECT_FALSE(QFile::exists(name));
    // Nothing is confirmed, and the stop button is off again.
    EXPECT_EQ(EmuNotifications::Count(device()), 3);
    EXPECT_FALSE(control<QPushButton>(page, "btnStop")->isEnabled());
}
