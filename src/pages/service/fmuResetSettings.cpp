/*
 * Builds the reset page. Each of its three buttons hands one driver method to Run, so every reset
 * takes the same bracketed path to the driver.
 */
#include "pages/service/fmuResetSettings.h"

#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"

#include <QLabel>

using namespace Layouting;

TfmResetSettings::TfmResetSettings(QWidget* parent) : TPage(parent)
{
    setWindowTitle(GetRes("Обнуление"));
    Column {
        Row {NewButton(this, "btnResetSettings", GetRes("Технологическое обнуление"),
                 [this] { Run(&TDriver::ResetSettings); }),
            st},
        Row {NewButton(this, "btnResetSummary", GetRes("Общее гашение"), [this] { Run(&TDriver::ResetSummary); }), st},
        Row {NewButton(this, "btnInitEEPROM", GetRes("Инициализировать EEPROM"), [this] { Run(&TDriver::InitEEPROM); }),
            NewLabel(this, "lblInitEEPROM", GetRes("(для Белорусского ФР)")), st},
        st,
    }
        .attachTo(this);
}

// The member pointer lets the buttons share one body. Any TDriver method that takes no arguments
// and returns int fits, and the returned int is not used here.
void TfmResetSettings::Run(int (TDriver::*method)())
{
    const TPageBracket bracket(*this);
    (bracket.driver().*method)();
}
