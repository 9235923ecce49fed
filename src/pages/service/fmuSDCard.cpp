#include "pages/service/fmuSDCard.h"

#include "common/errors/Dialogs.h"
#include "common/errors/Errors.h"
#include "common/platform/SystemUtils.h"
#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

using namespace Layouting;

namespace {
constexpr int BlockSize = 128;
constexpr qsizetype MinLoaderSize = 0x7000;
constexpr qsizetype MinFirmwareSize = 0x78000;

QString LoadingText(int percent) { return GetRes("Загрузка: ") + QString::number(percent) + QLatin1Char('%'); }
} // namespace

TfmSDCard::TfmSDCard(QWidget* parent)
    : TPage(parent), btnStop(NewButton(this, "btnStop", GetRes("Прервать"), [this] { FStopFlag = true; })),
      ProgressBar(Named(new QProgressBar(this), "ProgressBar")),
      lblLoading(NewLabel(this, "lblLoading", LoadingText(0))),
      lblSuccess(NewLabel(this, "lblSuccess", GetRes("Запись прошла успешно")))
{
    setWindowTitle(GetRes("SD-карта"));
    btnStop->setEnabled(false);
    lblSuccess->hide();
    ProgressBar->setTextVisible(false);
    Column {
        Row {
            NewButton(this, "btnWriteLoader", GetRes("Загрузить файл загрузчика на SD-карту..."),
                [this] { ChooseAndWrite(LoaderFile); }),
            NewButton(this, "btnWriteFirmware", GetRes("Загрузить файл прошивки на SD-карту..."),
                [this] { ChooseAndWrite(FirmwareFile); }),
            btnStop,
            st,
        },
        ProgressBar,
        Row {lblLoading, st},
        Row {lblSuccess, st},
        Row {NewButton(this, "btnFormatSDCard", GetRes("Отформатировать SD-карту"), [this] { btnFormatSDCardClick(); }),
            st},
        st,
    }
        .attachTo(this);
}

void TfmSDCard::btnFormatSDCardClick()
{
    const TPageBracket bracket(*this);
    Check(bracket.driver().SendCommand(QByteArray::fromHex("FE0400000000")));
}

void TfmSDCard::ChooseAndWrite(int fileType)
{
    const QString fileName = Dialogs().openFile(QString(), QString(), QStringLiteral("*.bin (*.bin);;*.* (*)"));
    if (!fileName.isEmpty())
        WriteFile(fileName, fileType);
}

void TfmSDCard::WriteFile(const QString& fileName, int fileType)
{
    // The upload keeps its object to the end, also when the program lets go of it meanwhile,
    // and holds its lock but while window messages are processed. An object that cannot be
    // made raises its error before the upload starts, so the page is not left busy.
    const TDriverRef driver = Driver();
    EnableButtons(false);
    const TFendrixLock lock(*driver);
    try {
        Check(driver->GetECRStatus());
        const bool versionD3 = driver->ECRSoftVersion().startsWith(QLatin1String("D.3"));
        lblLoading->setText(LoadingText(0));
        ProgressBar->setValue(0);
        lblSuccess->hide();
        ProcessPageMessages();

        driver->setFileType(fileType);
        const QByteArray data = ReadFileData(fileName);
        if ((fileType == LoaderFile && data.size() < MinLoaderSize)
            || (fileType == FirmwareFile && data.size() < MinFirmwareSize))
            throw EError(QStringLiteral("Invalid file size"));
        SendBlocks(*driver, data);
        // A final empty block ends the file, except for loaders of the exact size or on
        // firmware D.3, and firmware of the exact size.
        if ((fileType == LoaderFile && data.size() > MinLoaderSize && !versionD3)
            || (fileType == FirmwareFile && data.size() > MinFirmwareSize)) {
            driver->setBlockData(QByteArray());
            Check(driver->LoadBlockOnSDCard());
        }
    } catch (...) {
        ShowEnd(*driver);
        throw;
    }
    lblSuccess->setText(GetRes("Запись прошла успешно"));
    lblSuccess->show();
    ShowEnd(*driver);
}

void TfmSDCard::SendBlocks(TDriver& driver, const QByteArray& data)
{
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(1);
    btnStop->setEnabled(true);
    FStopFlag = false;
    driver.setBlockNumber(0);
    for (qsizetype pos = 0; pos < data.size(); pos += BlockSize) {
        driver.setBlockData(data.mid(pos, BlockSize));
        Check(driver.LoadBlockOnSDCard());
        driver.setBlockNumber(driver.BlockNumber() + 1);
        const int percent = int(qMin<qint64>(100, (pos + BlockSize + 1) * 100 / data.size()));
        ProgressBar->setValue(percent);
        lblLoading->setText(LoadingText(percent));
        if (FStopFlag)
            throw EError(GetRes("Операция отменена"));
        ProcessPageMessages();
    }
}

// The end of an upload, whatever ended it: buttons back, the driver's error shown.
void TfmSDCard::ShowEnd(TDriver& driver)
{
    EnableButtons(true);
    if (driver.ResultCode() != 0) {
        lblSuccess->setText(GetRes("Ошибка: ") + driver.ResultCodeDescription());
        lblSuccess->show();
    }
    btnStop->setEnabled(false);
}
