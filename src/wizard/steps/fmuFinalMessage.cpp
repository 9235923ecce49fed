/*
 * Last step of a job: it shows a fixed closing message, and Next names TfmConnectDevice so the
 * wizard starts again.
 */
#include "fmuFinalMessage.h"

#include "common/widgets/FormBuilder.h"
#include "wizard/framework/Controller.h"

#include <QLabel>

using namespace Layouting;

TfmFinalMessage::TfmFinalMessage(QWidget* parent) : TParamPage(parent)
{
    Column {
        NewLabel(this, "lblMessage", QStringLiteral("Все шаги выполнены. \r\nНажмите \"Далее\" для возврата в начало")),
        st,
    }
        .margins(24)
        .attachTo(this);
}

void TfmFinalMessage::Next() { Controller().NextPageClass = TPageClass("TfmConnectDevice"); }
