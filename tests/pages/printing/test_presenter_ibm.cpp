/*
 * Drives the presenter page and the IBM printer page against the emulated register of the
 * peripheral pages fixture. Each test sets the register's state through the emulator families,
 * then reads what each page writes into its memo. The presenter test follows one printed receipt
 * through the holder's input and output sensors and opens and closes the screen. The IBM tests
 * pin, line by line, the short status of a register with its session closed, and the long status
 * of one with an open session, cash, counters and faults. A scripted failing status call in each
 * test leaves the memo empty.
 */
#include "../receipts/PeripheralPagesFixture.h"
#include "common/text/ValueTexts.h"
#include "emulator/families/emuDateTime.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuPaper.h"
#include "emulator/families/emuPresenter.h"
#include "emulator/families/emuRegisters.h"
#include "emulator/families/emuStatus.h"
#include "pages/printing/fmuIBMPrinter.h"
#include "pages/printing/fmuPresenter.h"

namespace {

using enum TFendrixMember;

// A line of 37 dashes sits between the blocks of the IBM status listings and closes the last one.
const QString Separator(37, QLatin1Char('-'));

} // namespace

// One printed receipt puts paper at the holder's input, so the sensors start at input yes, output
// no. The state helper clicks the status button and returns the memo.
TEST_F(TPeripheralPagesTest, PresenterCommandsMoveTheReceiptAndTheSensorsShowIt)
{
    TfmPresenter page;
    page.show();
    Driver()->setStringForPrinting(QStringLiteral("Чек"));
    ASSERT_EQ(Driver()->PrintString(), 0);
    const auto state = [&] {
        click(page, "btnGetStatus");
        return memo(page, "Memo");
    };
    const auto lines = [](const char* in, const char* out) {
        return QStringList {QStringLiteral("Бумага на входе в накопитель ") + QString::fromUtf8(in),
            QStringLiteral("Бумага на выходе из накопителя ") + QString::fromUtf8(out)};
    };
    EXPECT_EQ(state(), lines("[да]", "[нет]"));
    clearJournal();
    // Output of a held receipt sets ReceiptOutputType to 2 before calling OutputReceipt, which
    // moves the paper to the exit. Holding takes it back to the input, and a plain output clears
    // both sensors.
    click(page, "btnOutputHeldReceipt");
    EXPECT_EQ(EmuWorld().journal().text(), QStringLiteral("ReceiptOutputType=2; OutputReceipt→0"));
    EXPECT_EQ(state(), lines("[нет]", "[да]"));
    click(page, "btnHoldReceipt");
    EXPECT_EQ(state(), lines("[да]", "[нет]"));
    click(page, "btnOutputReceipt");
    EXPECT_EQ(state(), lines("[нет]", "[нет]"));

    click(page, "btnOpenScreen");
    EXPECT_TRUE(EmuPresenter::ScreenOpen(device()));
    click(page, "btnCloseScreen");
    EXPECT_FALSE(EmuPresenter::ScreenOpen(device()));

    // When GetECRStatus answers -1, the status page writes nothing.
    EmuWorld().scripts().next(GetECRStatus, -1);
    EXPECT_TRUE(state().isEmpty());
}

// Each status byte is shown in decimal and in unpadded hex with an "h", so 72 is "0x48h". Its
// detail block ticks the set bits in bit order: 3 sets 1.0 and 1.1, 72 sets 2.3 and 2.6, 128 sets
// 3.7, and 32 sets bit 5 in bytes 5 and 7. Byte 4 has only its head line, and byte 6 shows a count
// line instead of bits.
TEST_F(TPeripheralPagesTest, ShortIbmStatusOfAnIdleRegister)
{
    EmuFN::SetSessionOpen(device(), false);
    TfmIBMPrinter page;
    page.show();
    click(page, "btnShortStatus");
    EXPECT_EQ(memo(page, "Memo"),
        (QStringList {
            QStringLiteral("Номер оператора: 30"),
            Separator,
            QStringLiteral("Байт состояния 1: 3 = 0x3h"),
            QStringLiteral("Байт состояния 2: 72 = 0x48h"),
            QStringLiteral("Байт состояния 3: 128 = 0x80h"),
            QStringLiteral("Байт состояния 4: 4 = 0x4h"),
            QStringLiteral("Байт состояния 5: 32 = 0x20h"),
            QStringLiteral("Байт состояния 6: 0 = 0x0h"),
            QStringLiteral("Байт состояния 7: 32 = 0x20h"),
            QStringLiteral("Байт состояния 8: 0 = 0x0h"),
            Separator,
            QStringLiteral("Флаги: 1"),
            QStringLiteral("[x] Буфер печати пуст"),
            Separator,
            QStringLiteral("Байт состояния 1: 3 = 0x3h"),
            QStringLiteral("1.0 [x] Command complete"),
            QStringLiteral("1.1 [x] Cash receipt right home position"),
            QStringLiteral("1.2 [ ] Left home position"),
            QStringLiteral("1.3 [ ] Document right home position"),
            QStringLiteral("1.4 [ ] Reserved. Always 0"),
            QStringLiteral("1.5 [ ] Ribbon cover open"),
            QStringLiteral("1.6 [ ] Cash receipt print error"),
            QStringLiteral("1.7 [ ] Command reject"),
            Separator,
            QStringLiteral("Байт состояния 2: 72 = 0x48h"),
            QStringLiteral("2.0 [ ] Document ready"),
            QStringLiteral("2.1 [ ] Document present under the front sensor"),
            QStringLiteral("2.2 [ ] Document present under the top sensor"),
            QStringLiteral("2.3 [x] Reserved. Always equals 1"),
            QStringLiteral("2.4 [ ] Print buffer held"),
            QStringLiteral("2.5 [ ] Open throat position"),
            QStringLiteral("2.6 [x] Buffer empty"),
            QStringLiteral("2.7 [ ] Buffer Full"),
            Separator,
            QStringLiteral("Байт состояния 3: 128 = 0x80h"),
            QStringLiteral("3.0 [ ] Memory sector is full"),
            QStringLiteral("3.1 [ ] Home error"),
            QStringLiteral("3.2 [ ] Document error"),
            QStringLiteral("3.3 [ ] Flash EPROM load error or MCT load error"),
            QStringLiteral("3.4 [ ] Reserved. Always equals 0"),
            QStringLiteral("3.5 [ ] User flash storage sector is full"),
            QStringLiteral("3.6 [ ] Firmware error"),
            QStringLiteral("3.7 [x] Command complete"),
            Separator,
            QStringLiteral("Байт состояния 4: 4 = 0x4h"),
            Separator,
            QStringLiteral("Байт состояния 5: 32 = 0x20h"),
            QStringLiteral("5.0 [ ] Printer ID Request Address command"),
            QStringLiteral("5.1 [ ] EC Level"),
            QStringLiteral("5.2 [ ] MICR Read"),
            QStringLiteral("5.3 [ ] MCT Read"),
            QStringLiteral("5.4 [ ] User flash read"),
            QStringLiteral("5.5 [x] Reserved. Defaults to 1"),
            QStringLiteral("5.6 [ ] Reserved"),
            QStringLiteral("5.7 [ ] Reserved"),
            Separator,
            QStringLiteral("Байт состояния 6: 0 = 0x0h"),
            QStringLiteral("    Contains the current line count"),
            Separator,
            QStringLiteral("Байт состояния 7: 32 = 0x20h"),
            QStringLiteral("7.0 [ ] Station selection low order bit"),
            QStringLiteral("7.1 [ ] Reserved"),
            QStringLiteral("7.2 [ ] Reserved"),
            QStringLiteral("7.3 [ ] Cash drawer status"),
            QStringLiteral("7.4 [ ] Print key pressed"),
            QStringLiteral("7.5 [x] Reserved. Defaults to 1"),
            QStringLiteral("7.6 [ ] Station Selection high order bit"),
            QStringLiteral("7.7 [ ] Document feed error"),
            Separator,
            QStringLiteral("Байт состояния 8: 0 = 0x0h"),
            QStringLiteral("8.0 [ ] Fiscal offline mode"),
            QStringLiteral("8.1 [ ] Fiscal offline mode"),
            QStringLiteral("8.2 [ ] Fiscal offline mode"),
            QStringLiteral("8.3 [ ] Reserved"),
            QStringLiteral("8.4 [ ] Reserved"),
            QStringLiteral("8.5 [ ] Reserved"),
            QStringLiteral("8.6 [ ] Reserved"),
            QStringLiteral("8.7 [ ] Reserved"),
            Separator,
        }));

    // The clear button empties the memo.
    click(page, "btnClear");
    EXPECT_TRUE(memo(page, "Memo").isEmpty());
}

// The session opens at 08:05:09 and the clock then moves to 14:30, so the session start and the
// current time differ. The lid, the printed line count, paper out and the drawer held open all
// feed the status bytes. The direct state writes happen inside a lock on the device mutex.
TEST_F(TPeripheralPagesTest, LongIbmStatusOfABusyRegister)
{
    TEmuDevice& dev = device();
    const QDateTime opened(QDate(2026, 3, 7), QTime(8, 5, 9));
    EmuDateTime::Set(dev, opened);
    EmuFN::SetSessionOpen(dev, false);
    ASSERT_EQ(EmuFN::OpenSession(dev), 0);
    EmuDateTime::Set(dev, QDateTime(QDate(2026, 3, 7), QTime(14, 30, 0)));
    {
        TEmuDeviceLock lock(dev.mutex());
        dev.state<TEmuStatusState>().lidOpen = true;
        dev.state<TEmuPaperState>().printedLines = 300;
    }
    // Cash raw 15000500 is 1500.05 with the locale's separator, since raw units are
    // ten-thousandths.
    EmuRegisters::SetCash(dev, 241, Currency::fromRaw(15000500));
    // Operation registers 68 and 70 appear in the summary as 12 sales receipts and 2 sales
    // returns.
    EmuRegisters::SetOperation(dev, 68, 12);
    EmuRegisters::SetOperation(dev, 70, 2);
    EmuPaper::SetPaperOut(dev, true);
    EmuPresenter::HoldDrawerOpen(dev, true);
    Driver()->setDrawerNumber(0);
    ASSERT_EQ(Driver()->OpenDrawer(), 0);

    TfmIBMPrinter page;
    page.show();
    click(page, "btnLongStatus");
    const QStringList lines = memo(page, "Memo");
    ASSERT_GT(lines.size(), 30);
    // The last closed session is one less than the current open one, and the document number is
    // the last archive entry's.
    const int session = EmuFN::SessionNumber(dev) - 1;
    const int document = EmuFN::Archive(dev).last().number;
    const QString cash = QStringLiteral("1500") + QLocale().decimalPoint() + QStringLiteral("05");
    // Summary lines put the value left-justified in 10 characters, then a space and the caption;
    // "30" gets eight padding spaces before " Номер оператора".
    EXPECT_EQ(lines.mid(0, 12),
        (QStringList {
            QStringLiteral("30         Номер оператора"),
            QStringLiteral("%1 Текущая дата").arg(ShortDateStr(QDate(2026, 3, 7)), -10),
            QStringLiteral("%1 Текущее время").arg(LongTimeStr(QTime(14, 30, 0)), -10),
            QStringLiteral("%1 Последняя закрытая смена").arg(session, -10),
            QStringLiteral("%1 Номер документа").arg(document, -10),
            QStringLiteral("12         Количество чеков продаж"),
            QStringLiteral("0          Количество чеков покупок"),
            QStringLiteral("2          Количество чеков возврата продаж"),
            QStringLiteral("0          Количество чеков возврата покупок"),
            QStringLiteral("07.03.26   Дата начала открытой смены"),
            QStringLiteral("08:05:09   Время начала открытой смены"),
            QStringLiteral("%1 Наличные в кассе").arg(cash, -10),
        }));
    // Byte 1 is 97 (0x61), which sets bits 0, 5 and 6. Byte 7 is 40 (0x28), which sets bit 3
    // (drawer) along with bit 5. Byte 6 is 44, which equals 300 − 256, the low byte of the 300
    // printed lines set above.
    EXPECT_EQ(lines.mid(12, 10),
        (QStringList {Separator, QStringLiteral("Байт состояния 1: 97 = 0x61h"),
            QStringLiteral("Байт состояния 2: 72 = 0x48h"), QStringLiteral("Байт состояния 3: 128 = 0x80h"),
            QStringLiteral("Байт состояния 4: 2 = 0x2h"), QStringLiteral("Байт состояния 5: 32 = 0x20h"),
            QStringLiteral("Байт состояния 6: 44 = 0x2Ch"), QStringLiteral("Байт состояния 7: 40 = 0x28h"),
            QStringLiteral("Байт состояния 8: 0 = 0x0h"), Separator}));
    // Flags 15 sets the four low bits, so the first four flag lines are ticked and the fifth is
    // not.
    EXPECT_EQ(lines.mid(22, 6),
        (QStringList {QStringLiteral("Флаги: 15"), QStringLiteral("[x] Сериализована"),
            QStringLiteral("[x] Фискализирована"), QStringLiteral("[x] Активизирована"),
            QStringLiteral("[x] Смена открыта"), QStringLiteral("[ ] 24 часа кончились")}));
    for (const char* line : {"1.1 [ ] Cash receipt right home position", "1.5 [x] Ribbon cover open",
             "1.6 [x] Cash receipt print error", "7.3 [x] Cash drawer status"})
        EXPECT_TRUE(lines.contains(QString::fromLatin1(line))) << line;
    // The search starts at index 23, past byte 6's summary head at index 18, so it finds the head
    // of byte 6's detail block, which the count text follows.
    const int lineCount = int(lines.indexOf(QStringLiteral("Байт состояния 6: 44 = 0x2Ch"), 23));
    ASSERT_GT(lineCount, 0);
    EXPECT_EQ(lines.at(lineCount + 1), QStringLiteral("    Contains the current line count"));
    EXPECT_EQ(lines.last(), Separator);

    // When GetIBMStatus answers 101, the memo is left empty.
    EmuWorld().scripts().next(GetIBMStatus, 101);
    click(page, "btnLongStatus");
    EXPECT_TRUE(memo(page, "Memo").isEmpty());
}
