/*
 * Builds the restart page: one button whose handler reaches the driver through a page bracket and
 * calls its RebootKKT; the result is not read here.
 */
#include "pages/service/fmuReboot.h"

#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"

using namespace Layouting;

TfmReboot::TfmReboot(QWidget* parent) : TPage(parent)
{
    setWindowTitle(GetRes("Перезагрузка"));
    Column {
        Row {NewButton(this, "btnReboot", GetRes("Перезагрузить ККТ"),
                 [this] {
                     const TPageBracket bracket(*this);
                     bracket.driver().RebootKKT();
                 }),
            st},
        st,
    }
        .attachTo(this);
}
