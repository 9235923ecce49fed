/*
 * Builds layouts declaratively and creates named form controls. A TLayoutBuilder (Row, Column,
 * Form or Grid) holds items that are widgets, caption texts, stretches, spaces or deferred
 * callables; build turns them into a Qt layout. attachTo sets that layout on a widget while gHost
 * points at the widget, so each label and panel the builder makes is created as its child. Nested
 * builders are cloned into callables and built only when the enclosing builder builds. The New
 * functions create a control with an object name and preset values, and ComboCode and SetComboCode
 * map combo items to codes.
 */
#include "FormBuilder.h"

#include "HostedCaption.h"
#include "RadioGroup.h"
#include "WidgetPicture.h"
#include "common/settings/ControlParams.h"
#include "common/text/ValueTexts.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextCursor>
#include <QTextDocument>

// Tag is an int dynamic property; an object without it reads 0.
int Tag(const QObject* object) { return object->property("Tag").toInt(); }

void SetTag(QObject* object, int tag) { object->setProperty("Tag", tag); }

namespace Layouting {

namespace {

// Merges lambdas into one visitor so std::visit can dispatch on each alternative of an item's
// value.
template <typename... F> struct Overloaded : F... {
    using F::operator()...;
};
template <typename... F> Overloaded(F...) -> Overloaded<F...>;

// One row (of a box layout or of a form) turned into layout calls.
using TRow = std::vector<const TLayoutItem*>;

// The widget whose layout is being built. The labels, boxes and panels that the builder makes
// are created as its children, in the window the controls already live in: a widget that the
// layout moves between two windows makes Qt walk the whole focus chain of the window it leaves,
// which would make building a form cost the square of its number of widgets.
QWidget* gHost = nullptr;

// Restores the previous host when the scope ends. Nested attachTo calls, such as a panel inside a
// form, each build with their own host and hand the outer one back afterwards.
class THostScope {
public:
    explicit THostScope(QWidget* host) : FPrevious(gHost) { gHost = host; }
    ~THostScope() { gHost = FPrevious; }
    THostScope(const THostScope&) = delete;
    THostScope& operator=(const THostScope&) = delete;

private:
    QWidget* FPrevious;
};

// A caption: drawn by the widget it stands on (HostedCaption.h), its text fixed.
QLabel* MakeLabel(const QString& text)
{
    // gHost is null outside attachTo, so a label made there has no parent at first.
    auto* label = new QLabel(text, gHost);
    HostCaption(label);
    return label;
}

// The widget that a label placed before this item describes, if any.
QWidget* BuddyOf(const TLayoutItem* item)
{
    // Only a plain widget item can be a buddy; texts, spacers and deferred layouts or widgets give
    // null.
    if (auto w = std::get_if<QWidget*>(&item->value()))
        return *w;
    return nullptr;
}

// Adds the items of a row to a box layout; a text becomes a label whose buddy is the next control.
void AddToBox(QBoxLayout* box, const TRow& row)
{
    for (size_t i = 0; i < row.size(); ++i) {
        std::visit(Overloaded {
                       [&](QWidget* w) { box->addWidget(w); },
                       [&](const QString& text) {
                           QLabel* label = MakeLabel(text);
                           // A text that is last in the row, or followed by a non-widget item,
                           // gets no buddy.
                           if (i + 1 < row.size())
                               if (QWidget* buddy = BuddyOf(row[i + 1]))
                                   label->setBuddy(buddy);
                           box->addWidget(label);
                       },
                       [&](TStretch s) { box->addStretch(s.factor); },
                       [&](TSpace s) { box->addSpacing(s.size); },
                       [&](const TLayoutItem::TMakeLayout& make) { box->addLayout(make()); },
                       [&](const TLayoutItem::TMakeWidget& make) { box->addWidget(make()); },
                   },
            row[i]->value());
    }
}

// Places one item in a grid cell (a stretch or space becomes a spacer).
void AddToCell(QGridLayout* grid, const TLayoutItem* item, int row, int column, int columnSpan = 1)
{
    std::visit(Overloaded {
                   [&](QWidget* w) { grid->addWidget(w, row, column, 1, columnSpan); },
                   [&](const QString& text) { grid->addWidget(MakeLabel(text), row, column, 1, columnSpan); },
                   [&](TStretch) { grid->setColumnStretch(column, 1); },
                   [&](TSpace s) { grid->setColumnMinimumWidth(column, s.size); },
                   [&](const TLayoutItem::TMakeLayout& make) { grid->addLayout(make(), row, column, 1, columnSpan); },
                   [&](const TLayoutItem::TMakeWidget& make) { grid->addWidget(make(), row, column, 1, columnSpan); },
               },
        item->value());
}

TRow AllItems(const std::vector<TLayoutItem>& items)
{
    TRow all;
    for (const TLayoutItem& item : items)
        all.push_back(&item);
    return all;
}

} // namespace

// The nested builder is captured as a clone and built only when the enclosing layout runs this
// callable.
TLayoutItem::TLayoutItem(const TLayoutBuilder& layout)
    : FValue(TMakeLayout([nested = layout.clone()] { return nested->build(); }))
{ }

void TLayoutBuilder::applySpacing(QLayout* layout) const
{
    // A negative margin or spacing keeps Qt's default.
    if (FMargins >= 0)
        layout->setContentsMargins(FMargins, FMargins, FMargins, FMargins);
    if (FSpacing >= 0)
        layout->setSpacing(FSpacing);
}

void TLayoutBuilder::attachTo(QWidget* widget) const
{
    // The widget is the host for the whole build, so labels and panels made during build are its
    // children from the start.
    const THostScope host(widget);
    widget->setLayout(build());
}

QWidget* TLayoutBuilder::emerge() const
{
    // Created in the current host and then filled by attachTo with itself as the host.
    auto* widget = new QWidget(gHost);
    MarkLayoutOnly(widget, true);
    attachTo(widget);
    return widget;
}

QLayout* Row::build() const
{
    auto* box = new QHBoxLayout;
    applySpacing(box);
    AddToBox(box, AllItems(FElements));
    return box;
}

QLayout* Column::build() const
{
    auto* box = new QVBoxLayout;
    applySpacing(box);
    AddToBox(box, AllItems(FElements));
    return box;
}

QLayout* Form::build() const
{
    auto* grid = new QGridLayout;
    applySpacing(grid);
    // Column 0 holds captions, and column 1 takes all the extra width.
    grid->setColumnStretch(1, 1);
    int r = 0;
    for (const TRowItems& items : FElements) {
        const TRow row = AllItems(items.items());
        // A row counts as a caption row only when it starts with a text and has something after
        // it; a lone text spans both columns like any other single item.
        const auto* caption = row.empty() ? nullptr : std::get_if<QString>(&row.front()->value());
        if (caption && row.size() > 1) {
            QLabel* label = MakeLabel(*caption);
            grid->addWidget(label, r, 0);
            // Example: {"Name:", edit} puts the label at (r, 0) and the edit at (r, 1). {"Sum:",
            // edit, "rub"} puts the edit and its text in a row box in column 1.
            if (row.size() == 2) {
                AddToCell(grid, row[1], r, 1);
            } else {
                auto* box = new QHBoxLayout;
                AddToBox(box, TRow(row.begin() + 1, row.end()));
                grid->addLayout(box, r, 1);
            }
            // The buddy is taken from row[1] in both cases, whether that item sits alone in its
            // cell or first in the box.
            if (QWidget* buddy = BuddyOf(row[1]))
                label->setBuddy(buddy);
        } else if (row.size() == 1) {
            AddToCell(grid, row.front(), r, 0, 2);
        } else if (row.size() > 1) {
            auto* box = new QHBoxLayout;
            AddToBox(box, row);
            grid->addLayout(box, r, 0, 1, 2);
        }
        ++r; // an empty row holds nothing
    }
    return grid;
}

QLayout* Grid::build() const
{
    auto* grid = new QGridLayout;
    applySpacing(grid);
    int r = 0;
    for (const TRowItems& items : FElements) {
        const TRow row = AllItems(items.items());
        // Item c goes to column c; a stretch or space item acts on its column rather than taking
        // the cell.
        for (size_t c = 0; c < row.size(); ++c)
            AddToCell(grid, row[c], r, static_cast<int>(c));
        ++r;
    }
    // Explicit column stretches are applied last, so they override the factor 1 that a stretch
    // item set on the same column.
    for (const auto& [column, factor] : FColumnStretch)
        grid->setColumnStretch(column, factor);
    return grid;
}

TLayoutItem Panel(QWidget* panel, const TLayoutBuilder& layout)
{
    // The panel exists already; its layout is built only when the enclosing layout calls this,
    // with the panel as the host.
    return TLayoutItem(TLayoutItem::TMakeWidget([panel, nested = layout.clone()] {
        nested->attachTo(panel);
        return panel;
    }));
}

TLayoutItem Group(QGroupBox* box, const TLayoutBuilder& layout) { return Panel(box, layout); }

TLayoutItem Group(const QString& title, const TLayoutBuilder& layout)
{
    return TLayoutItem(TLayoutItem::TMakeWidget([title, nested = layout.clone()] {
        // The group box is created when the enclosing build runs, as a child of the host current
        // at that moment.
        auto* box = new QGroupBox(title, gHost);
        nested->attachTo(box);
        return box;
    }));
}

} // namespace Layouting

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text)
{
    return Named(new QLabel(text, parent), name);
}

QLineEdit* NewEdit(QWidget* parent, const char* name, const QString& text, int maxLength)
{
    auto* edit = Named(new QLineEdit(text, parent), name);
    // A maxLength of zero or less keeps QLineEdit's default limit.
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    KeepPictures(edit); // a page shows dozens of them
    return edit;
}

void SetReadOnlyLook(QWidget* edit)
{
    // This sets the readOnly Qt property of widgets that have one, such as QLineEdit. Painting the
    // base in the window colour gives the inert look.
    edit->setProperty("readOnly", true);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    edit->setPalette(palette);
}

QLineEdit* NewOutputEdit(QWidget* parent, const char* name, const QString& text)
{
    QLineEdit* edit = NewEdit(parent, name, text);
    SetReadOnlyLook(edit);
    return edit;
}

QPlainTextEdit* NewMemo(QWidget* parent, const char* name, bool readOnly)
{
    auto* memo = Named(new QPlainTextEdit(parent), name);
    if (readOnly)
        memo->setReadOnly(true);
    return memo;
}

void SetMemoMaxLength(QPlainTextEdit* memo, int maxLength)
{
    // The limit is kept as a property so that the handler reads it through MemoMaxLength; zero or
    // less means no limit.
    memo->setProperty("maxLength", maxLength);
    QTextDocument* document = memo->document();
    // Where the last change ended: the excess is taken from what was just inserted.
    auto changeEnd = std::make_shared<int>(0);
    QObject::connect(document, &QTextDocument::contentsChange, memo,
        [changeEnd](int position, int, int added) { *changeEnd = position + added; });
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, document, changeEnd] {
        const int limit = MemoMaxLength(memo);
        const int length = document->characterCount() - 1; // without the closing separator
        if (limit <= 0 || length <= limit)
            return;
        // Example: limit 10, a text of 8 characters and 5 pasted at position 3. That gives length
        // 13, changeEnd 8 and an excess of 3, so characters 5 to 8 (the last three pasted) are
        // removed. The bound keeps the cut inside the document.
        const int end = qBound(length - limit, *changeEnd, length);
        QTextCursor cursor(document);
        // Joins the cut to the user's edit block, so one undo reverts both the insertion and the
        // cut.
        cursor.joinPreviousEditBlock();
        cursor.setPosition(end - (length - limit));
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.endEditBlock();
    });
    // A text already set is cut from its end, since no change has been recorded yet.
    if (memo->toPlainText().size() > maxLength)
        memo->setPlainText(memo->toPlainText().left(maxLength));
}

int MemoMaxLength(const QPlainTextEdit* memo) { return memo->property("maxLength").toInt(); }

void FillCombo(QComboBox* combo, const QStringList& items, int index)
{
    combo->addItems(items);
    // An empty list leaves no current item instead of an index that points past the list.
    combo->setCurrentIndex(items.isEmpty() ? -1 : index);
}

void FillCombo(QComboBox* combo, const std::vector<TComboItem>& items, int index)
{
    for (const TComboItem& item : items)
        combo->addItem(item.text, item.code);
    combo->setCurrentIndex(items.empty() ? -1 : index);
}

QComboBox* NewCombo(QWidget* parent, const char* name, const QStringList& items, int index)
{
    auto* combo = Named(new QComboBox(parent), name);
    FillCombo(combo, items, index);
    KeepPictures(combo);
    return combo;
}

QComboBox* NewCombo(QWidget* parent, const char* name, const std::vector<TComboItem>& items, int index)
{
    auto* combo = Named(new QComboBox(parent), name);
    FillCombo(combo, items, index);
    KeepPictures(combo);
    return combo;
}

QComboBox* NewCombo(QWidget* parent, const char* name, std::initializer_list<TComboItem> items, int index)
{
    return NewCombo(parent, name, std::vector<TComboItem>(items), index);
}

QComboBox* NewEditCombo(QWidget* parent, const char* name, const QStringList& items, const QString& text)
{
    auto* combo = Named(new QComboBox(parent), name);
    combo->setEditable(true);
    combo->addItems(items);
    // An editable combo shows any text, whether it is in the list or not.
    combo->setCurrentText(text);
    return combo;
}

QSpinBox* NewSpin(QWidget* parent, const char* name, int min, int max, int value)
{
    auto* spin = Named(new QSpinBox(parent), name);
    spin->setRange(min, max);
    spin->setValue(value);
    return spin;
}

QCheckBox* NewCheckBox(QWidget* parent, const char* name, const QString& caption, bool checked)
{
    auto* box = Named(new QCheckBox(caption, parent), name);
    box->setChecked(checked);
    KeepPictures(box);
    return box;
}

QRadioButton* NewRadio(QWidget* parent, const char* name, const QString& caption, bool checked)
{
    auto* radio = Named(new QRadioButton(caption, parent), name);
    radio->setChecked(checked);
    return radio;
}

TRadioGroup* NewRadioGroup(
    QWidget* parent, const char* name, const QString& title, const QStringList& items, int index, int columns)
{
    auto* group = Named(new TRadioGroup(title, items, parent), name);
    group->setColumns(columns);
    group->setItemIndex(index);
    return group;
}

QDateTimeEdit* NewDateTimeEdit(QWidget* parent, const char* name, const QDateTime& value)
{
    // An invalid value falls back to the current date and time.
    auto* edit = Named(new QDateTimeEdit(value.isValid() ? value : QDateTime::currentDateTime(), parent), name);
    edit->setLocale(DateLocale());
    // The Russian short date format followed by a fixed 24-hour time with seconds.
    edit->setDisplayFormat(DateLocale().dateFormat(QLocale::ShortFormat) + QStringLiteral(" HH:mm:ss"));
    edit->setCalendarPopup(true);
    return edit;
}

QDateEdit* NewDateEdit(QWidget* parent, const char* name, const QDate& value)
{
    auto* edit = Named(new QDateEdit(value.isValid() ? value : QDate::currentDate(), parent), name);
    edit->setLocale(DateLocale());
    edit->setDisplayFormat(DateLocale().dateFormat(QLocale::ShortFormat));
    edit->setCalendarPopup(true);
    return edit;
}

QTimeEdit* NewTimeEdit(QWidget* parent, const char* name, const QTime& value)
{
    return Named(new QTimeEdit(value.isValid() ? value : QTime::currentTime(), parent), name);
}

QListWidget* NewListBox(QWidget* parent, const char* name, const QStringList& items)
{
    auto* list = Named(new QListWidget(parent), name);
    list->addItems(items);
    return list;
}

QPushButton* NewButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = Named(new QPushButton(caption, parent), name);
    KeepPictures(button);
    return button;
}

int ComboCode(const QComboBox* combo)
{
    const int index = combo->currentIndex();
    // No current item gives -1.
    if (index < 0)
        return -1;
    const QVariant code = combo->itemData(index);
    // Items added without a code give their index, so plain string combos also work with
    // ComboCode. SetComboCode searches item data, so it does not find such indexes.
    return code.isValid() ? code.toInt() : index;
}

bool SetComboCode(QComboBox* combo, int code)
{
    // The first item whose data equals the code wins; with no match the current item stays as it
    // is.
    const int index = combo->findData(code);
    if (index < 0)
        return false;
    combo->setCurrentIndex(index);
    return true;
}

void SetTextColor(QWidget* widget, Qt::GlobalColor color)
{
    QPalette palette = widget->palette();
    // Only WindowText changes, the role labels and check boxes draw their text with; other roles
    // are kept.
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}
