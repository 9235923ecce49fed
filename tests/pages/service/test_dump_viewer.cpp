// The dump viewer: rows of 16 bytes under a fixed header, the whole width of the table on
// screen, Escape, a large dump, and a save that fails without touching the old file.
#include "FileSizeLimit.h"
#include "ServicePageFixture.h"
#include "common/errors/Errors.h"
#include "pages/service/fmuDump.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QtTest/QTest>

namespace {

QByteArray Pattern(qsizetype size)
{
    QByteArray dump(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        dump[i] = char(i * 7);
    return dump;
}

QTableView* Grid(const TfmDump& viewer) { return viewer.findChild<QTableView*>(QStringLiteral("Grid")); }

QString Cell(const QTableView* grid, int row, int column)
{
    return grid->model()->index(row, column).data().toString();
}

QString Offset(int row) { return QStringLiteral("%1").arg(row * 16, 6, 16, QLatin1Char('0')).toUpper(); }

// Records, for every cell painted, the text and the width the style leaves for it: the cell
// less the style's text margin on either side.
class TCellRecorder : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QWidget* view = option.widget;
        const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        const QRect text = view->style()->subElementRect(QStyle::SE_ItemViewItemText, &cell, view);
        painted << Painted {cell.text, text.width() - 2 * margin, cell.fontMetrics.horizontalAdvance(cell.text)};
        QStyledItemDelegate::paint(painter, option, index);
    }
    struct Painted {
        QString text;
        int room, needed;
    };
    mutable QList<Painted> painted;
};

QByteArray AllBytes()
{
    QByteArray dump(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        dump[i] = char(i);
    return dump;
}

// A font of the family at the size for the program while it lives.
class TAppFont {
public:
    TAppFont(const QString& family, int points) : FSaved(QApplication::font())
    {
        QFont font(family);
        font.setPointSize(points);
        QApplication::setFont(font);
    }
    ~TAppFont() { QApplication::setFont(FSaved); }
    TAppFont(const TAppFont&) = delete;
    TAppFont& operator=(const TAppFont&) = delete;

private:
    QFont FSaved;
};

} // namespace

// Every byte value and every offset painted whole in every font the system has, at small and
// large sizes: no cell is narrower than its text.
TEST(TDumpViewer, EveryByteShowsItsTwoDigitsWhateverTheFont)
{
    QStringList families = QFontDatabase::families();
    families.prepend(QApplication::font().family());
    for (const QString& family : families) {
        for (const int points : {7, 9, 12, 16}) {
            const TAppFont font(family, points);
            TfmDump viewer;
            QTableView* grid = Grid(viewer);
            TCellRecorder recorder;
            grid->setItemDelegate(&recorder);
            viewer.SetDump(AllBytes(), TDeviceRec {7, QString()});
            viewer.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
            viewer.repaint();
            grid->viewport()->repaint();
            QSet<QString> shown;
            for (const auto& cell : recorder.painted) {
                shown << cell.text;
                EXPECT_LE(cell.needed, cell.room)
                    << family.toStdString() << " " << points << "pt: \"" << cell.text.toStdString() << "\"";
            }
            EXPECT_EQ(shown.size(), 256 + 16) << "every byte value and every offset was painted";
            grid->setItemDelegate(nullptr);
        }
    }
}

// Widened or maximised, the viewer widens its byte columns to fill the table; the offset
// column keeps its width.
TEST(TDumpViewer, ColumnsFollowTheWindowWhenItIsResizedOrMaximised)
{
    TfmDump viewer;
    viewer.SetDump(AllBytes(), TDeviceRec {7, QString()});
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    QTableView* grid = Grid(viewer);
    const int offsetWidth = grid->columnWidth(0);
    const int byteWidth = grid->columnWidth(1);
    auto filled = [grid] { return grid->columnViewportPosition(16) + grid->columnWidth(16); };
    EXPECT_LE(filled(), grid->viewport()->width());

    for (const bool maximise : {false, true}) {
        if (maximise)
            viewer.showMaximized();
        else
            viewer.resize(viewer.width() + 400, viewer.height());
        ASSERT_TRUE(QTest::qWaitFor([&] { return grid->columnWidth(1) > byteWidth; }, 5000))
            << (maximise ? "maximised" : "widened") << ": the byte columns stay " << byteWidth << " wide";
        EXPECT_EQ(grid->columnWidth(0), offsetWidth);
        EXPECT_LE(filled(), grid->viewport()->width());
        EXPECT_GE(filled(), grid->viewport()->width() - 16) << "the columns fill the table's width";
    }
}

TEST(TDumpViewer, RowsOfSixteenBytesWithOffsetsUnderAHeader)
{
    struct Case {
        int size;
        int rows;
    };
    for (const Case c : {Case {0, 1}, Case {16, 1}, Case {33, 3}}) {
        TfmDump viewer;
        viewer.SetDump(Pattern(c.size), {});
        const QTableView* grid = Grid(viewer);
        ASSERT_NE(grid, nullptr);
        const QAbstractItemModel* model = grid->model();
        // The header is the table's header, not a row of it.
        ASSERT_EQ(model->rowCount(), c.rows) << c.size;
        ASSERT_EQ(model->columnCount(), 17);
        EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("00"));
        EXPECT_EQ(model->headerData(16, Qt::Horizontal).toString(), QStringLiteral("0F"));
        EXPECT_EQ(Cell(grid, 0, 0), QStringLiteral("000000"));
        EXPECT_EQ(Cell(grid, c.rows - 1, 0), Offset(c.rows - 1)) << c.size;
        if (c.size == 33) {
            EXPECT_EQ(Cell(grid, 2, 1), QStringLiteral("E0"));
            EXPECT_EQ(Cell(grid, 2, 2), QString());
            EXPECT_EQ(Cell(grid, 1, 16), QStringLiteral("%1").arg(31 * 7 & 0xFF, 2, 16, QLatin1Char('0')).toUpper());
        }
        if (c.size == 0) {
            EXPECT_EQ(Cell(grid, 0, 1), QString());
        }
    }
}

// The largest dump a register gives: the offset and all 16 byte columns on screen whole, the
// header in place after scrolling to the end, and the last byte where it belongs.
TEST(TDumpViewer, AFourMegabyteDumpOpensWithEveryColumnAndAFixedHeader)
{
    constexpr int Size = 4 * 1024 * 1024;
    const QByteArray dump = Pattern(Size);
    TfmDump viewer;
    viewer.SetDump(dump, TDeviceRec {7, QStringLiteral("Оперативная память")});
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    QTableView* grid = Grid(viewer);
    ASSERT_EQ(grid->model()->rowCount(), Size / 16);
    EXPECT_EQ(Cell(grid, Size / 16 - 1, 0), Offset(Size / 16 - 1));
    EXPECT_EQ(Cell(grid, Size / 16 - 1, 16),
        QStringLiteral("%1").arg(quint8(dump[Size - 1]), 2, 16, QLatin1Char('0')).toUpper());

    const int viewport = grid->viewport()->width();
    for (int column = 0; column <= 16; ++column) {
        EXPECT_FALSE(grid->isColumnHidden(column));
        EXPECT_GE(grid->columnViewportPosition(column), 0) << column;
        EXPECT_LE(grid->columnViewportPosition(column) + grid->columnWidth(column), viewport) << column;
    }
    const QHeaderView* header = grid->horizontalHeader();
    // Each header text fits its column.
    for (int column = 1; column <= 16; ++column)
        EXPECT_LE(header->fontMetrics().horizontalAdvance(grid->model()->headerData(column, Qt::Horizontal).toString()),
            header->sectionSize(column))
            << column;

    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_TRUE(header->isVisible());
    EXPECT_EQ(header->mapTo(&viewer, QPoint(0, 0)).y() + header->height(),
        grid->viewport()->mapTo(&viewer, QPoint(0, 0)).y());
    EXPECT_GT(grid->rowAt(grid->viewport()->height() - 1), Size / 16 - 40);
}

TEST(TDumpViewer, EscapeClosesTheModalViewer)
{
    TfmDump viewer;
    viewer.SetDump(Pattern(100), {});
    bool closedByEscape = false;
    QTimer::singleShot(0, &viewer, [&] {
        QTest::keyClick(Grid(viewer), Qt::Key_Escape);
        closedByEscape = !viewer.isVisible();
        if (!closedByEscape)
            viewer.close();
    });
    viewer.ShowModal();
    EXPECT_TRUE(closedByEscape);
}

class TDumpSave : public TServicePagesTest { };

// A save that cannot be finished (a size limit, a folder that does not exist) says why in
// Russian and leaves the old file byte for byte, with no temporary file beside it.
TEST_F(TDumpSave, AFailedSaveKeepsTheOldFileAndSaysWhy)
{
    const QByteArray old = Pattern(300);
    const QString path = writeFile(QStringLiteral("dump.bin"), old);
    TfmDump viewer;
    viewer.SetDump(Pattern(256 * 1024), {});
    {
        TFileSizeLimit limit(64 * 1024);
        dialogs->paths.enqueue(path);
        click(viewer, "btnSave");
    }
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages().first().contains(QStringLiteral("Не удалось сохранить файл")))
        << dialogs->messages().first().toStdString();
    EXPECT_EQ(readFile(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList {QStringLiteral("dump.bin")});

    EXPECT_THROW(SaveDumpToFile(old, dir.filePath(QStringLiteral("missing/dump.bin"))), EError);

    dialogs->clear();
    dialogs->paths.enqueue(path);
    click(viewer, "btnSave");
    EXPECT_EQ(dialogs->messages(), QStringList());
    EXPECT_EQ(readFile(path), Pattern(256 * 1024));
}
