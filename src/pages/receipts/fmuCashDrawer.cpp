/*
 * Sends the drawer number from the spin (0 to 255) and opens that cash drawer through the page's
 * driver bracket.
 */
#include "fmuCashDrawer.h"

#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"

#include <QSpinBox>

using namespace Layouting;

TfmCashDrawer::TfmCashDrawer(QWidget* parent) : TPage(parent), seDrawer(NewSpin(this, "seDrawer", 0, 255, 0))
{
    setWindowTitle(GetRes("Денежный ящик"));
    Column {
        Form {{GetRes("Номер денежного ящика:"), seDrawer}},
        Row {NewButton(this, "btnOpenDrawer", GetRes("Открыть денежный ящик"), [this] { OpenDrawer(); }), st},
        st,
    }
        .attachTo(this);
}

void TfmCashDrawer::OpenDrawer()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // The number is set on the driver before OpenDrawer is called.
    driver.setDrawerNumber(seDrawer->value());
    driver.OpenDrawer();
}
