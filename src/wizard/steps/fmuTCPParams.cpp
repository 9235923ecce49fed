/*
 * Lets the user reach a register over TCP, either by typing its address and port or by taking them
 * from a list of devices heard on the network. The constructor builds the edits, a check button
 * and a list fed by the FSearch listener, whose reported items DeviceFound appends. FormShow
 * refills the edits from the driver, clears the list and restarts the listener. Clicking a row
 * copies its address and port into the edits. The check button configures the driver from the
 * edits; only a status of 0 followed by a serial read enables Next and stores the name and serial
 * on the controller.
 */
#include "fmuTCPParams.h"

#include "common/numbers/IntText.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Fendrix.h"
#include "wizard/driver/WizardDriver.h"
#include "wizard/framework/Controller.h"
#include "wizard/framework/StepInput.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTreeWidget>

using namespace Layouting;

namespace {
// Column indices of ListView, in the order of the header labels set in the constructor, so
// DeviceFound writes and ListClick reads the same cells.
enum { ColSerial, ColIP, ColPort };
constexpr int TCPConnectionType = 6;
// Timeout handed to the driver just before the status query in btnCheckConnectionClick.
constexpr int CheckTimeoutMs = 2000;
} // namespace

TfmTCPParams::TfmTCPParams(QWidget* parent)
    : TParamPage(parent), edtIP(NewEdit(this, "edtIP", QStringLiteral("192.168.0.2"), 15)),
      edtTCPPort(NewEdit(this, "edtTCPPort", QStringLiteral("7779"))),
      btnCheckConnection(NewButton(
          this, "btnCheckConnection", QStringLiteral("Проверить связь c ККТ"), [this] { btnCheckConnectionClick(); })),
      lblInfo(NewLabel(this, "lblInfo")), gifProgress(Named(new QProgressBar(this), "gifProgress")),
      ListView(Named(new QTreeWidget(this), "ListView"))
{
    SetNumberKeyFilter(edtIP); // digits and dots, as an address edit takes them
    SetDigitsOnly(edtTCPPort);
    edtIP->setFixedWidth(140);
    edtTCPPort->setFixedWidth(80);
    lblInfo->setWordWrap(true);
    // A range of 0..0 makes the bar show busy motion instead of a fraction; it stays hidden until
    // the listener has started.
    gifProgress->setRange(0, 0);
    gifProgress->setTextVisible(false);
    gifProgress->setMaximumHeight(12);
    gifProgress->hide();

    ListView->setColumnCount(3);
    ListView->setHeaderLabels({QStringLiteral("Зав.Номер"), QStringLiteral("IP адрес"), QStringLiteral("Порт")});
    ListView->setRootIsDecorated(false);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setColumnWidth(ColSerial, 150);
    ListView->setColumnWidth(ColIP, 120);
    ListView->headerItem()->setTextAlignment(ColIP, Qt::AlignCenter);
    ListView->header()->setStretchLastSection(true);

    Column {
        Row {"IP адрес:", edtIP, Space(16), "Порт:", edtTCPPort, Space(16), btnCheckConnection, st},
        lblInfo,
        Row {"Устройства в сети (поиск по UDP) :", st, gifProgress},
        ListView,
    }
        .margins(16)
        .attachTo(this);

    // DeviceFound appends one row per item the listener reports, without looking for a row already
    // listed.
    FSearch.setOnFound([this](const TTCPSearchItem& item) { DeviceFound(item); });
    Bind(ListView, &QTreeWidget::itemClicked, this, [this] { ListClick(); });
}

TfmTCPParams::~TfmTCPParams() { FSearch.Stop(); }

// The busy bar moves exactly while the listener runs.
void TfmTCPParams::StopSearch()
{
    FSearch.Stop();
    gifProgress->hide();
}

void TfmTCPParams::FormShow()
{
    TController& controller = Controller();
    // Next stays off until a check made on this visit succeeds.
    controller.EnableNext(false);
    lblInfo->clear(); // a register found on an earlier visit must be checked again
    TFendrix& driver = wizard::Driver();
    // The edits start from the address and port the driver currently holds, which a successful
    // check sets.
    edtIP->setText(driver.ComputerName());
    edtTCPPort->setText(QString::number(driver.TCPPort()));
    edtIP->setFocus();
    ListView->clear();
    driver.Disconnect();
    // A fresh listener each time: registers heard on an earlier visit are listed again.
    StopSearch();
    // Without the listener the list says why; the address can still be typed.
    if (!FSearch.Start()) {
        // The busy bar stays hidden and the method returns before showing it, so it only moves
        // while the listener runs.
        ShowListenerFailure();
        return;
    }
    gifProgress->show();
}

void TfmTCPParams::ShowListenerFailure()
{
    gifProgress->hide();
    // One row spanning all columns carries the message. NoItemFlags makes it unselectable, so
    // selectedItems stays empty and ListClick leaves the edits alone.
    auto* line = new QTreeWidgetItem(ListView,
        {QStringLiteral("Поиск по UDP недоступен: не удалось открыть UDP-порт %1, возможно, он занят другой "
                        "программой. Введите IP адрес и порт вручную.")
                .arg(FSearch.Port())});
    line->setFirstColumnSpanned(true);
    line->setFlags(Qt::NoItemFlags);
}

void TfmTCPParams::DeviceFound(const TTCPSearchItem& item)
{
    auto* line = new QTreeWidgetItem(ListView, {item.Serial, item.IP, QString::number(item.Port)});
    line->setTextAlignment(ColIP, Qt::AlignCenter);
}

void TfmTCPParams::ListClick()
{
    // Reads the selection rather than the clicked item; single selection means at most one row.
    const auto selected = ListView->selectedItems();
    if (selected.isEmpty())
        return;
    edtIP->setText(selected.first()->text(ColIP));
    edtTCPPort->setText(selected.first()->text(ColPort));
}

void TfmTCPParams::btnCheckConnectionClick()
{
    // Declared first so it is destroyed last, after every driver call of the check, including when
    // CheckResult throws.
    const wizard::TDisconnectGuard disconnect;
    TFendrix& driver = wizard::Driver();
    TController& controller = Controller();
    // Every connection setting is taken from the edits right before the query, so the check tests
    // exactly what the user sees.
    driver.setConnectionType(TCPConnectionType);
    driver.setProtocolType(0);
    driver.setComputerName(edtIP->text());
    driver.setUseIPAddress(false);
    driver.setTCPPort(StrToInt(edtTCPPort->text()));
    driver.setTCPConnectionTimeout(CheckTimeoutMs);
    // Any nonzero status counts as no connection and withdraws Next, even if an earlier check had
    // enabled it.
    if (driver.GetECRStatus() != 0) {
        lblInfo->setText(QStringLiteral("Нет связи с устройством"));
        controller.EnableNext(false);
        return;
    }
    // The name and serial shown below are only read after CheckResult has accepted the serial
    // read.
    wizard::CheckResult(driver.ReadSerialNumber());
    const QString name = driver.UDescription().trimmed();
    const QString serial = driver.SerialNumber().trimmed();
    lblInfo->setText(
        QStringLiteral("Найдено устройство %1, Зав. номер: %2\r\nДля продолжения нажмите \"Далее\"").arg(name, serial));
    // Later steps read the name and serial from the controller.
    controller.KKTName = name;
    controller.KKTSN = serial;
    controller.EnableNext(true);
}

void TfmTCPParams::Next()
{
    wizard::Driver().Disconnect();
    Controller().NextPageClass = TPageClass("TfmSelectWorkType");
    StopSearch();
}

// FormShow turned Next off for this page; it is turned back on as the wizard leaves for the
// previous step.
void TfmTCPParams::Prev()
{
    wizard::Driver().Disconnect();
    StopSearch();
    Controller().EnableNext(true);
}
