#pragma once
// Barcodes printed by an emulated device: drawn as raster rows by libzint, digits padded or cut
// to length and check digits recomputed as a printer does; data the symbology does not take,
// or a code wider than the paper, refused with the reason; and the 64-byte data blocks of
// two-dimensional codes.
#include "emulator/EmuDevice.h"

#include <QByteArray>
#include <QString>

struct TEmuBarcodesState : TEmuFamilyState {
    explicit TEmuBarcodesState(TEmuDevice&) : blocks(BlockCount * BlockSize, '\0') { }
    static constexpr int BlockCount = 256;
    static constexpr int BlockSize = 64;
    QByteArray blocks;
};

// What a barcode is to draw.
struct TEmuBarcodeSpec {
    int symbology = 0; // libzint's symbology
    QByteArray data; // as sent (code page 1251 for texts)
    int moduleDots = 2; // dots per narrow bar or module
    int heightDots = 100; // height of a linear code
    int option1 = -1; // libzint's symbol options (see its manual); -1 and 0 leave defaults
    int option2 = 0;
    int option3 = 0;
};

// A drawn barcode: rows of bits (lowest bit leftmost) and the data it carries.
struct TEmuBarcodeRaster {
    QByteArray rows;
    int bytesPerRow = 0;
    int height = 0;
    int width = 0; // dots
    QString text; // the data actually encoded (after padding, with check digits)
    QString refusal; // why the code was not drawn (empty: drawn)
};

namespace EmuBarcodes {
// Why the data cannot be a code of the symbology, as the rule they break, which the user can
// follow; empty when they can: digits only for the numeric codes (EAN, UPC, ITF, Interleaved 2
// of 5, Code 32), the character sets of Code 39, Code 93, Code 128 and Codabar, a GTIN or GS1
// element strings for the GS1 DataBar kinds (GS1Acceptable; the limited one carries the GTINs
// beginning with 0 or 1).
QString Refusal(int symbology, const QByteArray& data);
// Data as the symbology takes it: digits padded or cut to length, check digits added, ITF
// made even, GS1 element strings in libzint's form (GS1ElementStrings); other data unchanged.
// EAN data of up to 8 digits is an EAN-8, longer data an EAN-13.
QByteArray Lenient(int symbology, const QByteArray& data);
// GS1 element strings in libzint's form, each identifier in brackets: "[01]...", taken as they
// are; "(01)...", identifiers in parentheses; or raw strings (identifier and data after one
// another, FNC1 (GS, 0x1D) after each element of a variable length that is not the last).
// Empty when the data are none of these.
QByteArray GS1ElementStrings(const QByteArray& data);
// The symbologies that carry GS1 data only: the GS1 DataBar family (a GTIN, or GS1 element
// strings for the expanded forms).
bool GS1Symbology(int symbology);
// True when the data are what the GS1 symbology carries and libzint draws them: element
// strings (GS1ElementStrings) for the expanded forms, a GTIN of up to 14 digits (a 14th is its
// check digit, "(01)" in front allowed) for the others.
bool GS1Acceptable(int symbology, const QByteArray& data);
// The digits of an EAN code of `length` digits (8 or 13) without its check digit, which the
// drawing computes: the first length - 1 digits, zeros in front when there are fewer. A check
// digit sent with full-length data is dropped, so a wrong one prints corrected.
QByteArray EanDigits(const QByteArray& data, int length);
// Draws the code no wider than maxDots, narrowing the modules when it does not fit, with its
// quiet zone around it; nothing, with the refusal, when the data are refused (Refusal), cannot
// be encoded or do not fit.
TEmuBarcodeRaster Draw(const TEmuBarcodeSpec& spec, int maxDots);
// The raster placed on a line of `lineBytes` bytes: 0 centred, 1 left, 2 right.
QByteArray Align(const TEmuBarcodeRaster& raster, int lineBytes, int alignment);
// The libzint symbology of a printer barcode code (the 18 codes of the printer pages); 0 when
// the code is unknown.
int PrinterSymbology(int code);
} // namespace EmuBarcodes
