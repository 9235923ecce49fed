/*
 * Builds the modal about dialog: a coloured band with the logo, a bold title, the module's version
 * and the driver's version, and an OK button. The version labels are filled once, when the dialog
 * is created. ShowAboutBox makes the dialog on the stack, centres it and runs it modally, so the
 * dialog is freed when the function returns.
 */
#include "fmuAbout.h"

#include "Logo.h"
#include "common/errors/Errors.h"
#include "common/platform/SystemUtils.h"
#include "common/platform/Version.h"
#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"

#include <QLabel>
#include <QPalette>

namespace {

// The driver's own version, when the driver object can tell it.
QString DriverVersionText()
{
    QString version;
    // The driver call runs through RunGuarded, and the version stays an empty string unless the
    // call assigns it.
    RunGuarded([&] { version = Driver()->DriverVersion(); });
    return version;
}

} // namespace

TfmAbout::TfmAbout(QWidget* parent)
    : TBaseForm(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      lblTestVersion(NewLabel(this, "lblTestVersion", GetModuleVersion())),
      lblDriverVersion(NewLabel(this, "lblDriverVersion", DriverVersionText())),
      btnOk(NewButton(this, "btnOk", QStringLiteral("OK"), [this] { SetModalResult(TModalResult::Ok); }))
{
    setObjectName(QStringLiteral("fmAbout"));
    setWindowTitle(GetRes(QStringLiteral("О программе")));

    QLabel* picture = NewLabel(this, "Image1");
    picture->setPixmap(LumidorLogo(40));
    picture->setAutoFillBackground(true);
    QPalette palette = picture->palette();
    palette.setColor(QPalette::Window, QColor(0, 124, 176));
    picture->setPalette(palette);
    picture->setAlignment(Qt::AlignCenter);
    picture->setMinimumHeight(56);

    QLabel* title = NewLabel(this, "lblTitle", GetRes(QStringLiteral("Драйвер кассовой техники")));
    QFont font = title->font();
    font.setBold(true);
    // The title is 1.3 times the label's point size, so 9 pt becomes 11.7 pt.
    font.setPointSizeF(font.pointSizeF() * 1.3);
    title->setFont(font);

    SetDefaultButton(btnOk);
    // OK is both the default button and the cancel button, so the dialog has only the one button
    // for closing.
    SetCancelButton(btnOk);
    using namespace Layouting;
    Column {
        picture,
        title,
        Form {
            {GetRes(QStringLiteral("Версия теста драйвера:")), lblTestVersion},
            {GetRes(QStringLiteral("Версия драйвера:")), lblDriverVersion},
        },
        st,
        Row {st, btnOk},
    }
        .attachTo(this);
    // The width is fixed at 360 pixels and the height at what the layout asks for, so the user
    // cannot resize the dialog.
    setFixedSize(360, sizeHint().height());
}

void ShowAboutBox(QWidget* parentWnd)
{
    // The dialog lives only until ShowModal returns.
    TfmAbout about(parentWnd);
    CenterWindow(&about);
    about.ShowModal();
}
