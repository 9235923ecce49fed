#pragma once
// Compact construction of forms in code.
//
// Controls are created named, parented to the form, usually as member initialisers:
//     QLineEdit* edtPrice = NewEdit(this, "edtPrice", "1");
//     QComboBox* cbTax = NewCombo(this, "cbTax", {{"НДС 20%", 1}, {"НДС 10%", 2}});
//     QPushButton* btnSale = NewButton(this, "btnSale", "Продажа", [this] { Sale(); });
// and laid out declaratively in the constructor:
//     Column {
//         Group("Позиция",
//             Form {
//                 {"Цена:", edtPrice},
//                 {"Налог:", cbTax},
//             }),
//         Row {btnSale, st},
//         st,
//     }
//         .attachTo(this);
// A Column lists its items, a Form or a Grid its rows, each row a braced list of items. A list
// that ends in a comma keeps one element per line under the formatter: a Column of several
// items and a Form or Grid of several rows are written so, one item or row to a line.
// A text in a layout becomes a label (the buddy of the control that follows it in its row),
// drawn by the widget it stands on (HostedCaption.h): its text is fixed; a text that changes is
// a label of its own (NewLabel) placed as a control.
#include "common/errors/Errors.h"

#include <QDateTime>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>
#include <variant>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
class QTimeEdit;
class QWidget;
class TRadioGroup;

// ---- The "Tag" of a control (a dynamic property; 0 when unset) -------------------------------
int Tag(const QObject* object);
void SetTag(QObject* object, int tag);

// ---- Layouts --------------------------------------------------------------------------------
namespace Layouting {

struct TStretch {
    int factor = 1;
};
struct TSpace {
    int size = 0;
};

inline constexpr TStretch st {}; // a stretch in a Row or Column
inline TSpace Space(int size) { return TSpace {size}; }
inline TStretch Stretch(int factor) { return TStretch {factor}; }

class TLayoutBuilder;

class TLayoutItem {
public:
    using TMakeLayout = std::function<QLayout*()>;
    using TMakeWidget = std::function<QWidget*()>;
    using TValue = std::variant<QWidget*, QString, TStretch, TSpace, TMakeLayout, TMakeWidget>;

    TLayoutItem(QWidget* widget) : FValue(widget) { }
    TLayoutItem(const char* text) : FValue(QString::fromUtf8(text)) { }
    TLayoutItem(const QString& text) : FValue(text) { }
    TLayoutItem(TStretch s) : FValue(s) { }
    TLayoutItem(TSpace s) : FValue(s) { }
    TLayoutItem(const TLayoutBuilder& layout);
    TLayoutItem(TMakeWidget make) : FValue(std::move(make)) { }

    const TValue& value() const { return FValue; }

private:
    TValue FValue;
};

// Base of Row, Column, Form and Grid: builds the Qt layout on demand.
class TLayoutBuilder {
public:
    virtual ~TLayoutBuilder() = default;
    // A new layout holding the items (not yet installed on a widget).
    virtual QLayout* build() const = 0;
    // Installs the layout on the widget; the controls become the widget's children. The labels
    // and boxes the builder makes are created in the widget from the start, so that no widget
    // changes windows on the way (the cost stays linear in the number of widgets).
    void attachTo(QWidget* widget) const;
    // A new plain widget with the layout (layout-only: no segment of stored value names); made
    // while a layout is attached, it starts as a child of that layout's widget.
    QWidget* emerge() const;
    // Chainable settings: margins around the items and spacing between them.
    TLayoutBuilder& margins(int m)
    {
        FMargins = m;
        return *this;
    }
    TLayoutBuilder& spacing(int s)
    {
        FSpacing = s;
        return *this;
    }
    std::shared_ptr<const TLayoutBuilder> clone() const { return doClone(); }

protected:
    TLayoutBuilder() = default;
    void applySpacing(QLayout* layout) const;

private:
    virtual std::shared_ptr<const TLayoutBuilder> doClone() const = 0;
    int FMargins = -1;
    int FSpacing = -1;
};

// A layout of elements: the items of a Row or a Column, the rows of a Form or a Grid.
template <typename Self, typename Element> class TLayoutBuilderOf : public TLayoutBuilder {
public:
    Self& margins(int m)
    {
        TLayoutBuilder::margins(m);
        return static_cast<Self&>(*this);
    }
    Self& spacing(int s)
    {
        TLayoutBuilder::spacing(s);
        return static_cast<Self&>(*this);
    }

protected:
    explicit TLayoutBuilderOf(std::vector<Element> elements) : FElements(std::move(elements)) { }
    std::vector<Element> FElements;

private:
    std::shared_ptr<const TLayoutBuilder> doClone() const override
    {
        return std::make_shared<Self>(static_cast<const Self&>(*this));
    }
};

// Items side by side.
class Row : public TLayoutBuilderOf<Row, TLayoutItem> {
public:
    Row(std::initializer_list<TLayoutItem> items) : TLayoutBuilderOf(items) { }
    explicit Row(std::vector<TLayoutItem> items) : TLayoutBuilderOf(std::move(items)) { }
    QLayout* build() const override;
};

// Items one below the other.
class Column : public TLayoutBuilderOf<Column, TLayoutItem> {
public:
    Column(std::initializer_list<TLayoutItem> items) : TLayoutBuilderOf(items) { }
    explicit Column(std::vector<TLayoutItem> items) : TLayoutBuilderOf(std::move(items)) { }
    QLayout* build() const override;
};

// The items of one row of a Form or a Grid: {"Цена:", edtPrice}.
class TRowItems {
public:
    TRowItems(std::initializer_list<TLayoutItem> items) : FItems(items) { }
    explicit TRowItems(std::vector<TLayoutItem> items) : FItems(std::move(items)) { }
    const std::vector<TLayoutItem>& items() const { return FItems; }

private:
    std::vector<TLayoutItem> FItems;
};

// Label and field rows: {"Caption:", control [, more controls side by side]}. A row that does
// not start with a text (or holds nothing else) spans both columns.
class Form : public TLayoutBuilderOf<Form, TRowItems> {
public:
    Form(std::initializer_list<TRowItems> rows) : TLayoutBuilderOf(rows) { }
    explicit Form(std::vector<TRowItems> rows) : TLayoutBuilderOf(std::move(rows)) { }
    QLayout* build() const override;
};

// Rows of cells, one item per cell.
class Grid : public TLayoutBuilderOf<Grid, TRowItems> {
public:
    Grid(std::initializer_list<TRowItems> rows) : TLayoutBuilderOf(rows) { }
    explicit Grid(std::vector<TRowItems> rows) : TLayoutBuilderOf(std::move(rows)) { }
    QLayout* build() const override;
    // Gives the column a share of the spare width.
    Grid& stretchColumn(int column, int factor = 1)
    {
        FColumnStretch.emplace_back(column, factor);
        return *this;
    }

private:
    std::vector<std::pair<int, int>> FColumnStretch;
};

// A group box (new with the title, or an existing one) holding a layout.
TLayoutItem Group(const QString& title, const TLayoutBuilder& layout);
TLayoutItem Group(QGroupBox* box, const TLayoutBuilder& layout);
// An existing container widget (a named panel) holding a layout.
TLayoutItem Panel(QWidget* panel, const TLayoutBuilder& layout);

} // namespace Layouting

// ---- Named controls -------------------------------------------------------------------------
struct TComboItem {
    QString text;
    int code = 0;
};

template <typename W> W* Named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text = {});
// A single-line edit; maxLength 0 keeps Qt's limit. The line edits, drop-down lists, buttons and
// check boxes made here are painted from pictures of themselves where they apply
// (WidgetPicture.h).
QLineEdit* NewEdit(QWidget* parent, const char* name, const QString& text = {}, int maxLength = 0);
// A read-only single-line edit for results (grey, as read-only fields are shown).
QLineEdit* NewOutputEdit(QWidget* parent, const char* name, const QString& text = {});
QPlainTextEdit* NewMemo(QWidget* parent, const char* name, bool readOnly = false);
// Appends the items (with the codes ComboCode reads) and selects the index.
void FillCombo(QComboBox* combo, const QStringList& items, int index = 0);
void FillCombo(QComboBox* combo, const std::vector<TComboItem>& items, int index = 0);
// A drop-down list of fixed items; the index is selected.
QComboBox* NewCombo(QWidget* parent, const char* name, const QStringList& items, int index = 0);
// A drop-down list whose items carry the code each stands for (ComboCode reads it).
QComboBox* NewCombo(QWidget* parent, const char* name, std::initializer_list<TComboItem> items, int index = 0);
QComboBox* NewCombo(QWidget* parent, const char* name, const std::vector<TComboItem>& items, int index = 0);
// A combo whose text can also be typed.
QComboBox* NewEditCombo(QWidget* parent, const char* name, const QStringList& items, const QString& text = {});
QSpinBox* NewSpin(QWidget* parent, const char* name, int min, int max, int value = 0);
QCheckBox* NewCheckBox(QWidget* parent, const char* name, const QString& caption, bool checked = false);
QRadioButton* NewRadio(QWidget* parent, const char* name, const QString& caption, bool checked = false);
TRadioGroup* NewRadioGroup(
    QWidget* parent, const char* name, const QString& title, const QStringList& items, int index = 0, int columns = 1);
QDateTimeEdit* NewDateTimeEdit(QWidget* parent, const char* name, const QDateTime& value = {});
QDateEdit* NewDateEdit(QWidget* parent, const char* name, const QDate& value = {});
QTimeEdit* NewTimeEdit(QWidget* parent, const char* name, const QTime& value = {});
QListWidget* NewListBox(QWidget* parent, const char* name, const QStringList& items = {});
QPushButton* NewButton(QWidget* parent, const char* name, const QString& caption);

// A push button whose click runs the handler through Bind (no exception escapes into Qt).
template <typename Fn> QPushButton* NewButton(QWidget* parent, const char* name, const QString& caption, Fn handler)
{
    QPushButton* button = NewButton(parent, name, caption);
    Bind(button, &QPushButton::clicked, parent, [handler = std::move(handler)]() mutable { handler(); });
    return button;
}

// The code of the selected item of a combo made with codes (its index when the item has none;
// -1 when nothing is selected).
int ComboCode(const QComboBox* combo);
// Selects the first item with the code; false (selection unchanged) when no item has it.
bool SetComboCode(QComboBox* combo, int code);
// Limits a memo to maxLength characters (a line break counts as one) as an edit's maximum
// length does: typing or pasting beyond it keeps only what fits, a longer text set in code is
// cut at the end.
void SetMemoMaxLength(QPlainTextEdit* memo, int maxLength);
// The limit SetMemoMaxLength gave the memo (0: none).
int MemoMaxLength(const QPlainTextEdit* memo);
// Makes a text control read-only and grey.
void SetReadOnlyLook(QWidget* edit);
// Sets the colour of a label's (or other widget's) text.
void SetTextColor(QWidget* widget, Qt::GlobalColor color);
