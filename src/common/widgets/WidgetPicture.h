#pragma once
// Line edits, drop-down lists, push buttons and check boxes painted from pictures of themselves.
//
// A page shows them by the dozen, and each lays its text out again, measures it and draws its
// frame and glyphs at every paint. Painted with this, such a widget that has no focus, nothing
// selected, no input mask, no open list, is not pressed and has no menu, that is not large, and
// that stands over rows of one colour each on the window's image (a page's background) with the
// whole of it to paint, is copied from a picture of itself as it painted itself over those rows,
// kept in Qt's picture cache under everything its look depends on (size, style, palette, font,
// state, text, alignment, margins, where a line edit's text is scrolled to, a button's checked
// and default state, the rows under it). Anything else, and a paint that moves a line edit's
// text, is painted by the widget itself, as before. Its input, focus and values are untouched.
class QWidget;

// From now on the widget (a QLineEdit, a QComboBox, a QPushButton or a QCheckBox) is painted
// from its pictures where they apply.
void KeepPictures(QWidget* widget);
// How many pictures of widgets were kept, for tests.
int WidgetPicturesKept();
