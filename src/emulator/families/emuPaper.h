#pragma once
// The printed paper of an emulated device: each station (receipt, journal, slip) holds a list
// of items (text lines, feeds, cuts, rasters, barcodes, document boundaries); the ten fonts,
// the print buffer and the paper switch. Other families print through these functions.
//
// The paper is a roll, not a record: it keeps the last EmuPaper::TailItems items of all
// stations together (and no more than EmuPaper::TailRasterBytes of raster dots), the oldest
// dropped first. The print buffer keeps as many of the last text lines.
#include "emulator/EmuConfig.h"
#include "emulator/EmuDevice.h"

#include <QImage>
#include <QList>
#include <QStringList>

#include <deque>
#include <optional>

class TEmuCall;
class QPainter;

namespace EmuPaper {
// A roll's worth of paper: the items the paper keeps (a text line is one item).
constexpr qsizetype TailItems = 20000;
// The raster data the kept items may hold between them (a roll of printed pictures); the
// newest item is kept whatever its size.
constexpr qsizetype TailRasterBytes = qsizetype(64) << 20;
} // namespace EmuPaper

enum class TEmuStation : quint8 { Receipt, Journal, Slip };

struct TEmuPaperItem {
    enum class TKind : quint8 { Text, Feed, Cut, Raster, Barcode, DocumentBegin, DocumentEnd };
    TKind kind = TKind::Text;
    TEmuStation station = TEmuStation::Receipt;
    QString text; // a text line, a barcode's data, a document's name
    int font = 1;
    bool wide = false;
    int count = 0; // lines fed
    bool partial = false; // a partial cut
    int bytesPerRow = 0; // raster: rows of bits, lowest bit leftmost
    int rows = 0;
    int scale = 1;
    QByteArray data;
    int barcodeType = 0;
    bool substitute = false; // a barcode that could not be drawn (papers kept before such codes were refused)
};

struct TEmuPaperState : TEmuFamilyState {
    explicit TEmuPaperState(TEmuDevice& device);
    std::deque<TEmuPaperItem> items; // the tail of the paper, oldest first
    qsizetype rasterBytes = 0; // raster data the items hold
    qint64 added = 0; // items ever put on the paper: a position that only grows
    QList<TEmuFontMetrics> fonts;
    QByteArray loadedFont;
    bool paperOut = false;
    std::deque<QPair<QString, int>> buffer; // the last printed text lines with their font
    int printedLines = 0;
    int beeps = 0;
    int documentNumber = 0;
    bool nonfiscalOpen = false;
    bool testRunning = false;
    qsizetype documentFrom = -1; // index in items of the open document's first item after
                                 // its beginning (0 once its start left the tail); -1: none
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
int PrintLine(
    TEmuDevice& device, const QList<TEmuStation>& stations, const QString& text, int font = 1, bool wide = false);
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
// The items the paper keeps, oldest first.
QList<TEmuPaperItem> Items(TEmuDevice& device);
// The items of one station.
QList<TEmuPaperItem> Items(TEmuDevice& device, TEmuStation station);
// How many items were ever put on the paper (kept or not): a position on the paper that only
// grows, for those that take the paper printed since they last looked.
qint64 Added(TEmuDevice& device);
// The text lines of a station, in order.
QStringList Lines(TEmuDevice& device, TEmuStation station = TEmuStation::Receipt);
QString Text(TEmuDevice& device, TEmuStation station = TEmuStation::Receipt);
int Beeps(TEmuDevice& device);
void Clear(TEmuDevice& device);
// Drawing the paper, 576 dots wide: the height an item takes, and the item drawn with its top
// left corner at `topLeft` (the paper there is already white).
constexpr int PaperDots = 576;
int ItemHeight(const TEmuPaperItem& item);
void DrawItem(QPainter& painter, QPoint topLeft, const TEmuPaperItem& item);
// The items drawn one under another as a 1-bit image, and a station drawn so; saved as a PNG.
QImage Render(const QList<TEmuPaperItem>& items);
QImage Render(TEmuDevice& device, TEmuStation station = TEmuStation::Receipt);
bool SavePng(TEmuDevice& device, const QString& path, TEmuStation station = TEmuStation::Receipt);
} // namespace EmuPaper
