/*
 * Searches the serial ports for registers. Start enumerates the ports and starts one search probe
 * per usable port, and a 100 ms timer polls the probes, adds a list line for each probe that has
 * found a device, and updates the status and buttons. Each list line stores its probe's port
 * number, which Next uses to find the probe again and set up the wizard's driver on that port.
 * Next, Prev, Home, closing and the destructor all stop the probes.
 */
#include "fmuSearchDevice.h"

#include "common/text/ValueTexts.h"
#include "common/widgets/FormBuilder.h"
#include "wizard/driver/WizardDriver.h"
#include "wizard/framework/Controller.h"

#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QTreeWidget>

using namespace Layouting;

namespace {
constexpr int ExcludedVendor = 0x0E8D;
constexpr int ExcludedProduct = 0x2012;
constexpr int ProbeTimeout = 300;
// Item data role that holds the port number of a list line.
constexpr int PortRole = Qt::UserRole;
} // namespace

const QDate TfmSearchDevice::MinFirmwareDate(2018, 10, 24);

TfmSearchDevice::TfmSearchDevice(QWidget* parent)
    : TParamPage(parent), lblStatus(NewLabel(this, "lblStatus", QStringLiteral("Поиск устройств..."))),
      lblNext(NewLabel(this, "lblNext", QStringLiteral("Выберите устройство из списка и нажмите \"Далее\""))),
      gifProgress(Named(new QProgressBar(this), "gifProgress")), lvDevices(Named(new QTreeWidget(this), "lvDevices")),
      btnStop(NewButton(this, "btnStop", QStringLiteral("Остановить поиск"), [this] { StopSearch(); })),
      btnStart(NewButton(this, "btnStart", QStringLiteral("Повторить поиск"),
          [this] {
              StopSearch();
              Start();
          })),
      Timer(Named(new QTimer(this), "Timer"))
{
    gifProgress->setRange(0, 0); // a busy indicator in place of the animated image
    gifProgress->setTextVisible(false);
    gifProgress->setMaximumHeight(12);
    lvDevices->setColumnCount(1);
    lvDevices->setHeaderLabels({QStringLiteral("Device")});
    lvDevices->header()->hide();
    lvDevices->setRootIsDecorated(false);
    lvDevices->setSelectionMode(QAbstractItemView::SingleSelection);
    Timer->setInterval(100);

    Column {
        Row {lblStatus, st, gifProgress},
        lvDevices,
        lblNext,
        Row {st, btnStop, btnStart},
    }
        .margins(16)
        .attachTo(this);

    Bind(Timer, &QTimer::timeout, this, [this] { TimerTick(); });
    Bind(lvDevices, &QTreeWidget::itemSelectionChanged, this, [this] { ListSelectionChanged(); });
    Bind(lvDevices, &QTreeWidget::itemClicked, this, [this] { ListSelectionChanged(); });
    Bind(lvDevices, &QTreeWidget::itemDoubleClicked, this, [] { Controller().Next(); });
}

TfmSearchDevice::~TfmSearchDevice()
{
    StopSearch();
    FSearchDevices.clear();
}

void TfmSearchDevice::FormShow()
{
    // Next stays disabled until a device line is selected (see ListSelectionChanged).
    Controller().EnableNext(false);
    wizard::Driver().Disconnect();
    Start();
}

void TfmSearchDevice::Start()
{
    gifProgress->show();
    btnStart->setEnabled(false);
    btnStop->setEnabled(true);
    lvDevices->clear();
    FPorts.clear();
    FSearchDevices.clear(); // each released probe stops and waits for its worker
    FPorts.EnumPorts();
    for (const TSerialPortRec& port : FPorts) {
        // Ports matching either excluded id, and entries with no COM number, get no probe.
        if (port.vid() == ExcludedVendor || port.pid() == ExcludedProduct || port.ComNumber < 0)
            continue;
        auto probe = std::make_shared<TFendrixSearchDevice>();
        probe->SetParams({port.ComNumber, 0, ProbeTimeout});
        FSearchDevices.push_back(probe);
        probe->Search();
    }
    Timer->start();
}

void TfmSearchDevice::StopSearch()
{
    for (const auto& probe : FSearchDevices)
        probe->Stop();
}

void TfmSearchDevice::TimerTick()
{
    // With no probes (no usable port) all_of is true, so the search shows as finished at once.
    const bool finished = std::all_of(
        FSearchDevices.begin(), FSearchDevices.end(), [](const auto& probe) { return probe->GetState().Finished; });
    if (finished) {
        gifProgress->hide();
        lblStatus->setText(QStringLiteral("Поиск завершен"));
        btnStart->setEnabled(true);
        btnStop->setEnabled(false);
    } else {
        lblStatus->setText(QStringLiteral("Поиск устройств.."));
        btnStart->setEnabled(false);
    }
    for (const auto& probe : FSearchDevices) {
        const TSearchState state = probe->GetState();
        // Only finished, successful probes that are not yet listed get a line; Added() marks them
        // so later ticks skip them.
        if (!state.Finished || !state.Succeded || state.Added)
            continue;
        auto* item = new QTreeWidgetItem(lvDevices, {state.Text});
        item->setData(0, PortRole, probe->GetParams().PortNumber);
        // The new line gets the focus, not the selection: the user still picks a register.
        lvDevices->selectionModel()->setCurrentIndex(lvDevices->indexFromItem(item), QItemSelectionModel::NoUpdate);
        probe->Added();
    }
}

// Next is enabled exactly while a line is selected.
void TfmSearchDevice::ListSelectionChanged() { Controller().EnableNext(!lvDevices->selectedItems().isEmpty()); }

void TfmSearchDevice::CloseEvent() { StopSearch(); }

void TfmSearchDevice::Prev()
{
    StopSearch();
    // Leaving backwards re-enables Next, which FormShow disabled, so the disabled button does not
    // stay on the pages visited next.
    Controller().EnableNext(true);
}

void TfmSearchDevice::Home()
{
    Controller().EnableNext(true);
    StopSearch();
}

void TfmSearchDevice::Next()
{
    StopSearch();
    TController& controller = Controller();
    // The next page is set before any check, so with no selection or no matching probe, Next
    // returns with the driver disconnected and not set up for a port.
    controller.NextPageClass = TPageClass("TfmSelectWorkType");
    TFendrix& driver = wizard::Driver();
    driver.Disconnect();

    const auto selected = lvDevices->selectedItems();
    if (selected.isEmpty())
        return;
    const int port = selected.first()->data(0, PortRole).toInt();
    const auto probe = std::find_if(FSearchDevices.begin(), FSearchDevices.end(),
        [port](const auto& p) { return p->GetParams().PortNumber == port; });
    if (probe == FSearchDevices.end())
        return;

    controller.KKTName = (*probe)->GetName();
    controller.KKTSN = (*probe)->GetSerial();
    driver.setConnectionType(0);
    driver.setProtocolType(0);
    driver.setComNumber(port);
    // The driver gets the probe's port and its baud rate converted to the driver's code; the
    // status query that follows uses them.
    driver.setBaudRate(TFendrixBaudrate::BaudrateToCode((*probe)->GetParams().Baudrate));
    driver.setTimeout(1000);
    wizard::CheckResult(driver.GetECRStatus());
    const QDateTime softDate = driver.ECRSoftDate();
    // Only the date part counts: firmware dated exactly MinFirmwareDate passes, and anything
    // earlier raises an error showing its date.
    if (softDate.date() < MinFirmwareDate)
        RaiseError(
            QStringLiteral("Прошивка ККТ устарела (%1).\r\n Требуется обновить прошивку").arg(DateOrTimeStr(softDate)));
}
