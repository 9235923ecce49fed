/*
 * Offers Ethernet, Wi-Fi and RNDIS; Next stores the row as the controller's NetType and picks the
 * matching settings page.
 */
#include "fmuSelectNetType.h"

#include "common/errors/Errors.h"
#include "common/widgets/FormBuilder.h"
#include "wizard/framework/Controller.h"

#include <QListWidget>

namespace {
constexpr int ListTop = 24;
constexpr int ListWidth = 360;
constexpr int ListHeight = 150;
} // namespace

TfmSelectNetType::TfmSelectNetType(QWidget* parent)
    : TParamPage(parent), listBox(NewListBox(this, "listBox",
                              {QStringLiteral("Ethernet"), QStringLiteral("WiFi"), QStringLiteral("RNDIS")}))
{
    // Large items in place of the owner-drawn ones.
    QFont font = listBox->font();
    font.setPointSizeF(font.pointSizeF() * 1.5);
    listBox->setFont(font);
    listBox->setGeometry(0, ListTop, ListWidth, ListHeight);
    // The minimum size adds 40 to the list's width and 20 below it: 400 by 194.
    setMinimumSize(ListWidth + 40, ListTop + ListHeight + 20);
    Bind(listBox, &QListWidget::itemDoubleClicked, this, [] { Controller().Next(); });
}

void TfmSelectNetType::resizeEvent(QResizeEvent* event)
{
    TParamPage::resizeEvent(event);
    // Centres the list horizontally and keeps its top; in a page 500 wide, the list goes to x 70.
    listBox->move((width() - listBox->width()) / 2, listBox->y());
}

void TfmSelectNetType::FormShow()
{
    listBox->setCurrentRow(0);
    listBox->setFocus();
}

void TfmSelectNetType::Next()
{
    TController& controller = Controller();
    controller.NetType = listBox->currentRow();
    // Cleared first so an earlier RNDIS choice does not carry over; with no row (-1), the next
    // page is left as it was.
    controller.IsRNDIS = false;
    switch (controller.NetType) {
    case 0: controller.NextPageClass = TPageClass("TfmEthernetParams"); break;
    case 1: controller.NextPageClass = TPageClass("TfmWiFiParams"); break;
    case 2:
        controller.NextPageClass = TPageClass("TfmRNDISParams");
        controller.IsRNDIS = true;
        break;
    default: break;
    }
}
