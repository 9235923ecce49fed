/*
 * Edits the driver's logical devices through one form. The handlers copy form fields into driver
 * properties, call a driver method, and then read every logical-device property back into the
 * form. SetLDParams and GetLDParams are the two directions of that copy. RunWithNumber serves the
 * buttons that need at most the device number, while add, enumerate and set-parameters have their
 * own handlers because they send other fields first. Each handler holds a TPageBracket for its
 * whole length and takes the driver from it.
 */
#include "pages/service/fmuLogicDevice.h"

#include "common/text/Texts.h"
#include "common/widgets/BrowseComputer.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"
#include "pages/service/PortLists.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include <climits>

using namespace Layouting;
using enum TFendrixMember;

namespace {
// The longest text the name and computer edits accept.
constexpr int MaxText = 4096;
}

TfmLogicDevice::TfmLogicDevice(QWidget* parent)
    : TPage(parent), edtLDName(NewEdit(this, "edtLDName", {}, MaxText)),
      cbBaudRate(NewCombo(this, "cbBaudRate", BaudRateItems())),
      cbComNumber(NewCombo(this, "cbComNumber", QStringList {})),
      edtComputerName(NewEdit(this, "edtComputerName", {}, MaxText)),
      seTimeout(NewSpin(this, "seTimeout", INT_MIN, INT_MAX, 1)),
      seLDNumber(NewSpin(this, "seLDNumber", INT_MIN, INT_MAX, 1)),
      seLDIndex(NewSpin(this, "seLDIndex", INT_MIN, INT_MAX, 0)), edtLDCount(NewOutputEdit(this, "edtLDCount"))
{
    setWindowTitle(GetRes("ЛУ"));
    Column {
        Group(GetRes("Параметры ЛУ"),
            Form {
                {GetRes("Название:"), edtLDName},
                {GetRes("Скорость:"), cbBaudRate},
                {GetRes("СOM порт:"), cbComNumber},
                {GetRes("Компьютер:"), edtComputerName,
                    Button("btnComputerName", "...", [this] { btnComputerNameClick(); })},
                {GetRes("Таймаут:"), seTimeout},
                {GetRes("Номер:"), seLDNumber},
                {GetRes("Индекс:"), seLDIndex},
                {GetRes("Количество:"), edtLDCount},
            }),
        Grid {
            {Button("btnAddLD", "Добавить ЛУ", [this] { btnAddLDClick(); }),
                Button("btnDeleteLD", "Удалить ЛУ", [this] { RunWithNumber(DeleteLD, true); })},
            {Button("btnGetCountLD", "Количество ЛУ", [this] { RunWithNumber(GetCountLD, false); }),
                Button("btnEnumLD", "Перечислить ЛУ", [this] { btnEnumLDClick(); })},
            {Button("btnSetParamLD", "Установить параметры ЛУ", [this] { btnSetParamLDClick(); }),
                Button("btnGetParamLD", "Получить параметры ЛУ", [this] { RunWithNumber(GetParamLD, true); })},
            {Button("btnSetActiveLD", "Установить активное ЛУ", [this] { RunWithNumber(SetActiveLD, true); }),
                Button("btnGetActiveLD", "Получить активное ЛУ", [this] { RunWithNumber(GetActiveLD, false); })},
        },
        st,
    }
        .attachTo(this);
}

// The COM-port combo is built empty in the constructor and gets its items here.
void TfmLogicDevice::Initialize() { FillComNumbers(cbComNumber); }

void TfmLogicDevice::SetLDParams(TDriver& driver)
{
    driver.setLDName(edtLDName->text());
    // The rate goes to the driver as the combo index and comes back the same way in GetLDParams,
    // so the order of BaudRateItems is what the driver receives.
    driver.setLDBaudrate(cbBaudRate->currentIndex());
    // The combo index is zero-based and the driver's port number one-based: the first item, index
    // 0, is sent as port 1.
    driver.setLDComNumber(cbComNumber->currentIndex() + 1);
    driver.setLDComputerName(edtComputerName->text());
    driver.setLDTimeout(seTimeout->value());
}

void TfmLogicDevice::GetLDParams(TDriver& driver)
{
    edtLDName->setText(driver.LDName());
    seLDNumber->setValue(driver.LDNumber());
    SelectComNumber(cbComNumber, driver.LDComNumber());
    cbBaudRate->setCurrentIndex(driver.LDBaudrate());
    // The count is only shown, in a read-only edit; nothing sends it back.
    edtLDCount->setText(QString::number(driver.LDCount()));
    seLDIndex->setValue(driver.LDIndex());
    edtComputerName->setText(driver.LDComputerName());
    seTimeout->setValue(driver.LDTimeout());
}

void TfmLogicDevice::RunWithNumber(TFendrixMember method, bool withNumber)
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    if (withNumber)
        driver.setLDNumber(seLDNumber->value());
    driver.call(method);
    GetLDParams(driver);
}

// The new device takes the form's name, rate, port, computer and time-out. The number, index and
// count shown afterwards are whatever the driver holds after AddLD.
void TfmLogicDevice::btnAddLDClick()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    SetLDParams(driver);
    driver.AddLD();
    GetLDParams(driver);
}

void TfmLogicDevice::btnEnumLDClick()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // Enumeration goes by index, not by number. The read-back then fills the number field, among
    // others, with the values the driver holds after EnumLD.
    driver.setLDIndex(seLDIndex->value());
    driver.EnumLD();
    GetLDParams(driver);
}

void TfmLogicDevice::btnSetParamLDClick()
{
    TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // The number is set before the other parameters so that SetParamLD gets both. The form is not
    // read back here, so it keeps what the user typed.
    driver.setLDNumber(seLDNumber->value());
    SetLDParams(driver);
    driver.SetParamLD();
}

void TfmLogicDevice::btnComputerNameClick()
{
    // The dialog starts from the current text, and the edit changes only when BrowseComputer
    // returns true.
    QString name = edtComputerName->text();
    if (BrowseComputer(this, name, GetRes("Укажите имя компьютера"), 0))
        edtComputerName->setText(name);
}
