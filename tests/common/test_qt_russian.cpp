// Qt's own dialogs speak Russian whatever the system's language: the file dialog (Qt's, not the
// desktop's) with its texts, the kinds and dates of its entries, and the calendar that drops
// down from a date field. CTest also runs these tests with LANG and LC_ALL set to C.
#include "common/settings/Language.h"
#include "common/text/ValueTexts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// English month names, whole or cut short, as a date would show them.
const QRegularExpression EnglishMonth(
    QStringLiteral("\\b(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)"), QRegularExpression::CaseInsensitiveOption);

// How long a thread of the file model may take to read a folder of two entries before the
// test gives up on it: far beyond what it needs, so that only a folder never read fails.
constexpr int FolderReadBound = 30000; // ms, within the test's own limit of two minutes

// The row of the entry in the file dialog's detail view, once a thread of the file model has
// read the folder; an invalid index when the entry never appeared.
QModelIndex EntryRow(QTreeView* view, const QString& name)
{
    QModelIndex found;
    const bool listed = QTest::qWaitFor(
        [&] {
            QAbstractItemModel* model = view->model();
            const QModelIndex root = view->rootIndex();
            for (int row = 0; row < model->rowCount(root); ++row) {
                const QModelIndex index = model->index(row, 0, root);
                if (index.data().toString() == name) {
                    found = index;
                    return true;
                }
            }
            return false;
        },
        FolderReadBound);
    return listed ? found : QModelIndex();
}

} // namespace

TEST(QtRussian, TheFileDialogIsQtsOwnWithItsTextsKindsAndDatesInRussian)
{
    ASSERT_TRUE(InstallQtRussian());
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs));
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Вложенная")));
    {
        QFile file(folder.filePath(QStringLiteral("чек.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }

    QFileDialog dialog(nullptr, QStringLiteral("Открыть"), folder.path());
    dialog.setViewMode(QFileDialog::Detail);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr) << "Qt's own dialog";

    const QModelIndex sub = EntryRow(view, QStringLiteral("Вложенная"));
    ASSERT_TRUE(sub.isValid()) << "the dialog did not list the subfolder within " << FolderReadBound / 1000 << " s";
    EXPECT_EQ(sub.siblingAtColumn(2).data().toString(), "Папка");
    const QModelIndex file = EntryRow(view, QStringLiteral("чек.txt"));
    ASSERT_TRUE(file.isValid()) << "the dialog did not list the file within " << FolderReadBound / 1000 << " s";
    for (const QModelIndex& entry : {sub, file}) {
        const QString date = entry.siblingAtColumn(3).data().toString();
        EXPECT_FALSE(date.contains(EnglishMonth)) << date.toStdString();
        EXPECT_FALSE(date.contains(QStringLiteral("AM")) || date.contains(QStringLiteral("PM"))) << date.toStdString();
        EXPECT_TRUE(date.contains(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")))) << date.toStdString();
    }

    // The headers, labels and buttons come from the catalogue.
    QStringList headers;
    for (int column = 0; column < view->model()->columnCount(view->rootIndex()); ++column)
        headers << view->model()->headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(headers, QStringList({"Имя", "Размер", "Тип", "Дата изменения"}));
    const auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), "Отмена");
    const auto* label = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->text().contains(QStringLiteral("File"))) << label->text().toStdString();
}

TEST(QtRussian, ACalendarDroppedFromADateFieldNamesMonthsAndDaysInRussian)
{
    ASSERT_TRUE(InstallQtRussian());
    QDateEdit edit(QDate(2023, 3, 15));
    edit.setCalendarPopup(true);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    QCalendarWidget* calendar = edit.calendarWidget();
    ASSERT_NE(calendar, nullptr);
    calendar->window()->show(); // as the drop-down button shows it
    QApplication::processEvents();
    const auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    ASSERT_NE(month, nullptr);
    EXPECT_EQ(month->text().toLower(), "март");
    EXPECT_EQ(calendar->locale().dayName(1, QLocale::ShortFormat), "пн");
    calendar->window()->hide();
}
