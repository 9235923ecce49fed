/*
 * Lets the user choose a legal entity or a sole trader; Next stores the choice as the controller's
 * Yur flag and moves to the format version page.
 */
#include "fmuSelectClientType.h"

#include "wizard/framework/ChoiceList.h"
#include "wizard/framework/Controller.h"

#include <QListWidget>

TfmSelectClientType::TfmSelectClientType(QWidget* parent)
    : TParamPage(parent), listBox(wizard::NewChoiceList(this, "listBox",
                              {QStringLiteral("Юридическое лицо"), QStringLiteral("Индивидуальный предприниматель")}))
{
    setMinimumSize(listBox->width() + 40, listBox->y() + listBox->height() + 20);
}

void TfmSelectClientType::resizeEvent(QResizeEvent* event)
{
    TParamPage::resizeEvent(event);
    wizard::CentreChoiceList(listBox);
}

void TfmSelectClientType::FormShow()
{
    listBox->setCurrentRow(0);
    listBox->setFocus();
}

void TfmSelectClientType::Next()
{
    TController& controller = Controller();
    // Row 0 is the legal entity; any other row, or no row, gives false.
    controller.Yur = listBox->currentRow() == 0;
    controller.NextPageClass = TPageClass("TfmFFD");
}
