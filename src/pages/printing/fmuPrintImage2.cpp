/*
 * A bitmap is chosen and previewed here, then the driver loads the file into the graphics buffer
 * itself and prints a chosen range of its lines. Open only previews the file and stores its path
 * in the edit. LoadFromFile passes that path and the two options to the driver, then copies the
 * first and last line numbers the driver reports into the spin boxes. DrawImage and DrawEx print
 * the range held in the spin boxes, so the range can be edited between loading and printing.
 */
#include "fmuPrintImage2.h"

#include "common/errors/Dialogs.h"
#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>

#include <climits>

using namespace Layouting;

// The line spin boxes accept any int and start at 1 and 200, so printing works before any load.
// Centering starts checked and progress unchecked.
TfmPrintImage2::TfmPrintImage2(QWidget* parent)
    : TPage(parent), edtFileName(NewEdit(this, "edtFileName")), Image(NewLabel(this, "Image")),
      chbCenterImage(NewCheckBox(this, "chbCenterImage", GetRes("Центрировать"), true)),
      chbShowProgress(NewCheckBox(this, "chbShowProgress", GetRes("Прогресс"))),
      seFirstLineNumber(NewSpin(this, "seFirstLineNumber", INT_MIN, INT_MAX, 1)),
      seLastLineNumber(NewSpin(this, "seLastLineNumber", INT_MIN, INT_MAX, 200)), FFlags(this)
{
    setWindowTitle(GetRes("Изображение из файла"));
    Image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* preview = Named(new QScrollArea(this), "pnlImage");
    preview->setWidget(Image);
    preview->setWidgetResizable(true);
    preview->setMinimumHeight(200);
    Column {
        Row {GetRes("Файл:"), edtFileName, NewButton(this, "btnOpen", GetRes("Открыть"), [this] { Open(); })},
        preview,
        Row {
            Form {
                {chbCenterImage},
                {chbShowProgress},
                {GetRes("Номер первой строки:"), seFirstLineNumber},
                {GetRes("Номер последней строки:"), seLastLineNumber},
            },
            FFlags.Panel(this),
            Column {
                NewButton(this, "btnLoadImage", GetRes("Загрузить из файла"), [this] { LoadFromFile(); }),
                NewButton(this, "btnDraw", GetRes("Печать"), [this] { DrawImage(); }),
                NewButton(this, "btnDrawEx", GetRes("Расширенная печать"), [this] { DrawEx(); }),
                st,
            },
        },
        st,
    }
        .attachTo(this);
}

void TfmPrintImage2::Open()
{
    QString start = edtFileName->text();
    // With an empty edit the dialog starts in the program's own folder; the trailing slash makes
    // it open inside that folder.
    if (start.isEmpty())
        start = QCoreApplication::applicationDirPath() + u'/';
    const QString fileName = Dialogs().openFile({}, start, QStringLiteral("Bitmaps (*.bmp)"));
    // A cancelled dialog leaves the preview and the path unchanged.
    if (fileName.isEmpty())
        return;
    QPixmap picture;
    if (!picture.load(fileName))
        RaiseError(GetRes("Не удалось загрузить изображение из файла \"%1\"").arg(fileName));
    // The path goes to the edit only after the preview is set, and LoadFromFile reads the file
    // from that edit.
    Image->setPixmap(picture);
    edtFileName->setText(fileName);
}

void TfmPrintImage2::LoadFromFile()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // The driver's line number is set to 1 before each load, ahead of the options and the file
    // name.
    driver.setLineNumber(1);
    driver.setShowProgress(chbShowProgress->isChecked());
    driver.setCenterImage(chbCenterImage->isChecked());
    driver.setFileName(edtFileName->text());
    driver.LoadImage();
    // The driver's first and last line numbers after LoadImage become the default range for both
    // print buttons.
    seFirstLineNumber->setValue(driver.FirstLineNumber());
    seLastLineNumber->setValue(driver.LastLineNumber());
}

void TfmPrintImage2::DrawImage()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    driver.setFirstLineNumber(seFirstLineNumber->value());
    driver.setLastLineNumber(seLastLineNumber->value());
    driver.Draw();
}

void TfmPrintImage2::DrawEx()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // DrawEx differs from DrawImage only in applying the flags panel to the driver before the line
    // range is set.
    FFlags.Apply(driver);
    driver.setFirstLineNumber(seFirstLineNumber->value());
    driver.setLastLineNumber(seLastLineNumber->value());
    driver.DrawEx();
}
