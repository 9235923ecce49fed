/*
 * Drives the connection page. Buttons run their driver calls through Run, which takes the page
 * bracket's driver and then refreshes the connected box. showEvent fills the fields from the
 * process-wide driver when one exists, and GetParams fills them from the register's exchange
 * parameters for the chosen interface. The TCP port is edited as a one-byte code. ShowTCPPort
 * remembers the code shown together with the port it came from, so TCPPortOfCode can send back the
 * full port while the code is untouched.
 */
#include "pages/service/fmuConnection.h"

#include "common/numbers/Bits.h"
#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"
#include "pages/service/PortLists.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <climits>

using namespace Layouting;
using enum TFendrixMember;

namespace {
// The interface code of "TCP socket". The other interfaces use 0..3, and only this one enables the
// TCP port fields.
constexpr int TCPSocket = 128;

std::vector<TComboItem> InterfaceItems()
{
    // Each item carries a code, so the TCP item is compared and sent as 128 rather than as its
    // index 4.
    return {{QStringLiteral("RS-232"), 0}, {QStringLiteral("Bluetooth"), 1}, {QStringLiteral("USB"), 2},
        {QStringLiteral("WiFi"), 3}, {GetRes("TCP socket"), TCPSocket}};
}

// Enables a control and the label that names it.
void EnableWithLabel(QWidget* page, QWidget* control, bool enabled)
{
    control->setEnabled(enabled);
    // Labels are found by their buddy, so a form label naming the control greys out with it. A
    // control that no label names changes alone.
    for (QLabel* label : page->findChildren<QLabel*>())
        if (label->buddy() == control)
            label->setEnabled(enabled);
}
} // namespace

// The spin boxes take the full int range so that any driver value shows unclipped. The COM combo
// starts empty and is filled in Initialize.
TfmConnection::TfmConnection(QWidget* parent)
    : TPage(parent), cbCOMNumber(NewCombo(this, "cbCOMNumber", QStringList {})),
      cbBaudRate(NewCombo(this, "cbBaudRate", BaudRateItems())),
      seTimeout(NewSpin(this, "seTimeout", INT_MIN, INT_MAX, 0)),
      cbPortNumber(NewCombo(this, "cbPortNumber", InterfaceItems())),
      seTCPPortCode(NewSpin(this, "seTCPPortCode", INT_MIN, INT_MAX, 0)),
      edtTCPPortReal(NewOutputEdit(this, "edtTCPPortReal")),
      chkConnected(NewCheckBox(this, "chkConnected", GetRes("Устройство подключено"))),
      seConnectionTimeout(NewSpin(this, "seConnectionTimeout", INT_MIN, INT_MAX, 0))
{
    setWindowTitle(GetRes("Связь"));
    Column {
        Group(GetRes("Параметры связи"),
            Form {
                {GetRes("Порт:"), cbCOMNumber},
                {GetRes("Скорость:"), cbBaudRate},
                {GetRes("Таймаут:"), seTimeout},
                {Button(
                     "btnConnect", "Установить связь", [this] { Run([this](TDriver& driver) { Connect(driver); }); }),
                    Button("btnDisconnect", "Разорвать связь",
                        [this] { Run([](TDriver& driver) { driver.Disconnect(); }); })},
            }),
        Group(GetRes("Параметры обмена"),
            Form {
                {GetRes("Интерфейс:"), cbPortNumber},
                {GetRes("TCP порт (код):"), seTCPPortCode},
                {GetRes("TCP порт:"), edtTCPPortReal},
                {Button("btnGetExchangeParam", "Получить параметры",
                     [this] { Run([this](TDriver& driver) { GetParams(driver); }); }),
                    Button("btnSetExchangeParam", "Установить параметры",
                        [this] { Run([this](TDriver& driver) { SetParams(driver); }); })},
            }),
        Group(GetRes("Ожидание"),
            Form {
                {chkConnected},
                {GetRes("Таймаут ожидания:"), seConnectionTimeout},
                {Button("btnWaitConnection", "Ожидать подключения", [this] { Wait(WaitConnection); })},
                {Button("btnWaitForPrinting", "Ожидать завершения печати", [this] { Wait(WaitForPrinting); })},
                {Button("btnWaitForCheckClose", "Ожидать закрытия чека", [this] { Wait(WaitForCheckClose); })},
            }),
        st,
    }
        .attachTo(this);
    // Only the user's click writes Connected; UpdatePage ticks the box without a driver call.
    Bind(chkConnected, &QCheckBox::clicked, this,
        [this] { Run([this](TDriver& driver) { driver.setConnected(chkConnected->isChecked()); }); });
    // Changing the interface re-evaluates the TCP fields. The call that follows sets them for the
    // first item, RS-232, which leaves them disabled.
    Bind(cbPortNumber, &QComboBox::currentIndexChanged, this, [this] { UpdateTCPFields(); });
    UpdateTCPFields();
}

void TfmConnection::Initialize()
{
    // Refilling keeps the previous port index. The interface goes back to the first item, and the
    // TCP fields follow it.
    FillComNumbers(cbCOMNumber);
    cbPortNumber->setCurrentIndex(0);
    UpdateTCPFields();
}

void TfmConnection::UpdateTCPFields()
{
    const bool tcp = ComboCode(cbPortNumber) == TCPSocket;
    EnableWithLabel(this, seTCPPortCode, tcp);
    EnableWithLabel(this, edtTCPPortReal, tcp);
}

void TfmConnection::showEvent(QShowEvent* event)
{
    TPage::showEvent(event);
    // A driver error while reading the fields goes to the default handler instead of leaving the
    // show event. Without a driver object, the fields keep their values.
    RunGuarded([this] {
        if (!DriverExists())
            return;
        const TDriverRef driver = Driver();
        seTimeout->setValue(driver->Timeout());
        cbBaudRate->setCurrentIndex(driver->BaudRate());
        SelectComNumber(cbCOMNumber, driver->ComNumber());
        edtTCPPortReal->setText(QString::number(driver->TCPPort()));
        // The real port edit shows the driver's port as it is, while ShowTCPPort sets the code
        // field and remembers the pair.
        ShowTCPPort(driver->TCPPort());
        seConnectionTimeout->setValue(driver->ConnectionTimeout());
    });
}

void TfmConnection::UpdatePage()
{
    // Only the check box is refreshed here; the other fields change on show and on GetParams.
    if (DriverExists())
        chkConnected->setChecked(Driver()->Connected());
}

void TfmConnection::ShowTCPPort(int port)
{
    seTCPPortCode->setValue(EncodeTCPPort(quint16(port)));
    // The remembered code is read back from the box itself, so the comparison in TCPPortOfCode
    // matches exactly what the box holds.
    FPortRead = TPortRead {seTCPPortCode->value(), port};
}

int TfmConnection::TCPPortOfCode() const
{
    // The code keeps only two of the port's four hexadecimal digits: a code left as it was
    // read stands for the whole port read, so sending it back changes nothing.
    if (FPortRead && FPortRead->code == seTCPPortCode->value())
        return FPortRead->port;
    // An edited code keeps only its low byte: a code of 0x1AB is masked to 0xAB before
    // DecodeTCPPort.
    return DecodeTCPPort(quint8(seTCPPortCode->value() & 0xFF));
}

template <typename Fn> void TfmConnection::Run(Fn fn)
{
    TPageBracket bracket(*this);
    // UpdatePage runs only when fn returns normally; an exception from fn skips the refresh.
    fn(bracket.driver());
    UpdatePage();
}

void TfmConnection::Connect(TDriver& driver)
{
    // Item index + 1 is the port number, matching FillComNumbers. An empty combo, with index -1,
    // gives 0.
    driver.setComNumber(cbCOMNumber->currentIndex() + 1);
    // The baud-rate index is the driver's rate code, so index 2 ("9600") sends 2.
    driver.setBaudRate(cbBaudRate->currentIndex());
    driver.setTimeout(seTimeout->value());
    driver.setTCPPort(TCPPortOfCode());
    driver.Connect();
}

void TfmConnection::GetParams(TDriver& driver)
{
    // PortNumber picks the interface whose parameters are asked for.
    driver.setPortNumber(ComboCode(cbPortNumber));
    // On a nonzero result the fields keep their values.
    if (driver.GetExchangeParam() != 0)
        return;
    seTimeout->setValue(driver.Timeout());
    cbBaudRate->setCurrentIndex(driver.BaudRate());
    ShowTCPPort(driver.TCPPort());
}

void TfmConnection::SetParams(TDriver& driver)
{
    driver.setTimeout(seTimeout->value());
    driver.setBaudRate(cbBaudRate->currentIndex());
    driver.setTCPPort(TCPPortOfCode());
    driver.setPortNumber(ComboCode(cbPortNumber));
    // Timeout, rate and port are set first; PortNumber with the interface's code is set last,
    // right before the call.
    driver.SetExchangeParam();
}

void TfmConnection::Wait(TFendrixMember method)
{
    // The wait goes through Run, so the connected box is refreshed after it. Its timeout is set
    // before each call, and method names the driver member to call, such as WaitConnection.
    Run([this, method](TDriver& driver) {
        driver.setConnectionTimeout(seConnectionTimeout->value());
        driver.call(method);
    });
}
