#include "pages/service/fmuDump.h"

#include "common/Dialogs.h"
#include "common/Errors.h"
#include "common/FormBuilder.h"
#include "common/SystemUtils.h"
#include "common/Texts.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QTableWidget>

using namespace Layouting;

namespace {
constexpr int BytesPerRow = 16;
constexpr int OffsetColumnWidth = 60;
constexpr int ColumnWidth = 20;
constexpr int RowHeight = 18;
const QString AllFiles = QStringLiteral("Все файлы (*.*)");

QString HexByte(int value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}
} // namespace

void SaveDumpToFile(const QByteArray& dump, const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(dump) != dump.size())
        throw EError(GetRes("Не удалось записать файл") + QStringLiteral(" \"") + fileName + QStringLiteral("\": ")
            + file.errorString());
}

TfmDump::TfmDump(QWidget* parent)
    : TBaseForm(parent, Qt::Dialog), Grid(Named(new QTableWidget(this), "Grid"))
{
    setWindowTitle(GetRes("Дамп"));
    Grid->setColumnCount(BytesPerRow + 1);
    Grid->verticalHeader()->hide();
    Grid->horizontalHeader()->hide();
    Grid->horizontalHeader()->setDefaultSectionSize(ColumnWidth);
    Grid->verticalHeader()->setDefaultSectionSize(RowHeight);
    Grid->setColumnWidth(0, OffsetColumnWidth);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setRowCount(1);
    for (int column = 1; column <= BytesPerRow; ++column)
        Grid->setItem(0, column, new QTableWidgetItem(HexByte(column - 1)));
    Column {
        Row {
            NewButton(this, "btnSave", GetRes("Сохранить"), [this] { btnSaveClick(); }),
            NewButton(this, "btnCompare", GetRes("Сравнить с эталоном"), [this] { btnCompareClick(); }),
            st,
        },
        Grid,
    }.attachTo(this);
    resize(OffsetColumnWidth + BytesPerRow * ColumnWidth + 60, 480);
}

void TfmDump::SetDump(const QByteArray& dump, const TDeviceRec& device)
{
    FDump = dump;
    FDevice = device;
    FillGrid();
}

// Row 0 is the header; each further row holds the offset and up to 16 bytes.
void TfmDump::FillGrid()
{
    const qsizetype n = FDump.size();
    const int rows = qMax<qsizetype>(1, n / BytesPerRow + (n % BytesPerRow != 0 ? 1 : 0));
    Grid->setUpdatesEnabled(false);
    Grid->setRowCount(rows + 1);
    for (int r = 1; r <= rows; ++r) {
        const qsizetype offset = qsizetype(r - 1) * BytesPerRow;
        Grid->setItem(r, 0, new QTableWidgetItem(QStringLiteral("%1").arg(offset, 6, 16, QLatin1Char('0')).toUpper()));
        for (int column = 1; column <= BytesPerRow; ++column) {
            const qsizetype index = offset + column - 1;
            Grid->setItem(r, column, new QTableWidgetItem(index < n ? HexByte(quint8(FDump[index])) : QString()));
        }
    }
    Grid->setUpdatesEnabled(true);
}

void TfmDump::btnSaveClick()
{
    const QString fileName = Dialogs().saveFile(GetRes("Сохранить"), QString(), AllFiles, QString());
    if (!fileName.isEmpty())
        SaveDumpToFile(FDump, fileName);
}

void TfmDump::btnCompareClick()
{
    const QString fileName = Dialogs().openFile(GetRes("Выбрать эталонный файл"), QString(), AllFiles);
    if (fileName.isEmpty())
        return;
    const bool same = ReadFileData(fileName) == FDump;
    Dialogs().message(TMsgIcon::Information, AppTitle(),
        same ? GetRes("Прошивка совпадает с эталонной.") : GetRes("Прошивка не совпадает с эталонной."),
        TMsgButtons::Ok, TMsgResult::Ok);
}

void ShowDumpDlg(QWidget* owner, const QByteArray& dump, const TDeviceRec& device)
{
    QWidget* mainWindow = owner ? owner->window() : nullptr;
    TfmDump dialog(mainWindow);
    dialog.SetDump(dump, device);
    if (mainWindow)
        dialog.move(mainWindow->frameGeometry().center() - dialog.rect().center());
    dialog.ShowModal();
}
