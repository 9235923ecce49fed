/*
 * Shows the register's boot-loader version. The single button opens a page bracket, asks the
 * driver to read the version, passes the result to Check, and then puts the driver's version text
 * into the read-only edit.
 */
#include "pages/service/fmuLoader.h"

#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"

#include <QLineEdit>

using namespace Layouting;

TfmLoader::TfmLoader(QWidget* parent) : TPage(parent), edtLoaderVersion(NewOutputEdit(this, "edtLoaderVersion"))
{
    setWindowTitle(GetRes("Загрузчик"));
    edtLoaderVersion->setMaxLength(100);
    Column {
        Row {NewButton(this, "btnReadLoaderVersion", GetRes("Прочитать версию загрузчика"),
                 [this] { btnReadLoaderVersionClick(); }),
            edtLoaderVersion},
        st,
    }
        .attachTo(this);
}

void TfmLoader::btnReadLoaderVersionClick()
{
    const TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    Check(driver.ReadLoaderVersion());
    edtLoaderVersion->setText(driver.LoaderVersion());
}
