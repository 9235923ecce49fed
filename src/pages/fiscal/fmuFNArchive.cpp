/*
 * Exports two things through the driver. The first is the storage's document archive:
 * FNBeginReadArchive starts the read, FNReadArchiveItem is called once per number in the chosen
 * range, and FNSaveArchive writes the file in the format of the chosen filter. The second is the
 * marking notifications: ReadNotifications gathers them into a TFNNotificationArchive, and
 * SaveNotifications writes that archive to a file and then confirms each notification to the
 * storage by number and CRC. Both long loops share FStopFlag, the progress bar and the percent
 * label. The stop button sets the flag, and each loop checks it between items while
 * ProcessPageMessages lets the click be handled.
 */
#include "fmuFNArchive.h"

#include "FNNotificationArchive.h"
#include "FNNotificationRead.h"
#include "common/errors/Dialogs.h"
#include "common/errors/Errors.h"
#include "common/numbers/IntText.h"
#include "common/numbers/Money.h"
#include "common/platform/Version.h"
#include "common/text/CodePage.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"
#include "driver/FiscalTable.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSpinBox>

#include <cmath>
#include <limits>

namespace {

// Percent of the position, rounded to the nearest integer with halves to even.
QString PercentText(qint64 position, qint64 maximum)
{
    // With the default rounding mode, 1 of 8 gives 12.5, which becomes 12%, and 3 of 8 gives 37.5,
    // which becomes 38%. The maximum must not be zero.
    return QString::number(qint64(std::nearbyint(double(position) * 100.0 / double(maximum)))) + QLatin1Char('%');
}

// Disables the page's stop button when an export ends; declared before the page bracket, so
// that it acts after the bracket has given the buttons back.
class TStopButtonScope {
public:
    explicit TStopButtonScope(QPushButton* button) : FButton(button) { }
    // Runs on every way out of the scope, so the stop button never stays enabled after a loop
    // ends, including when an error leaves it early.
    ~TStopButtonScope() { FButton->setEnabled(false); }
    TStopButtonScope(const TStopButtonScope&) = delete;
    TStopButtonScope& operator=(const TStopButtonScope&) = delete;

private:
    QPushButton* FButton;
};

} // namespace

// Both document numbers may range from 1 up to the largest int.
TfmFNArchive::TfmFNArchive(QWidget* parent)
    : TPage(parent), seFirstDocumentNumber(NewSpin(this, "seFirstDocumentNumber", 1, 2147483647, 1)),
      seLastDocumentNumber(NewSpin(this, "seLastDocumentNumber", 1, 2147483647, 1)),
      chkIncludeMarkingOnly(
          NewCheckBox(this, "chkIncludeMarkingOnly", QStringLiteral("Включать только чеки с тегом 1162"))),
      Progress(new QProgressBar(this)), lblPercent(NewLabel(this, "lblPercent", QStringLiteral("0%"))),
      btnStop(NewButton(this, "btnStop", QStringLiteral("Прервать"), [this] { FStopFlag = true; })),
      edtFirstNotification(NewEdit(this, "edtFirstNotification", QStringLiteral("1"), 25)),
      edtNotificationCount(NewEdit(this, "edtNotificationCount", QStringLiteral("1"), 25)),
      chkDownloadAll(NewCheckBox(this, "chkDownloadAll", QStringLiteral("Выгрузить все уведомления"), true))
{
    setWindowTitle(QStringLiteral("Архив ФН"));
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->setTextVisible(false);
    // The stop button stays disabled until one of the loops starts.
    btnStop->setEnabled(false);
    QPushButton* btnReadLastDoc
        = NewButton(this, "btnReadLastDoc", QStringLiteral("Прочитать номер последнего ФД"), [this] { ReadLastDoc(); });
    QPushButton* btnReadFNArchive = NewButton(this, "btnReadFNArchive",
        QStringLiteral("Прочитать и сохранить архив ФН в файл..."), [this] { ReadFNArchive(); });
    QPushButton* btnGetNotificationCount = NewButton(this, "btnGetNotificationCount",
        QStringLiteral("Запросить кол-во уведомлений"), [this] { GetNotificationCount(); });
    QPushButton* btnSaveNotifications = NewButton(this, "btnSaveNotifications",
        QStringLiteral("Выгрузить уведомления в файл..."), [this] { SaveNotifications(); });
    using namespace Layouting;
    Column {
        Group(QStringLiteral("Выгрузка архива ФН (для ЦРПТ)"),
            Column {
                Form {
                    {"Номер первого ФД:", seFirstDocumentNumber},
                    {"Номер последнего ФД:", seLastDocumentNumber},
                },
                Row {btnReadLastDoc, st},
                chkIncludeMarkingOnly,
                Row {btnReadFNArchive, st},
            }),
        Group(QStringLiteral("Отчет о реализации маркированного товара (ФФД 1.2)"),
            Column {
                Form {
                    {"Номер первого увед.:", edtFirstNotification},
                    {"Кол-во уведомлений:", edtNotificationCount},
                },
                chkDownloadAll,
                Row {btnGetNotificationCount, btnSaveNotifications, st},
            }),
        Row {Progress, lblPercent, btnStop},
        st,
    }
        .attachTo(this);
    // Toggling "download all" switches the range fields on or off.
    Bind(chkDownloadAll, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    UpdateControls();
}

void TfmFNArchive::showEvent(QShowEvent* event)
{
    TPage::showEvent(event);
    UpdateControls();
}

void TfmFNArchive::UpdateControls()
{
    // When all notifications are downloaded, the first-number and count fields are not used, so
    // they are disabled.
    const bool some = !chkDownloadAll->isChecked();
    edtFirstNotification->setEnabled(some);
    edtNotificationCount->setEnabled(some);
}

void TfmFNArchive::ShowProgress(int position)
{
    Progress->setValue(position);
    // Guards against dividing by zero when the range is empty, which happens when there are no
    // notifications to read.
    if (Progress->maximum() > 0)
        lblPercent->setText(PercentText(position, Progress->maximum()));
}

void TfmFNArchive::ReadLastDoc()
{
    const TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    Check(driver.FNGetStatus());
    // FNGetStatus fills DocumentNumber, which becomes the default last number of the range.
    seLastDocumentNumber->setValue(driver.DocumentNumber());
}

void TfmFNArchive::GetNotificationCount()
{
    const TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    Check(driver.FNBeginReadNotifications());
    // FNBeginReadNotifications fills the number of the first stored notification and the count,
    // and both are copied into the range fields.
    edtFirstNotification->setText(QString::number(driver.NotificationNumber()));
    edtNotificationCount->setText(QString::number(driver.NotificationCount()));
}

void TfmFNArchive::ReadFNArchive()
{
    const TStopButtonScope stopButton(btnStop);
    const TPageBracket bracket(*this);
    // The read runs on the bracket's object to the end, also when the program lets go of it
    // meanwhile.
    TDriver& driver = bracket.driver();
    Check(driver.FNGetStatus());
    bool ok = false;
    // The serial number must be a whole number after trimming, because it is formatted into the
    // proposed file name.
    const qint64 serial = driver.SerialNumber().trimmed().toLongLong(&ok);
    if (!ok)
        RaiseError(QStringLiteral("\"%1\" не является целым числом").arg(driver.SerialNumber()));
    const int first = seFirstDocumentNumber->value();
    const int last = seLastDocumentNumber->value();
    // For example, serial 123 with documents 1 to 5 gives Arc_0000000000000123_01_05.
    const QString proposed = QString::asprintf("Arc_%016lld_%02d_%02d", serial, first, last);
    // The filter index is 1-based. The dialog takes it as the starting choice and returns the
    // chosen one in it.
    int filterIndex = 1;
    const QString chosen = Dialogs().saveFileWithFilters(QString(), proposed,
        {QStringLiteral("Отчет о считывании ФД (*.crpt)"), QStringLiteral("Отчет о считывании ФД (*.txt)")},
        filterIndex);
    // If the dialog is cancelled, the method returns before anything is read from the storage.
    if (chosen.isEmpty())
        return;
    // The range is checked only after a file has been chosen, and still before the storage is
    // touched.
    if (last < first)
        RaiseError(QStringLiteral("Номер последнего документа не может быть меньше номера первого документа"));
    lblPercent->setText(QStringLiteral("0%"));
    // One progress step is used per document. For example, documents 10 to 19 give a range of 10.
    Progress->setRange(0, last - first + 1);
    Progress->setValue(0);
    // ResetECR is called before the archive read is started, and both results are checked.
    Check(driver.ResetECR());
    Check(driver.FNBeginReadArchive());
    btnStop->setEnabled(true);
    FStopFlag = false;
    // A 64-bit counter lets the loop stop after a last number equal to the largest int, where an
    // int counter would overflow.
    for (qint64 n = first; n <= last; ++n) {
        if (FStopFlag)
            return;
        driver.setDocumentNumber(int(n));
        Check(driver.FNReadArchiveItem());
        Progress->setValue(Progress->value() + 1);
        lblPercent->setText(PercentText(n - first + 1, qint64(last) - first + 1));
        // Lets events run, so that the stop button and the progress display respond during the
        // read.
        ProcessPageMessages();
    }
    // The filter's suffix is added only when the chosen name does not end with it already.
    const QString suffix = filterIndex == 2 ? QStringLiteral(".txt") : QStringLiteral(".crpt");
    driver.setFileName(chosen.endsWith(suffix, Qt::CaseInsensitive) ? chosen : chosen + suffix);
    // Filter 1 gives archive type 0 (.crpt) and filter 2 gives archive type 1 (.txt).
    driver.setFNArchiveType(filterIndex - 1);
    driver.setMarkingOnly(chkIncludeMarkingOnly->isChecked());
    Check(driver.FNSaveArchive());
    ShowInfo(QStringLiteral("Файл успешно сохранен"));
}

int TfmFNArchive::GetFFDVersion(TDriver& driver)
{
    // Which table cell holds the version depends on the model. Only the low byte of the value read
    // is returned.
    const int model = driver.GetModelID();
    if (model == 19)
        return driver.ReadTableInt(10, 1, 4) & 0xFF;
    if (driver.IsModelType2() && model != 37)
        return driver.ReadTableInt(10, 1, 29) & 0xFF;
    return driver.ReadTableInt(17, 1, 17) & 0xFF;
}

void TfmFNArchive::ReadNotifications(TDriver& driver, TFNNotificationArchive& archive, int first, int count, bool all)
{
    lblPercent->setText(QStringLiteral("0%"));
    Progress->setValue(0);
    FStopFlag = false;
    Check(driver.FNBeginReadNotifications());
    // A count of 0 reads to the end. The notifications still in the storage may begin past
    // the wanted first one: then only the rest of the wanted range is read, and nothing
    // when none of it is left.
    qint64 total = count;
    // Example: first 5, count 10 and a first stored notification of 8 give total 10 - 3 = 7, so
    // notifications 8 to 14 are read. A first stored notification of 20 gives -5, and nothing is
    // read.
    if (all) {
        total = qMax(driver.NotificationCount(), 0);
    } else if (count > 0 && driver.NotificationNumber() > first) {
        total = count - (qint64(driver.NotificationNumber()) - first);
        if (total <= 0)
            return;
    }
    // Each notification takes two steps: one while it is read and one while it is confirmed in
    // SaveNotifications. The range is capped at the largest int.
    Progress->setRange(0, int(qMin<qint64>(2 * total, std::numeric_limits<int>::max())));
    // The loop ends when ReadNotification returns nothing, and that is the only way it ends when
    // total is 0, because the count after an Add is never 0.
    while (const auto notification = ReadNotification(driver)) {
        // Notifications numbered below the wanted first one are read past without being kept.
        if (!all && notification->number < first)
            continue;
        archive.Add(notification->number, notification->data);
        ShowProgress(Progress->value() + 1);
        if (archive.Notifications().Count() == total)
            break;
        if (FStopFlag)
            RaiseError(QStringLiteral("Прервано пользователем"));
        ProcessPageMessages();
    }
}

void TfmFNArchive::SaveNotifications()
{
    const TStopButtonScope stopButton(btnStop);
    const TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // The storage serial number and the registration number are read from the fiscal table and
    // stored in Windows-1251 in the archive header.
    const QString serial = driver.ReadTableStr(FiscalTable::Number, FiscalTable::Row, FiscalTable::FNSerial);
    const int ffdVersion = GetFFDVersion(driver);
    const QString rnm = driver.ReadTableStr(FiscalTable::Number, FiscalTable::Row, FiscalTable::RNM);
    TFNNotificationArchive archive(QStringLiteral("Lumidor: Tavrin ") + GetFileVersionInfoStr(), StringToWin1251(rnm),
        StringToWin1251(serial), quint32(ffdVersion));
    const bool all = chkDownloadAll->isChecked();
    // In "download all" mode the fields are not read, and first and count are passed as 0.
    const int first = all ? 0
                          : GetIntField(edtFirstNotification->text(), 1, std::numeric_limits<int>::max(),
                              QStringLiteral("Номер первого увед."));
    const int count = all ? 0
                          : GetIntField(edtNotificationCount->text(), 0, std::numeric_limits<int>::max(),
                              QStringLiteral("Кол-во уведомлений"));
    btnStop->setEnabled(true);
    ReadNotifications(driver, archive, first, count, all);
    const TNotifications& items = archive.Notifications();
    // When nothing was read, no file dialog is shown and nothing is confirmed.
    if (items.Count() == 0)
        return;
    // For example, serial 9999 with notifications 5 to 11 proposes the name 9999_5_11.
    const QString proposed = serial + QLatin1Char('_') + QString::number(items.Items(0).Number()) + QLatin1Char('_')
        + QString::number(items.Items(items.Count() - 1).Number());
    const QString fileName = Dialogs().saveFile(QString(), proposed, QStringLiteral("*.*"), QStringLiteral("crpt2"));
    if (fileName.isEmpty())
        return;
    // The file is written before any confirmation. If a confirmation fails or the user stops, the
    // file stays written and the remaining notifications stay unconfirmed.
    archive.SaveToFile(fileName);
    for (int i = 0; i < items.Count(); ++i) {
        driver.setNotificationNumber(items.Items(i).Number());
        // Each notification is confirmed by its number together with the CRC kept in the archive.
        driver.setCheckSum(items.Items(i).GetCRC());
        Check(driver.FNConfirmNotificationRead());
        ShowProgress(Progress->value() + 1);
        if (FStopFlag)
            RaiseError(QStringLiteral("Прервано пользователем"));
        ProcessPageMessages();
    }
    ShowInfo(QStringLiteral("Файл успешно сохранен"));
}
