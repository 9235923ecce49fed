#pragma once
// Captions painted by the widget they stand on.
//
// A form shows a caption before each of its fields, and a page of thirty fields paid thirty
// paint events (a painter begun and ended, its clip worked out, the event sent) at every show
// for texts that never change. A caption handed over here stays a QLabel, with its text, place,
// font, buddy and accessibility, but does not paint itself (its updates are off): the widget it
// stands on draws it, right after painting itself, as the label would have (the same style call
// with the same place, flags, font, palette and state), which gives the same pixels. A change of
// the caption's state, font, palette, style, place, size or visibility repaints its place there.
//
// Only a caption the label draws as one plain text is handed over: no frame, margin or indent,
// no mnemonic, no rich text, no wrapping, no selectable text, no picture, no style sheet. Its
// text and alignment are taken as fixed (setting them repaints nothing): a text that changes
// belongs in a label of its own (NewLabel). One that no longer qualifies when its host paints
// paints itself again.
class QLabel;

// Hands the caption over to the widget it stands on; false (nothing changed) when it does not
// qualify.
bool HostCaption(QLabel* caption);
// True when the caption is drawn by the widget it stands on.
bool IsHostedCaption(const QLabel* caption);
