#pragma once
// The program's logo, drawn in code (the band of the main window and the about box).
#include <QPixmap>

QPixmap LumidorLogo(int height);
