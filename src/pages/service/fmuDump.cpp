/*
 * Shows a byte array as a read-only hex table, saves it to a file or compares it with a reference
 * file. TDumpModel computes each cell on request from its own copy of the bytes. TfmDump keeps the
 * dump and the device record, hands the bytes to the model through SetDump, and sizes the columns
 * from font measurements so that the offset and all 16 byte columns fit side by side. ShowDumpDlg
 * builds the dialog on the stack, centres it over the owner's window and runs it modally.
 */
#include "pages/service/fmuDump.h"

#include "common/errors/Dialogs.h"
#include "common/errors/Errors.h"
#include "common/platform/SystemUtils.h"
#include "common/platform/TextFile.h"
#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>

#include <algorithm>

using namespace Layouting;

namespace {
// Lower bounds in pixels: measured widths and heights are never allowed below these.
constexpr int OffsetColumnWidth = 60;
constexpr int ColumnWidth = 20;
constexpr int RowHeight = 18;
constexpr int VisibleRows = 24;
const QString AllFiles = QStringLiteral("Все файлы (*.*)");

QString Hex(qint64 value, int digits)
{
    // Upper-case and zero-padded to the given number of digits, so Hex(255, 2) gives "FF" and
    // Hex(32, 6) gives "000020".
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}
} // namespace

void TDumpModel::SetDump(const QByteArray& dump)
{
    // A full reset makes the view ask for the row count and every cell again.
    beginResetModel();
    FDump = dump;
    endResetModel();
}

int TDumpModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    const qsizetype n = FDump.size();
    // Rows are the byte count divided by 16, rounded up: 33 bytes give 2 full rows plus 1 for the
    // single leftover byte, 3 in all; 0 bytes still give 1.
    return int(qMax<qsizetype>(1, n / BytesPerRow + (n % BytesPerRow != 0 ? 1 : 0)));
}

// One offset column in front of the 16 byte columns, 17 in all.
int TDumpModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : BytesPerRow + 1; }

QVariant TDumpModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    // Row r starts at byte r * 16: row 2 starts at 32, shown as "000020".
    const qsizetype offset = qsizetype(index.row()) * BytesPerRow;
    if (index.column() == 0)
        return Hex(offset, 6);
    // Byte column c holds byte offset + c - 1; in the last row, columns past the end of the dump
    // stay empty, as for row 2 of a 33-byte dump, where only column 1 (byte 32) has text.
    const qsizetype at = offset + index.column() - 1;
    return at < FDump.size() ? Hex(quint8(FDump[at]), 2) : QString();
}

QVariant TDumpModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    // Column 0 has an empty header and column c is labelled with c - 1; the hidden vertical header
    // gets nothing.
    return section == 0 ? QString() : Hex(section - 1, 2);
}

void SaveDumpToFile(const QByteArray& dump, const QString& fileName) { SaveBytesToFile(fileName, dump); }

TfmDump::TfmDump(QWidget* parent)
    : TBaseForm(parent, Qt::Dialog), FModel(new TDumpModel(this)), Grid(Named(new QTableView(this), "Grid"))
{
    setWindowTitle(GetRes("Дамп"));
    Grid->setModel(FModel);
    Grid->verticalHeader()->hide();
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setWordWrap(false);
    // Every row is as high as the others: the table never measures the rows of a large dump.
    Grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are at least four pixels taller than the font, never lower than the fixed minimum.
    Grid->verticalHeader()->setDefaultSectionSize(qMax(RowHeight, Grid->fontMetrics().height() + 4));
    QHeaderView* header = Grid->horizontalHeader();
    header->setHighlightSections(false);
    // Every byte shows its two digits whatever the font: the byte columns are as wide as the
    // widest of the 256 texts needs (never narrower than the classic grid), the offset column
    // as wide as the widest of them three times over. Too narrow a cell still shows digits,
    // never an ellipsis.
    Grid->setTextElideMode(Qt::ElideNone);
    // The focus frame's margin plus one pixel on each side of the text, plus one more pixel for
    // the grid line when it is drawn.
    const int cellMargin = 2 * (Grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Grid) + 1)
        + (Grid->showGrid() ? 1 : 0);
    const int headerMargin = 2 * Grid->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    int widestByte = 0;
    int widestOffset = 0; // of six digits, measured as three pairs
    for (int value = 0; value < 256; ++value) {
        const QString pair = Hex(value, 2);
        widestByte = qMax(widestByte, Grid->fontMetrics().horizontalAdvance(pair));
        widestOffset = qMax(widestOffset, Grid->fontMetrics().horizontalAdvance(pair + pair + pair));
    }
    int widestHeader = 0;
    // The header labels are measured with the header's own font, which can differ from the cells'
    // font.
    for (int column = 0; column < TDumpModel::BytesPerRow; ++column)
        widestHeader = qMax(widestHeader, header->fontMetrics().horizontalAdvance(Hex(column, 2)));
    // The byte width is the largest of the fixed minimum, the widest cell text and the widest
    // header label, each with its margin.
    const int byteWidth = std::max({ColumnWidth, widestByte + cellMargin, widestHeader + headerMargin});
    const int offsetWidth = qMax(OffsetColumnWidth, widestOffset + cellMargin);
    // Stretching may widen the byte columns but never squeeze them below the measured width.
    header->setMinimumSectionSize(byteWidth);
    header->setDefaultSectionSize(byteWidth);
    // The offset column keeps its width; the byte columns share the rest of the window's width,
    // so that they widen with it.
    header->setSectionResizeMode(QHeaderView::Stretch);
    // Must come after the mode set for all sections, since that call resets every section, column
    // 0 included.
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    Grid->setColumnWidth(0, offsetWidth);
    // No horizontal bar is needed because the stretched columns always fill the visible width.
    Grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always shown, so the scroll bar width counted in the minimum width is always taken.
    Grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The offset and all 16 byte columns side by side, with the scroll bar beside them.
    Grid->setMinimumWidth(offsetWidth + TDumpModel::BytesPerRow * byteWidth + 2 * Grid->frameWidth()
        + Grid->verticalScrollBar()->sizeHint().width());
    Column {
        Row {
            NewButton(this, "btnSave", GetRes("Сохранить"), [this] { btnSaveClick(); }),
            NewButton(this, "btnCompare", GetRes("Сравнить с эталоном"), [this] { btnCompareClick(); }),
            st,
        },
        Grid,
    }
        .attachTo(this);
    // The window is as wide as the layout needs and tall enough for the buttons plus 24 rows of
    // the table.
    resize(layout()->minimumSize().width(),
        layout()->minimumSize().height() + VisibleRows * Grid->verticalHeader()->defaultSectionSize());
}

void TfmDump::SetDump(const QByteArray& dump, const TDeviceRec& device)
{
    // The dialog keeps its own copy for saving and comparing; the model is given that same copy.
    FDump = dump;
    FDevice = device;
    FModel->SetDump(FDump);
}

void TfmDump::keyPressEvent(QKeyEvent* event)
{
    // Only Escape without modifiers closes; any other key, Shift+Escape included, goes to the base
    // form.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    TBaseForm::keyPressEvent(event);
}

void TfmDump::btnSaveClick()
{
    const QString fileName = Dialogs().saveFile(GetRes("Сохранить"), QString(), AllFiles, QString());
    // An empty name means the dialog was cancelled, and nothing is written.
    if (!fileName.isEmpty())
        SaveDumpToFile(FDump, fileName);
}

void TfmDump::btnCompareClick()
{
    const QString fileName = Dialogs().openFile(GetRes("Выбрать эталонный файл"), QString(), AllFiles);
    if (fileName.isEmpty())
        return;
    // The whole file is compared byte for byte with the dump, so a file that differs only in
    // length also counts as different.
    const bool same = ReadFileData(fileName) == FDump;
    Dialogs().message(TMsgIcon::Information, AppTitle(),
        same ? GetRes("Прошивка совпадает с эталонной.") : GetRes("Прошивка не совпадает с эталонной."),
        TMsgButtons::Ok, TMsgResult::Ok);
}

void ShowDumpDlg(QWidget* owner, const QByteArray& dump, const TDeviceRec& device)
{
    // The dialog is parented to the owner's top-level window; with no owner it has no parent and
    // keeps its own position.
    QWidget* mainWindow = owner ? owner->window() : nullptr;
    TfmDump dialog(mainWindow);
    dialog.SetDump(dump, device);
    if (mainWindow)
        dialog.move(mainWindow->frameGeometry().center() - dialog.rect().center());
    dialog.ShowModal();
}
