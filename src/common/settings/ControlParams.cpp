#include "ControlParams.h"

#include "common/widgets/RadioGroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QSet>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>
#include <QTextEdit>
#include <QtEndian>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <typeinfo>
#include <vector>

namespace {

constexpr int MaxTextLength = 4096;

enum class TValueKind { Text, Int, Bool, ComboIndex, ItemIndex, DateTime };

// The one table from control class to the property that holds its value.
struct TControlRule {
    const QMetaObject* type;
    const char* property;
    TValueKind kind;
};

const TControlRule ControlRules[] = {
    {&QLineEdit::staticMetaObject, "text", TValueKind::Text},
    {&QPlainTextEdit::staticMetaObject, "plainText", TValueKind::Text},
    {&QTextEdit::staticMetaObject, "plainText", TValueKind::Text},
    {&QSpinBox::staticMetaObject, "value", TValueKind::Int},
    {&QComboBox::staticMetaObject, "currentIndex", TValueKind::ComboIndex},
    {&QCheckBox::staticMetaObject, "checked", TValueKind::Bool},
    {&QRadioButton::staticMetaObject, "checked", TValueKind::Bool},
    {&TRadioGroup::staticMetaObject, "ItemIndex", TValueKind::ItemIndex},
    {&QDateTimeEdit::staticMetaObject, "dateTime", TValueKind::DateTime},
};

const TControlRule* RuleFor(const QWidget* w)
{
    for (const TControlRule& rule : ControlRules)
        if (w->metaObject()->inherits(rule.type))
            return &rule;
    return nullptr;
}

// The property that holds the rule's value, found once: a control's class inherits the index
// of every property of the class the rule names.
QMetaProperty ValueProperty(const TControlRule& rule)
{
    static const auto properties = [] {
        std::array<QMetaProperty, std::size(ControlRules)> found;
        for (size_t i = 0; i < found.size(); ++i)
            found[i] = ControlRules[i].type->property(ControlRules[i].type->indexOfProperty(ControlRules[i].property));
        return found;
    }();
    return properties[static_cast<size_t>(&rule - ControlRules)];
}

// A property that a widget is given at run time ("Tag", the layout-only mark), looked up
// without searching every property its class declares: most widgets have none.
QVariant MarkProperty(const QWidget* w, const char* name)
{
    return w->dynamicPropertyNames().contains(name) ? w->property(name) : QVariant();
}

bool Skipped(const QWidget* w) { return MarkProperty(w, "Tag").toInt() == NotStoredTag; }

bool QtInner(const QWidget* w) { return w->objectName().startsWith(QLatin1String("qt_")); }

const char* const LayoutOnlyProperty = "LayoutOnly";

enum class TLayoutOnly { No, Now, Earlier };

// Splitters are always layout-only: the sides they divide are siblings of each other. Earlier
// versions named them, as they named the layout helpers.
// So are the unnamed content widgets of scroll areas: the controls of a scroll box are its
// own children.
TLayoutOnly LayoutOnly(const QWidget* w)
{
    if (qobject_cast<const QSplitter*>(w))
        return TLayoutOnly::Earlier;
    const QWidget* viewport = w->parentWidget();
    const auto* scroller = viewport ? qobject_cast<const QScrollArea*>(viewport->parentWidget()) : nullptr;
    if (scroller && scroller->widget() == w && w->objectName().isEmpty())
        return TLayoutOnly::Earlier;
    const QVariant mark = MarkProperty(w, LayoutOnlyProperty);
    return mark.isValid() ? TLayoutOnly(mark.toInt()) : TLayoutOnly::No;
}

// Automation date: days since 30.12.1899, the fraction being the time of day.
const QDateTime OleEpoch(QDate(1899, 12, 30), QTime(0, 0));

QByteArray DateTimeToBytes(const QDateTime& value)
{
    const double days = OleEpoch.msecsTo(QDateTime(value.date(), value.time())) / 86400000.0;
    quint64 bits = 0;
    std::memcpy(&bits, &days, sizeof bits);
    QByteArray bytes(8, '\0');
    qToLittleEndian(bits, bytes.data());
    return bytes;
}

bool BytesToDateTime(const QByteArray& bytes, QDateTime& value)
{
    if (bytes.size() != 8)
        return false;
    const quint64 bits = qFromLittleEndian<quint64>(bytes.constData());
    double days = 0;
    std::memcpy(&days, &bits, sizeof days);
    if (!std::isfinite(days) || std::fabs(days) > 3e6)
        return false;
    value = OleEpoch.addMSecs(static_cast<qint64>(std::llround(days * 86400000.0)));
    return true;
}

bool ReadOnlyText(const QWidget* w)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(w))
        return edit->isReadOnly();
    if (const auto* memo = qobject_cast<const QPlainTextEdit*>(w))
        return memo->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(w))
        return text->isReadOnly();
    return w->property("readOnly").toBool();
}

void SaveValue(const QString& name, const QWidget* w, const TControlRule& rule, QSettings& store)
{
    const QVariant value = ValueProperty(rule).read(w);
    switch (rule.kind) {
    case TValueKind::Text:
        if (!ReadOnlyText(w))
            store.setValue(name, value.toString().left(MaxTextLength));
        break;
    case TValueKind::Int:
    case TValueKind::ComboIndex:
    case TValueKind::ItemIndex: store.setValue(name, value.toInt()); break;
    case TValueKind::Bool: store.setValue(name, value.toBool() ? 1 : 0); break;
    case TValueKind::DateTime: store.setValue(name, DateTimeToBytes(value.toDateTime())); break;
    }
}

// A stored value of the wrong type is ignored, as if it were missing.
void LoadValue(const QVariant& stored, QWidget* w, const TControlRule& rule)
{
    bool ok = false;
    switch (rule.kind) {
    case TValueKind::Text:
        if (!ReadOnlyText(w))
            ValueProperty(rule).write(w, stored.toString());
        break;
    case TValueKind::Int:
    case TValueKind::ItemIndex: {
        const int value = stored.toInt(&ok);
        if (ok)
            ValueProperty(rule).write(w, value);
        break;
    }
    case TValueKind::ComboIndex: {
        int value = stored.toInt(&ok);
        if (!ok)
            break;
        auto* combo = static_cast<QComboBox*>(w);
        if (value < 0 || value > combo->count() - 1)
            value = 0;
        combo->setCurrentIndex(value);
        break;
    }
    case TValueKind::Bool: {
        const int value = stored.toInt(&ok);
        if (ok)
            ValueProperty(rule).write(w, value != 0);
        break;
    }
    case TValueKind::DateTime: {
        QDateTime value;
        if (BytesToDateTime(stored.toByteArray(), value))
            ValueProperty(rule).write(w, value);
        break;
    }
    }
}

QList<QWidget*> ChildWidgets(const QWidget* control)
{
    return control->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

// The value name of a control and the one earlier versions gave it, where layout-only
// containers were segments too.
struct TValueNames {
    QString name;
    QString legacy;
};

TValueNames Append(const TValueNames& names, const QString& segment)
{
    return {names.name + QLatin1Char('.') + segment, names.legacy + QLatin1Char('.') + segment};
}

// What Walk does with a control: its value names, the control, the rule for its value.
using TVisit = std::function<void(const TValueNames&, QWidget*, const TControlRule&)>;

void WalkChild(
    const TValueNames& prefix, QWidget* child, const TVisit& visit, const QWidget* within, const TVisit* notStored);

// Visits every stored control under `control`. With `within` (a widget under `control`), only
// the branch that leads to it is walked and only the controls inside it are visited. With
// `notStored`, the controls that a Tag keeps out of the stored values (their own or a
// container's) are given to it, named as if they were stored.
void Walk(const TValueNames& prefix, const QWidget* control, const TVisit& visit, const QWidget* within = nullptr,
    const TVisit* notStored = nullptr)
{
    for (QWidget* child : ChildWidgets(control)) {
        const QWidget* inner = within;
        if (within) {
            if (child == within)
                inner = nullptr;
            else if (!child->isAncestorOf(within))
                continue;
        }
        if (!Skipped(child))
            WalkChild(prefix, child, visit, inner, notStored);
        else if (notStored)
            WalkChild(prefix, child, *notStored, inner, notStored);
    }
}

void WalkChild(
    const TValueNames& prefix, QWidget* child, const TVisit& visit, const QWidget* within, const TVisit* notStored)
{
    if (QtInner(child))
        return Walk(prefix, child, visit, within, notStored);
    if (const TLayoutOnly layoutOnly = LayoutOnly(child); layoutOnly != TLayoutOnly::No) {
        return Walk({prefix.name,
                        layoutOnly == TLayoutOnly::Earlier ? prefix.legacy + QLatin1Char('.') + child->objectName()
                                                           : prefix.legacy},
            child, visit, within, notStored);
    }
    const TValueNames names = Append(prefix, child->objectName());
    const TControlRule* rule = RuleFor(child);
    if (!rule)
        Walk(names, child, visit, within, notStored);
    else if (!within)
        visit(names, child, *rule);
}

// Moves each value stored under an earlier name (first) to its name (second), unless the store
// already holds a value under that name.
void CarryOverEarlierNames(QSettings& store, const QList<QPair<QString, QString>>& names)
{
    for (const auto& [earlier, name] : names) {
        if (store.contains(name))
            continue;
        const QVariant stored = store.value(earlier);
        if (!stored.isValid())
            continue;
        store.setValue(name, stored);
        store.remove(earlier);
    }
}

} // namespace

void SaveControlParams(const QString& prefix, const QWidget* control, QSettings& store)
{
    // A value that an earlier version stored for a control that is not stored now (a password)
    // does not stay behind in the store; a name that a stored control has too is kept.
    QSet<QString> saved;
    QStringList forgotten;
    const TVisit forget = [&forgotten](const TValueNames& names, const QWidget*, const TControlRule&) {
        forgotten << names.name << names.legacy;
    };
    Walk(
        {prefix, prefix}, control,
        [&store, &saved](const TValueNames& names, const QWidget* w, const TControlRule& rule) {
            SaveValue(names.name, w, rule, store);
            saved.insert(names.name);
        },
        nullptr, &forget);
    for (const QString& name : std::as_const(forgotten))
        if (!saved.contains(name))
            store.remove(name);
}

void LoadControlParams(const QString& prefix, QWidget* control, QSettings& store, const QWidget* within)
{
    struct TStored {
        QString name;
        QWidget* control;
        const TControlRule* rule;
    };
    std::vector<TStored> controls;
    QList<QPair<QString, QString>> earlierNames;
    Walk(
        {prefix, prefix}, control,
        [&](const TValueNames& names, QWidget* w, const TControlRule& rule) {
            controls.push_back({names.name, w, &rule});
            if (names.legacy != names.name)
                earlierNames.append({names.legacy, names.name});
        },
        within);
    // The values that earlier versions stored are moved to their names in one pass, before
    // any is read.
    CarryOverEarlierNames(store, earlierNames);
    for (const TStored& c : controls)
        if (const QVariant stored = store.value(c.name); stored.isValid())
            LoadValue(stored, c.control, *c.rule);
}

void MarkLayoutOnly(QWidget* container, bool earlierSegment)
{
    container->setProperty(LayoutOnlyProperty, int(earlierSegment ? TLayoutOnly::Earlier : TLayoutOnly::Now));
}

void ResetComboBoxes(QWidget* control)
{
    for (QComboBox* combo : control->findChildren<QComboBox*>())
        if (typeid(*combo) == typeid(QComboBox))
            combo->setCurrentIndex(0);
}
