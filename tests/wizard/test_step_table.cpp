// The step table's Next column against the wizard's sources: each row lists exactly the classes
// that its step (through its own class or a base class) stores in the controller's
// NextPageClass, each of them a step of the table. The sources are read for every store of
// NextPageClass; a store is its enclosing member function's class's, and names the classes
// spelt as literals in it. The reading's own cases are checked first.
#include "ScriptedDialogs.h"
#include "wizard/framework/StepTable.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// One store of NextPageClass: the class of the member function it lies in (empty when it lies
// in none), the classes its statement spells as literals, and where it is.
struct TStore {
    QString className;
    QStringList names;
    QString where;
};

// The stores of NextPageClass in one source. A function's head starts a line (the sources are
// formatted so): the nearest line above a store that starts with a name holds the head of the
// function the store lies in, and "Class::Function(" in it gives the class.
QList<TStore> ReadStores(const QString& text, const QString& file)
{
    static const QRegularExpression store(QStringLiteral(R"(\bNextPageClass\s*=(?!=)([^;]*);)"));
    static const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
    static const QRegularExpression head(QStringLiteral(R"((\w+)::~?\w+\s*\()"));
    QList<TStore> stores;
    for (auto match = store.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        TStore found;
        const int lineStart = text.lastIndexOf(QLatin1Char('\n'), m.capturedStart()) + 1;
        found.where = file + QLatin1Char(':') + QString::number(text.left(lineStart).count(QLatin1Char('\n')) + 1);
        for (int at = lineStart; at >= 0;) {
            const int end = text.indexOf(QLatin1Char('\n'), at);
            const QString line = text.mid(at, end < 0 ? -1 : end - at);
            if (!line.isEmpty() && (line[0].isLetter() || line[0] == QLatin1Char('_'))) {
                if (const QRegularExpressionMatch h = head.match(line); h.hasMatch())
                    found.className = h.captured(1);
                break;
            }
            if (at == 0)
                break;
            at = text.lastIndexOf(QLatin1Char('\n'), at - 2) + 1;
        }
        for (auto names = literal.globalMatch(m.captured(1)); names.hasNext();)
            found.names << names.next().captured(1);
        stores << found;
    }
    return stores;
}

QList<TStore> ReadWizardStores()
{
    QList<TStore> stores;
    const QString root = QStringLiteral(WIZARD_SOURCES);
    QDirIterator files(
        root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            ADD_FAILURE() << "cannot read " << file.fileName().toStdString();
        stores << ReadStores(QString::fromUtf8(file.readAll()), file.fileName().mid(root.size() + 1));
    }
    return stores;
}

QStringList Sorted(QStringList list)
{
    list.removeDuplicates();
    list.sort();
    return list;
}

} // namespace

TEST(StepTable, TheSourcesAreReadForEveryStoreAndItsClass)
{
    const QString source = QStringLiteral(R"(namespace wizard {
void TfmOne::Next() { Controller().NextPageClass = TPageClass("TfmTwo"); }

void TfmTwo::Next()
{
    TController& controller = Controller();
    if (controller.NextPageClass == TPageClass("TfmNever"))
        return;
    controller.NextPageClass
        = TPageClass(controller.X5Mode ? "TfmThree" : "TfmFour");
}

TfmThree::TfmThree(QWidget* parent)
    : TParamPage(parent)
{
    Bind(button, &QPushButton::clicked, this, [] {
        Controller().NextPageClass = TPageClass("TfmOne");
    });
}

void wizard::TfmFour::LongHead(int first,
    int second)
{
    Controller().NextPageClass = next;
}
} // namespace wizard

void Free()
{
    Controller().NextPageClass = TPageClass("TfmOne");
}
)");
    const struct {
        QString className;
        QStringList names;
        int line;
    } expected[] = {
        {"TfmOne", {"TfmTwo"}, 2},
        {"TfmTwo", {"TfmThree", "TfmFour"}, 9},
        {"TfmThree", {"TfmOne"}, 17},
        {"TfmFour", {}, 24},
        {"", {"TfmOne"}, 30},
    };
    const QList<TStore> stores = ReadStores(source, QStringLiteral("x.cpp"));
    ASSERT_EQ(static_cast<size_t>(stores.size()), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(stores[i].className, expected[i].className) << i;
        EXPECT_EQ(stores[i].names, expected[i].names) << i;
        EXPECT_EQ(stores[i].where, QStringLiteral("x.cpp:%1").arg(expected[i].line)) << i;
    }
}

TEST(StepTable, EachRowListsExactlyTheStepsItsStepCanName)
{
    const QList<TStore> stores = ReadWizardStores();
    ASSERT_GE(stores.size(), StepTable().size()) << "every step stores its following step";
    QSet<QString> steps;
    for (const TStepInfo& info : StepTable())
        steps << QString::fromLatin1(info.PageClass.name());

    for (const TStepInfo& info : StepTable()) {
        const std::unique_ptr<TParamPage> step = info.Create();
        const QString row = QString::fromLatin1(info.PageClass.name());
        QStringList named;
        for (const QMetaObject* meta = step->metaObject(); meta; meta = meta->superClass()) {
            const QString className = QString::fromLatin1(meta->className()).section(QStringLiteral("::"), -1);
            for (const TStore& store : stores) {
                if (store.className != className)
                    continue;
                EXPECT_FALSE(store.names.isEmpty())
                    << store.where.toStdString() << ": " << row.toStdString()
                    << " stores a following step that is not spelt out, so its row cannot be checked";
                named << store.names;
            }
        }
        QStringList listed;
        for (const TPageClass& next : info.Next)
            listed << QString::fromLatin1(next.name());
        EXPECT_EQ(Sorted(listed).join(", ").toStdString(), Sorted(named).join(", ").toStdString())
            << "the Next column of " << row.toStdString() << " (position " << info.Position
            << ") lists what its Next may store in NextPageClass";
        for (const QString& name : Sorted(listed + named))
            EXPECT_TRUE(steps.contains(name))
                << row.toStdString() << " names " << name.toStdString() << ", which is no step of the table";
    }
    // A store in no member function belongs to no step: it would escape the check.
    for (const TStore& store : stores)
        EXPECT_FALSE(store.className.isEmpty()) << store.where.toStdString() << ": a store outside a member function";
}
