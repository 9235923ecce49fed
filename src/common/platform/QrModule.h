#pragma once
// The QR encoder module (liblumidor_qr.so): the one page that shows a QR code loads it, with
// the barcode library behind it, when it first encodes a text (see ProgramModules.h).
#include <QImage>
#include <QString>

// Module and entry point names.
inline constexpr const char* QrModuleName = "lumidor_qr";
inline constexpr const char* QrBitmapFunction = "LumidorQrBitmap";

// The entry point: the text as a QR code (automatic encoding mode, a quiet zone of 2 modules on
// every side), one pixel per module, black where a module is dark, white elsewhere; a null image
// when the text cannot be encoded.
using TQrBitmapFunction = void (*)(const QString& text, QImage& bitmap);
