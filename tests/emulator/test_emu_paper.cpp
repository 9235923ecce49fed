// The paper is a roll: it keeps the last roll's worth of items however much was printed, and
// what refers to places on it (the open document, the last document, the print buffer, the
// presenter, the journal) keeps working once the oldest paper has gone.
#include "driver/Fendrix.h"
#include "emulator/EmuDevice.h"
#include "emulator/EmuErrors.h"
#include "emulator/EmuRecordBytes.h"
#include "emulator/EmuRecordFields.h"
#include "emulator/EmuTesting.h"
#include "emulator/families/emuPaper.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <typeindex>

namespace {

constexpr int Roll = int(EmuPaper::TailItems);

QString Line(int i) { return QStringLiteral("строка %1").arg(i); }

void PrintLines(TEmuDevice& device, int from, int to, TEmuStation station = TEmuStation::Receipt)
{
    for (int i = from; i < to; ++i)
        ASSERT_EQ(EmuPaper::PrintLine(device, {station}, Line(i)), 0);
}

} // namespace

TEST(EmuPaperRoll, KeepsTheLastRollAndNumbersThePrintBufferFromItsOldestLine)
{
    auto setup = ResetEmuWorld();
    TEmuDevice& device = setup.world.device();
    constexpr int Over = 300;
    PrintLines(device, 0, Roll + Over);

    const QStringList lines = EmuPaper::Lines(device);
    ASSERT_EQ(lines.size(), Roll);
    EXPECT_EQ(lines.first(), Line(Over));
    EXPECT_EQ(lines.last(), Line(Roll + Over - 1));
    EXPECT_EQ(EmuPaper::Added(device), Roll + Over) << "a position on the paper counts what went";

    TFendrix driver;
    ASSERT_EQ(driver.ReadPrintBufferLineNumber(), 0);
    EXPECT_EQ(driver.PrintBufferLineNumber(), Roll);
    EXPECT_EQ(driver.LineNumber(), Roll + Over) << "the lines printed, kept or not";
    struct Case {
        int number;
        int result;
        QString text;
    };
    for (const Case& c :
        {Case {0, 0, Line(Over)}, Case {Roll - 1, 0, Line(Roll + Over - 1)}, Case {Roll, EmuCode::OutOfRange, {}}}) {
        driver.setLineNumber(c.number);
        driver.setPrintBufferFormat(1);
        driver.setStringForPrinting({});
        EXPECT_EQ(driver.ReadPrintBufferLine(), c.result) << c.number;
        EXPECT_EQ(driver.StringForPrinting(), c.text) << c.number;
    }

    // Rasters count against the roll by their dots too; the newest is kept whatever its size.
    TEmuPaperItem raster;
    raster.kind = TEmuPaperItem::TKind::Raster;
    raster.bytesPerRow = 72;
    constexpr qsizetype Big = 4 << 20;
    raster.rows = int(Big / 72);
    for (int i = 0; i < 20; ++i) {
        raster.data = QByteArray(Big, char(i));
        ASSERT_EQ(EmuPaper::Add(device, raster), 0);
    }
    const auto items = EmuPaper::Items(device);
    qsizetype bytes = 0;
    for (const auto& item : items)
        bytes += item.data.size();
    EXPECT_LE(bytes, EmuPaper::TailRasterBytes);
    EXPECT_EQ(items.size(), EmuPaper::TailRasterBytes / Big) << "only rasters left: the text went first";
    EXPECT_EQ(items.last().data.front(), char(19));
    raster.data = QByteArray(EmuPaper::TailRasterBytes + 1, 'x');
    ASSERT_EQ(EmuPaper::Add(device, raster), 0);
    ASSERT_EQ(EmuPaper::Items(device).size(), 1);
    EXPECT_EQ(EmuPaper::Items(device).last().data.size(), EmuPaper::TailRasterBytes + 1);
}

TEST(EmuPaperRoll, DocumentsAreRepeatedWholeWhileTheOldestPaperGoes)
{
    auto setup = ResetEmuWorld();
    TEmuDevice& device = setup.world.device();
    TFendrix driver;
    PrintLines(device, 0, Roll);

    // A document printed on a full roll: every item it adds pushes an old one out.
    EmuPaper::PrintDocument(device, {TEmuStation::Receipt}, {"А", "Б", "В"});
    ASSERT_EQ(driver.RepeatDocument(), 0);
    EXPECT_EQ(EmuPaper::Lines(device).last(7), (QStringList {"А", "Б", "В", "КОПИЯ", "А", "Б", "В"}));

    // The journal cleared while a document is open, its lines before the document and in it.
    PrintLines(device, 0, 3, TEmuStation::Journal);
    ASSERT_EQ(driver.OpenNonfiscalDocument(), 0);
    ASSERT_EQ(EmuPaper::PrintLine(device, {TEmuStation::Receipt}, QStringLiteral("первая")), 0);
    PrintLines(device, 3, 5, TEmuStation::Journal);
    driver.setOperationType(1);
    ASSERT_EQ(driver.JournalOperation(), 0);
    ASSERT_EQ(EmuPaper::PrintLine(device, {TEmuStation::Receipt}, QStringLiteral("вторая")), 0);
    ASSERT_EQ(driver.CloseNonFiscalDocument(), 0);
    ASSERT_EQ(driver.RepeatDocument(), 0);
    EXPECT_EQ(EmuPaper::Lines(device).last(5), (QStringList {"первая", "вторая", "КОПИЯ", "первая", "вторая"}));

    // A document longer than the roll is repeated as far as the paper held it when it closed:
    // its beginning and first five lines had gone. The copy fills the roll.
    ASSERT_EQ(driver.OpenNonfiscalDocument(), 0);
    PrintLines(device, 0, Roll + 5);
    ASSERT_EQ(driver.CloseNonFiscalDocument(), 0);
    ASSERT_EQ(driver.RepeatDocument(), 0);
    const QStringList lines = EmuPaper::Lines(device);
    ASSERT_EQ(lines.size(), Roll);
    EXPECT_EQ(lines.first(), Line(5));
    EXPECT_EQ(lines.last(), Line(Roll + 4));
}

TEST(EmuPaperRoll, ThePresenterTakesPaperPrintedAfterTheRollIsFull)
{
    auto setup = ResetEmuWorld();
    TEmuDevice& device = setup.world.device();
    TFendrix driver;
    PrintLines(device, 0, Roll + 10);
    driver.setReceiptOutputType(0);
    ASSERT_EQ(driver.OutputReceipt(), 0);
    EXPECT_EQ(driver.OutputReceipt(), EmuCode::WrongState) << "nothing printed since";
    driver.setStringForPrinting(QStringLiteral("чек"));
    ASSERT_EQ(driver.PrintString(), 0);
    ASSERT_EQ(driver.GetECRStatus(), 0);
    EXPECT_TRUE(driver.PresenterIn()) << "the paper is as long as before, but new";
    EXPECT_EQ(driver.OutputReceipt(), 0);
}

// A line goes to the stations the call chooses, the receipt's when it chooses none; its text is
// what the register's code page prints: characters the code page lacks come out as "?".
TEST(EmuPaperLine, GoesToTheChosenStationsAsTheCodePagePrintsIt)
{
    auto setup = ResetEmuWorld();
    TEmuDevice& device = setup.world.device();
    TFendrix driver;
    const TEmuStation stations[] = {TEmuStation::Receipt, TEmuStation::Journal, TEmuStation::Slip};
    for (int chosen = 0; chosen < 8; ++chosen) {
        driver.setUseReceiptRibbon((chosen & 1) != 0);
        driver.setUseJournalRibbon((chosen & 2) != 0);
        driver.setUseSlipDocument((chosen & 4) != 0);
        const QString text = QStringLiteral("выбор %1").arg(chosen);
        driver.setStringForPrinting(text);
        ASSERT_EQ(driver.PrintString(), 0) << chosen;
        for (int n = 0; n < 3; ++n) {
            const bool wanted = (chosen & (1 << n)) != 0 || (chosen == 0 && n == 0);
            const QStringList lines = EmuPaper::Lines(device, stations[n]);
            EXPECT_EQ(!lines.isEmpty() && lines.last() == text, wanted) << chosen << " station " << n;
        }
    }

    struct Case {
        QString text;
        QString printed;
    };
    const Case cases[] = {
        {QStringLiteral("Total = 15.00"), QStringLiteral("Total = 15.00")},
        {QStringLiteral("АЯая Товар"), QStringLiteral("АЯая Товар")},
        {QStringLiteral("Ёж ёлка € №"), QStringLiteral("Ёж ёлка € №")},
        {QStringLiteral("чай ★ кофе"), QStringLiteral("чай ? кофе")},
        {QStringLiteral("Ω") + QChar(0x0450), QStringLiteral("??")},
        {QStringLiteral("a") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("b"), QStringLiteral("a?b")},
    };
    driver.setUseReceiptRibbon(true);
    driver.setUseJournalRibbon(false);
    driver.setUseSlipDocument(false);
    for (const Case& c : cases) {
        driver.setStringForPrinting(c.text);
        ASSERT_EQ(driver.PrintString(), 0) << c.text.toStdString();
        EXPECT_EQ(EmuPaper::Lines(device).last(), c.printed) << c.text.toStdString();
    }
}

// The paper's record proves itself unchanged while every field the store took is as kept: the
// same numbers, switches and bytes, and lists still sharing the kept data; a field changed,
// or a list changed in place, makes it a record to encode again.
TEST(EmuPaperRecord, ProvesItselfUnchangedOnlyWhileItsFieldsAreAsKept)
{
    auto setup = ResetEmuWorld();
    TEmuDevice& device = setup.world.device();
    const TEmuStateCodec* codec = EmuStateCodecOf(std::type_index(typeid(TEmuPaperState)));
    ASSERT_TRUE(codec && codec->keep && codec->same);
    TEmuDeviceLock lock(device.mutex());
    TEmuPaperState& state = device.state<TEmuPaperState>();
    state.cliche = {QStringLiteral("первая"), QStringLiteral("вторая")};

    struct Case {
        const char* change;
        std::function<void(TEmuPaperState&)> apply;
        bool same;
    };
    const Case cases[] = {
        {"nothing", [](TEmuPaperState&) {}, true},
        {"a field the record does not keep", [](TEmuPaperState& s) { ++s.printedLines; }, true},
        {"a number", [](TEmuPaperState& s) { ++s.documentNumber; }, false},
        {"a switch", [](TEmuPaperState& s) { s.paperOut = !s.paperOut; }, false},
        {"bytes", [](TEmuPaperState& s) { s.loadedFont.append('x'); }, false},
        {"a list changed in place", [](TEmuPaperState& s) { s.cliche[0] = QStringLiteral("иная"); }, false},
        {"a list made anew alike", [](TEmuPaperState& s) { s.cliche = QStringList(s.cliche.begin(), s.cliche.end()); },
            false},
    };
    for (const Case& c : cases) {
        const std::shared_ptr<const TEmuFieldsKept> kept = codec->keep(state);
        const TEmuPaperState before = state;
        c.apply(state);
        EXPECT_EQ(codec->same(state, *kept), c.same) << c.change;
        state = before;
    }
}
