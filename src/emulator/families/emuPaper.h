#pragma once
// The printed paper of an emulated device: each station (receipt, journal, slip) holds a list
// of items (text lines, feeds, cuts, rasters, barcodes, document boundaries); the ten fonts,
// the print buffer and the paper switch. Other families print through these functions.
#include "emulator/EmuConfig.h"
#include "emulator/EmuDevice.h"

#include <QImage>
#include <QList>
#include <QStringList>
#include <optional>

class TEmuCall;

enum class TEmuStation : quint8 { Receipt, Journal, Slip };

struct TEmuPaperItem {
    enum class TKind : quint8 { Text, Feed, Cut, Raster, Barcode, DocumentBegin, DocumentEnd };
    TKind kind = TKind::Text;
    TEmuStation station = TEmuStation::Receipt;
    QString text;               // a text line, a barcode's data, a document's name
    int font = 1;
    bool wide = false;
    int count = 0;              // lines fed
    bool partial = false;       // a partial cut
    int bytesPerRow = 0;        // raster: rows of bits, lowest bit leftmost
    int rows = 0;
    int scale = 1;
    QByteArray data;
    int barcodeType = 0;
    bool substitute = false;    // a barcode that could not be drawn
};

struct TEmuPaperState : TEmuFamilyState {
    explicit TEmuPaperState(TEmuDevice& device);
    QList<TEmuPaperItem> items;
    QList<TEmuFontMetrics> fonts;
    QByteArray loadedFont;
    bool paperOut = false;
    QList<QPair<QString, int>> buffer;  // printed text lines with their font
    int printedLines = 0;
    int beeps = 0;
    int documentNumber = 0;
    bool nonfiscalOpen = false;
    bool testRunning = false;
    int documentStart = -1;             // index of the open document's first item
    QList<TEmuPaperItem> lastDocument;
    std::optional<TEmuPaperItem> interrupted;
    QStringList cliche;
    QStringList trailer;
};

namespace EmuPaper {
// The preset fonts again, without a loaded font (ResetFont, ResetSettings).
void ResetFonts(TEmuDevice& device);
// The ten preset fonts.
QList<TEmuFontMetrics> PresetFonts();
// Characters per line of a font; 0 when its metrics give no usable line.
int LineWidth(TEmuDevice& device, int font);
bool FontExists(TEmuDevice& device, int font);
// The stations a call chooses (UseReceiptRibbon, UseJournalRibbon, UseSlipDocument); the
// receipt when it chooses none.
QList<TEmuStation> Stations(const TEmuCall& call);

// Printing for every family. A refusal (paper out) is returned as its code.
int PrintLine(TEmuDevice& device, const QList<TEmuStation>& stations, const QString& text, int font = 1,
    bool wide = false);
int Add(TEmuDevice& device, const TEmuPaperItem& item);
void BeginDocument(TEmuDevice& device, const QString& name);
void EndDocument(TEmuDevice& device);
// Prints the lines as one document named after its first line.
void PrintDocument(TEmuDevice& device, const QList<TEmuStation>& stations, const QStringList& lines);
int CheckPaper(TEmuDevice& device);

// Test face.
bool PaperOut(TEmuDevice& device);
void SetPaperOut(TEmuDevice& device, bool out);
void SetFont(TEmuDevice& device, int font, const TEmuFontMetrics& metrics);
QList<TEmuPaperItem> Items(TEmuDevice& device);
// The text lines of a station, in order.
QStringList Lines(TEmuDevice& device, TEmuStation station = TEmuStation::Receipt);
QString Text(TEmuDevice& device, TEmuStation station = TEmuStation::Receipt);
int Beeps(TEmuDevice& device);
void Clear(TEmuDevice& device);
// The station drawn as an image (576 dots wide), and saved as a PNG.
QImage Render(TEmuDevice& device, TEmuStation station = TEmuStation::Receipt);
bool SavePng(TEmuDevice& device, const QString& path, TEmuStation station = TEmuStation::Receipt);
} // namespace EmuPaper
