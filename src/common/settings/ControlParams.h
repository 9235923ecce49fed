#pragma once
// Persistence of every value control under a widget, one stored value per control, named by
// the path of object names from the widget down to the control (the program's own store is
// in ParamStore.h).
#include <QString>

class QSettings;
class QWidget;

// Value names are "<prefix>.<name>.<name>...": an unnamed widget gives an empty segment; Qt's
// own inner widgets (object names beginning with "qt_"), splitters, the unnamed content of
// scroll areas and containers marked layout-only (MarkLayoutOnly: scroll areas, layout
// helpers) give none. A widget whose dynamic
// property "Tag" is 1000 is skipped together with everything inside it. Per control class:
//   QLineEdit, QPlainTextEdit, QTextEdit  text, cut to 4096 characters; read-only ones skipped
//   QSpinBox                              value
//   QComboBox                             current index; on load an index out of range becomes 0
//   QCheckBox, QRadioButton               checked, stored as 0 or 1
//   TRadioGroup                           ItemIndex, loaded without a range test
//   QDateTimeEdit (and date, time edits)  date-time as 8 bytes (an automation date)
// Controls of these classes are leaves: their inner widgets are not walked.
// The "Tag" that keeps a control (and everything inside it) out of the stored values.
constexpr int NotStoredTag = 1000;
void SaveControlParams(const QString& prefix, const QWidget* control, QSettings& store);
// Sets every control whose value is stored; a control without a stored value stays as it is.
// Values found only under the names that earlier versions gave (layout-only containers as
// segments) are first moved to the right names in one pass (stored again, removed under the
// old ones); then the controls are set.
// With `within` (a widget under `control`) only the controls inside it are set, named as
// from `control`.
void LoadControlParams(const QString& prefix, QWidget* control, QSettings& store, const QWidget* within = nullptr);

// Marks a container that exists only to lay out or scroll its content: it adds no segment
// to the stored names of the controls inside it. `earlierSegment`: earlier versions named it
// as a segment, so values stored under those names are still found.
void MarkLayoutOnly(QWidget* container, bool earlierSegment = false);

// Sets every combo box under the widget whose class is exactly QComboBox to its first item.
void ResetComboBoxes(QWidget* control);
