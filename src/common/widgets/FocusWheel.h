#pragma once
// Value fields inside a scrolling page: a wheel turn over a combo box, spin box or date
// field that has no focus scrolls the page instead of changing the value.
class QWidget;

// Applies the rule to every combo box and spin box (date and time fields included) below
// the root; they also no longer take the focus from the wheel.
void WheelOnlyWhenFocused(QWidget* root);
