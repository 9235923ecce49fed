/*
 * Builds the driver's connection dialog: the connection fields, the list of emulated devices from
 * EmuWorld and, beside them, the receipt paper of whichever device the current fields reach. Every
 * change to the type, port, baud rate, host or TCP port runs showPaper. showPaper asks settings()
 * for the fields, finds the device through paperDevice and refills TEmuPaperModel;
 * TEmuPaperDelegate then paints only the rows the list view asks for. Picking a device in the list
 * copies its config into the fields through setSettings, which ends in showPaper too. List rows
 * follow EmuWorld's device indexes, which deviceChosen and resetDevice both rely on.
 */
#include "EmuPropertiesDialog.h"

#include "common/errors/Dialogs.h"
#include "common/errors/Errors.h"
#include "common/platform/SystemUtils.h"
#include "common/widgets/FitText.h"
#include "emulator/EmuBackend.h"
#include "emulator/EmuWorld.h"
#include "emulator/families/emuPaper.h"

#include <QAbstractItemDelegate>
#include <QAbstractListModel>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

// The paper as rows, oldest first: one row a paper item that takes room on the paper. The
// paper's items are copied when it is taken (they share their texts and dots with the
// device's); nothing is drawn here.
class TEmuPaperModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // Replaces every row in one model reset, so the view drops its old rows and sizes at once.
    // Items with a height of zero or less are left out, so row numbers count only items that take
    // room and need not match positions in the device's paper.
    void setItems(const QList<TEmuPaperItem>& items)
    {
        beginResetModel();
        FItems.clear();
        FItems.reserve(items.size());
        for (const TEmuPaperItem& item : items)
            if (EmuPaper::ItemHeight(item) > 0)
                FItems.append(item);
        endResetModel();
    }
    const QList<TEmuPaperItem>& items() const { return FItems; }
    // There is no bounds check: callers pass a row the view got from this model, 0..rowCount()-1.
    const TEmuPaperItem& item(int row) const { return FItems[row]; }

    // A flat list: only the invisible root has children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(FItems.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= FItems.size())
            return {};
        const TEmuPaperItem& item = FItems[index.row()];
        switch (role) {
        case Qt::DisplayRole:
            // A text line's text; a barcode's data.
            return item.text.isEmpty() ? QVariant() : QVariant(item.text);
        // Width is the paper's full width in dots and height is the item's own, so the view can
        // lay rows out without drawing them.
        case Qt::SizeHintRole: return QSize(EmuPaper::PaperDots, EmuPaper::ItemHeight(item));
        default: return {};
        }
    }

private:
    QList<TEmuPaperItem> FItems;
};

namespace {

// Draws a row of the paper as the paper's own drawing does; only the rows in sight are asked.
class TEmuPaperDelegate final : public QAbstractItemDelegate {
public:
    using QAbstractItemDelegate::QAbstractItemDelegate;

    // The row is filled white before DrawItem draws at its top-left corner, so the paper stays
    // white whatever the view paints beneath it. save and restore keep any painter state DrawItem
    // changes from reaching the next row.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The cast holds only because this delegate is set on lvPaper alone, whose model is a
        // TEmuPaperModel.
        const auto* model = static_cast<const TEmuPaperModel*>(index.model());
        painter->save();
        painter->fillRect(option.rect, Qt::white);
        EmuPaper::DrawItem(*painter, option.rect.topLeft(), model->item(index.row()));
        painter->restore();
    }
    // Gives the same size as the model's SizeHintRole, so both give the same row heights.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const auto* model = static_cast<const TEmuPaperModel*>(index.model());
        return QSize(EmuPaper::PaperDots, EmuPaper::ItemHeight(model->item(index.row())));
    }
};

// The baud rate combo box has one entry per code 0..9, so its index is the code itself, as
// setSettings and settings() both assume.
constexpr int BaudCodes = 10;

// A device's name, serial number and links: "name № serial (links)" in a message; in the
// list of devices the serial link and the TCP links go on lines of their own, so that the list
// stays narrow.
enum class TDeviceTextForm { Line, ListItem };

// The config is copied under the device's lock, and the lock is released before any text is built.
// For a device on COM3 with endpoints a:1 and b:2, Line gives "name № serial (COM3, R; a:1; b:2)",
// where R is the rate for its baud code. ListItem gives three lines: "name № serial", "COM3, R"
// and "a:1; b:2". With no endpoints the third line is left out.
QString DeviceText(TEmuDevice& device, TDeviceTextForm form = TDeviceTextForm::Line)
{
    TEmuDeviceConfig config;
    {
        TEmuDeviceLock lock(device.mutex());
        config = device.config();
    }
    const QString serial = QStringLiteral("COM%1, %2").arg(config.comNumber).arg(IntToBaudRate(config.baudCode));
    QStringList endpoints;
    for (const auto& endpoint : config.endpoints)
        endpoints.append(QStringLiteral("%1:%2").arg(endpoint.host).arg(endpoint.port));
    const QString name = QStringLiteral("%1 № %2").arg(config.uDescription, config.serial);
    if (form == TDeviceTextForm::Line)
        return QStringLiteral("%1 (%2)").arg(name, (QStringList {serial} + endpoints).join(QStringLiteral("; ")));
    QStringList lines {name, serial};
    if (!endpoints.isEmpty())
        lines << endpoints.join(QStringLiteral("; "));
    return lines.join(u'\n');
}

} // namespace

// Widgets are made first, then laid out in two columns (fields and devices on the left, the paper
// on the right with stretch 1), then filled, and only then wired.
TEmuPropertiesDialog::TEmuPropertiesDialog(const TEmuConnectionSettings& settings, QWidget* parent)
    : QDialog(parent), FSettings(settings)
{
    setObjectName(QStringLiteral("TEmuPropertiesDialog"));
    setWindowTitle(QStringLiteral("Свойства драйвера"));

    cbConnectionType = new QComboBox(this);
    cbConnectionType->setObjectName(QStringLiteral("cbConnectionType"));
    cbConnectionType->addItems({QStringLiteral("COM-порт"), QStringLiteral("TCP")});
    cbComNumber = new QComboBox(this);
    cbComNumber->setObjectName(QStringLiteral("cbComNumber"));
    // Index i-1 holds COMi, so setSettings and settings() convert between a 1-based port number
    // and the index by subtracting or adding one.
    for (int i = 1; i <= 256; ++i)
        cbComNumber->addItem(QStringLiteral("COM%1").arg(i));
    cbBaudRate = new QComboBox(this);
    cbBaudRate->setObjectName(QStringLiteral("cbBaudRate"));
    for (int code = 0; code < BaudCodes; ++code)
        cbBaudRate->addItem(QString::number(IntToBaudRate(code)));
    edtComputerName = new QLineEdit(this);
    edtComputerName->setObjectName(QStringLiteral("edtComputerName"));
    seTCPPort = new QSpinBox(this);
    seTCPPort->setObjectName(QStringLiteral("seTCPPort"));
    // The full range of a 16-bit port number.
    seTCPPort->setRange(0, 65535);
    seTimeout = new QSpinBox(this);
    seTimeout->setObjectName(QStringLiteral("seTimeout"));
    // Time-out in milliseconds, from 0 up to 600000 ms (ten minutes).
    seTimeout->setRange(0, 600000);
    lbDevices = new QListWidget(this);
    lbDevices->setObjectName(QStringLiteral("lbDevices"));
    lblCheckResult = new QLabel(this);
    lblCheckResult->setObjectName(QStringLiteral("lblCheckResult"));
    lblCheckResult->setWordWrap(true);
    auto* btnCheck = new QPushButton(QStringLiteral("Проверить связь"), this);
    btnCheck->setObjectName(QStringLiteral("btnCheck"));
    lblStore = new QLabel(this);
    lblStore->setObjectName(QStringLiteral("lblStore"));
    lblStore->setWordWrap(true);
    lblStore->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* btnResetDevice = new QPushButton(QStringLiteral("Вернуть ККТ к заводскому состоянию…"), this);
    btnResetDevice->setObjectName(QStringLiteral("btnResetDevice"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    FPaper = new TEmuPaperModel(this);
    lvPaper = new QListView(this);
    lvPaper->setObjectName(QStringLiteral("lvPaper"));
    lvPaper->setModel(FPaper);
    lvPaper->setItemDelegate(new TEmuPaperDelegate(lvPaper));
    lvPaper->setSelectionMode(QAbstractItemView::NoSelection);
    lvPaper->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvPaper->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Scrolling is by pixel and rows differ in height, so one arrow or wheel step moves a fixed 24
    // pixels.
    lvPaper->verticalScrollBar()->setSingleStep(24);
    lvPaper->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lvPaper->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette white = lvPaper->palette();
    white.setColor(QPalette::Base, Qt::white);
    lvPaper->setPalette(white);
    // The minimum width is the paper's width in dots plus both frame edges plus the always-shown
    // vertical scroll bar. With the horizontal bar off, this keeps the paper from being cut on the
    // right.
    lvPaper->setMinimumWidth(
        EmuPaper::PaperDots + 2 * lvPaper->frameWidth() + lvPaper->verticalScrollBar()->sizeHint().width());
    lblNoPaper = new QLabel(QStringLiteral("Нет устройства с такими параметрами связи"), this);
    lblNoPaper->setObjectName(QStringLiteral("lblNoPaper"));
    lblNoPaper->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Given the same width as the view, so the column keeps its width when showPaper swaps the
    // label for the view.
    lblNoPaper->setMinimumWidth(lvPaper->minimumWidth());
    auto* btnSavePaper = new QPushButton(QStringLiteral("Сохранить ленту в PNG"), this);
    btnSavePaper->setObjectName(QStringLiteral("btnSavePaper"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Тип подключения:"), cbConnectionType);
    form->addRow(QStringLiteral("Порт:"), cbComNumber);
    form->addRow(QStringLiteral("Скорость:"), cbBaudRate);
    form->addRow(QStringLiteral("Адрес:"), edtComputerName);
    form->addRow(QStringLiteral("TCP-порт:"), seTCPPort);
    form->addRow(QStringLiteral("Таймаут, мс:"), seTimeout);
    auto* layout = new QVBoxLayout;
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Устройства:"), this));
    layout->addWidget(lbDevices);
    layout->addWidget(btnCheck);
    layout->addWidget(lblCheckResult);
    layout->addWidget(lblStore);
    layout->addWidget(btnResetDevice);
    layout->addWidget(buttons);
    auto* paper = new QVBoxLayout;
    paper->addWidget(new QLabel(QStringLiteral("Чековая лента устройства:"), this));
    paper->addWidget(lvPaper, 1);
    // Both take stretch 1, and showPaper shows exactly one of them at a time.
    paper->addWidget(lblNoPaper, 1);
    paper->addWidget(btnSavePaper);
    auto* columns = new QHBoxLayout(this);
    columns->addLayout(layout);
    columns->addLayout(paper, 1);

    // Rows are added in device index order, so list row i is device i. deviceChosen passes the row
    // to devicePtr, and resetDevice looks the row up by the device's id.
    auto& world = EmuWorld();
    for (int i = 0; i < world.deviceCount(); ++i)
        lbDevices->addItem(DeviceText(world.device(i), TDeviceTextForm::ListItem));
    FitListToItems(lbDevices);
    lblStore->setText(storeText());
    // The fields are filled before any handler is bound, so filling them raises no deviceChosen or
    // showPaper through the signals.
    setSettings(settings);

    Bind(cbConnectionType, &QComboBox::currentIndexChanged, this, [this] { updateFields(); });
    Bind(lbDevices, &QListWidget::currentRowChanged, this, [this](int row) { deviceChosen(row); });
    Bind(btnCheck, &QPushButton::clicked, this, [this] { checkConnection(); });
    Bind(btnSavePaper, &QPushButton::clicked, this, [this] { savePaper(); });
    Bind(btnResetDevice, &QPushButton::clicked, this, [this] { resetDevice(); });
    // Only the fields that decide which device is reached reload the paper; the time-out does not.
    Bind(cbComNumber, &QComboBox::currentIndexChanged, this, [this] { showPaper(); });
    Bind(cbBaudRate, &QComboBox::currentIndexChanged, this, [this] { showPaper(); });
    Bind(edtComputerName, &QLineEdit::textChanged, this, [this] { showPaper(); });
    Bind(seTCPPort, &QSpinBox::valueChanged, this, [this] { showPaper(); });
    showPaper();
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// FSettings keeps the values the dialog has no field for, and settings() starts from them.
void TEmuPropertiesDialog::setSettings(const TEmuConnectionSettings& settings)
{
    FSettings = settings;
    // Only connectionType 6 selects TCP (index 1). Any other value shows the serial choice, and
    // settings() gives the old value back when it is 1 or 2.
    cbConnectionType->setCurrentIndex(settings.connectionType == 6 ? 1 : 0);
    // Converts the 1-based port number to an index and clamps it: comNumber 0 shows COM1, and 300
    // shows COM256.
    cbComNumber->setCurrentIndex(qBound(0, settings.comNumber - 1, cbComNumber->count() - 1));
    // The baud code is the index itself, clamped to the entries present.
    cbBaudRate->setCurrentIndex(qBound(0, settings.baudRate, cbBaudRate->count() - 1));
    edtComputerName->setText(settings.computerName);
    seTCPPort->setValue(settings.tcpPort);
    seTimeout->setValue(settings.timeout);
    updateFields();
}

// The result starts from FSettings (the last setSettings), so values the dialog does not show pass
// through unchanged.
TEmuConnectionSettings TEmuPropertiesDialog::settings() const
{
    TEmuConnectionSettings settings = FSettings;
    const bool tcp = cbConnectionType->currentIndex() == 1;
    // A link through a print server keeps its type while the serial fields are edited.
    if (tcp)
        settings.connectionType = 6;
    else if (settings.connectionType != 1 && settings.connectionType != 2)
        settings.connectionType = 0;
    // Converts the index back to a port number: index 2 gives 3, that is COM3.
    settings.comNumber = cbComNumber->currentIndex() + 1;
    settings.baudRate = cbBaudRate->currentIndex();
    // Surrounding spaces are dropped before the host is returned or used to find a device.
    settings.computerName = edtComputerName->text().trimmed();
    settings.tcpPort = seTCPPort->value();
    settings.timeout = seTimeout->value();
    return settings;
}

// Enables only the fields of the chosen type. The other type's values are kept and still returned
// by settings().
void TEmuPropertiesDialog::updateFields()
{
    const bool tcp = cbConnectionType->currentIndex() == 1;
    cbComNumber->setEnabled(!tcp);
    cbBaudRate->setEnabled(!tcp);
    edtComputerName->setEnabled(tcp);
    seTCPPort->setEnabled(tcp);
    showPaper();
}

// Reads settings() rather than FSettings, so it follows the fields as edited. TCP looks up host
// and port; serial looks up port number and baud code. A null pointer means nothing was found.
std::shared_ptr<TEmuDevice> TEmuPropertiesDialog::paperDevice() const
{
    const TEmuConnectionSettings s = settings();
    auto& world = EmuWorld();
    return s.connectionType == 6 ? world.findTcp(s.computerName, s.tcpPort) : world.findSerial(s.comNumber, s.baudRate);
}

void TEmuPropertiesDialog::showPaper()
{
    // The model exists from the constructor on; this check keeps showPaper harmless if it is
    // reached before that.
    if (!FPaper)
        return;
    const auto device = paperDevice();
    FHasPaper = device != nullptr;
    // With no device the model is emptied, so the previous device's rows do not stay in view.
    FPaper->setItems(device ? EmuPaper::Items(*device, TEmuStation::Receipt) : QList<TEmuPaperItem>());
    lvPaper->setVisible(FHasPaper);
    lblNoPaper->setVisible(!FHasPaper);
    // The newest paper in sight, once the view has laid the rows out.
    QMetaObject::invokeMethod(lvPaper, &QListView::scrollToBottom, Qt::QueuedConnection);
}

// Draws every item in the model, not only the rows in sight. Returns a null image when the last
// showPaper found no device.
QImage TEmuPropertiesDialog::paperImage() const { return FHasPaper ? EmuPaper::Render(FPaper->items()) : QImage(); }

void TEmuPropertiesDialog::savePaper()
{
    // Reloads the paper first, so the file holds what the device has printed by now and FHasPaper
    // matches the current fields.
    showPaper();
    if (!FHasPaper)
        RaiseError(QStringLiteral("Нет устройства с такими параметрами связи"));
    const QString fileName = Dialogs().saveFile(QStringLiteral("Сохранить ленту"), QStringLiteral("paper.png"),
        QStringLiteral("PNG (*.png)"), QStringLiteral("png"));
    // An empty name ends the call without writing anything.
    if (fileName.isEmpty())
        return;
    if (!paperImage().save(fileName, "PNG"))
        RaiseError(QStringLiteral("Не удалось сохранить файл \"%1\"").arg(fileName));
}

// An empty store location means the registers' memory lasts only for this run. Otherwise the path
// is shown with the platform's separators.
QString TEmuPropertiesDialog::storeText() const
{
    const QString location = EmuWorld().storeLocation();
    return location.isEmpty()
        ? QStringLiteral("Память ККТ хранится только до выхода из программы")
        : QStringLiteral("Память ККТ хранится в файле: %1").arg(QDir::toNativeSeparators(location));
}

void TEmuPropertiesDialog::resetDevice()
{
    const auto device = paperDevice();
    if (!device)
        RaiseError(QStringLiteral("Нет устройства с такими параметрами связи"));
    // Taken before the reset, so both the question and any failure message name the device as it
    // was.
    const QString name = DeviceText(*device);
    if (!ConfirmYesNo(QStringLiteral("ККТ %1 забудет всё, что хранит: таблицы, регистры, смену, товары "
                                     "и архив фискального накопителя. Она вернется к заводскому состоянию "
                                     "с новым фискальным накопителем, который не зарегистрирован.\n\n"
                                     "Продолжить?")
                          .arg(name),
            true, TMsgIcon::Warning))
        return;
    // An empty string means success; any other text is the reason, which is appended to the
    // failure message.
    const QString failed = EmuWorld().resetDeviceToFactory(device->id());
    if (!failed.isEmpty())
        RaiseError(QStringLiteral("ККТ %1 не возвращена к заводскому состоянию и не изменена. %2").arg(name, failed));
    // List rows follow device ids. The row text is rebuilt because the reset may change what
    // DeviceText shows; an id with no row changes nothing.
    if (QListWidgetItem* item = lbDevices->item(device->id()))
        item->setText(DeviceText(*device, TDeviceTextForm::ListItem));
    lblCheckResult->setText(QStringLiteral("ККТ возвращена к заводскому состоянию"));
    // Reads the paper of the reset device again.
    showPaper();
}

void TEmuPropertiesDialog::deviceChosen(int row)
{
    // The row comes from currentRowChanged. If there is no device at that row, the fields stay as
    // they are.
    auto device = EmuWorld().devicePtr(row);
    if (!device)
        return;
    TEmuDeviceConfig config;
    {
        TEmuDeviceLock lock(device->mutex());
        config = device->config();
    }
    // The device's config becomes connection settings, with the dialog's current choice of TCP or
    // serial passed along. The time-out typed in the dialog is then put over the result.
    TEmuConnectionSettings settings = EmuConnectionOf(config, cbConnectionType->currentIndex() == 1);
    settings.timeout = seTimeout->value();
    setSettings(settings);
}

void TEmuPropertiesDialog::checkConnection()
{
    using enum TFendrixMember;
    const TEmuConnectionSettings s = settings();
    // Each check builds a new TEmuBackend, so nothing from an earlier check carries over and the
    // dialog's settings stay as they are.
    TEmuBackend probe(true);
    probe.setConnectionSettings(s, true);
    const int code = probe.invoke(GetECRStatus);
    // Shows "(code) description". When the code is 0, a second line follows with the device's
    // description and serial number.
    QString text = QStringLiteral("(%1) %2").arg(code).arg(probe.getProperty(ResultCodeDescription).toString());
    if (code == 0)
        text += QStringLiteral("\n%1, заводской номер %2")
                    .arg(probe.getProperty(UDescription).toString(), probe.getProperty(SerialNumber).toString());
    lblCheckResult->setText(text);
}

// Gives back the status line, so the result of checkConnection can be read after it runs.
QString TEmuPropertiesDialog::checkResult() const { return lblCheckResult->text(); }
