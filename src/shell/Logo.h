#pragma once
// The program's logo (the band of the main window and the about box).
#include <QPixmap>

// The logo at any height, drawn in code.
QPixmap LumidorLogo(int height);

// The logo at the main window's band height (29 pixels): LumidorLogo(29) as it was drawn once
// and kept (LogoPicture.h). Drawing it at the start would load the bold face of the font, with
// its fallbacks, for this text alone: about 3 ms of the main window's first appearance.
QPixmap LumidorBandLogo();
