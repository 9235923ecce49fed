// The page "Команда": a raw command and its decoded answer, the scan for unsupported command
// codes and the ping.
#include "ConnectionPageFixture.h"
#include "emulator/EmuErrors.h"
#include "emulator/families/emuFirmware.h"
#include "emulator/families/emuPaper.h"
#include "emulator/families/emuRaw.h"
#include "pages/service/fmuCommand.h"
#include "shell/ReportMemo.h"

#include <QLineEdit>
#include <QPlainTextEdit>

using enum TFendrixMember;

namespace {
// The command bytes of every ExchangeBytes of the object, in order.
QStringList SentCommands(const TFendrix& driver)
{
    // For each ExchangeBytes call of this object, takes the TransferBytes input recorded at that
    // call's sequence number.
    QStringList sent;
    for (const TEmuJournalEntry& entry : EmuWorld().journal().calls(EmuObjectId(driver)))
        if (entry.member == ExchangeBytes)
            sent << EmuWorld().journal().inputAt(entry.seq, TransferBytes).toString();
    return sent;
}
} // namespace

TEST_F(TConnectionPagesTest, RawCommandIsSentAndItsAnswerShown)
{
    TfmCommand page;
    // The beep count is read before sending so the check below can compare against it. The page's
    // default command raises the count by exactly one.
    const int beeps = device().state<TEmuPaperState>().beeps;
    Button(page, "btnSend")->click();
    EXPECT_EQ(Driver()->ResultCode(), 0);
    // After sending, the driver's BinaryConversion is expected to be 1.
    EXPECT_EQ(Driver()->BinaryConversion(), 1);
    EXPECT_EQ(page.edtRxData->text(), Driver()->TransferBytes());
    EXPECT_TRUE(page.edtRxData->text().startsWith("13 00 01")) << page.edtRxData->text().toStdString();
    EXPECT_EQ(device().state<TEmuPaperState>().beeps, beeps + 1);

    // The upgrade board's version command answers two header bytes and the version text.
    page.edtTxData->setText("FE EB 00 00 00 00");
    Button(page, "btnSend")->click();
    EXPECT_TRUE(page.edtRxData->text().startsWith("EB 00 ")) << page.edtRxData->text().toStdString();

    // Formatting the SD card is one of the service commands the register knows.
    page.edtTxData->setText("FE 04 00 00 00 00");
    Button(page, "btnSend")->click();
    EXPECT_EQ(Driver()->ResultCode(), 0);
    EXPECT_EQ(device().state<TEmuFirmwareState>().formats, 1);

    // "zz" is not hexadecimal, so the send is refused with BadArgument.
    page.edtTxData->setText("13 zz");
    Button(page, "btnSend")->click();
    EXPECT_EQ(Driver()->ResultCode(), EmuCode::BadArgument);
}

TEST_F(TConnectionPagesTest, ScanListsTheUnsupportedCodesAndNeverSends16)
{
    // Three codes are set up as unsupported. The memo lists them after its header as two-digit
    // hexadecimal.
    Start([](TEmuDeviceConfig& c) { c.unsupportedRawCodes = {0x05, 0x8D, 0xFF}; });
    TfmCommand page;
    Button(page, "btnScan")->click();
    EXPECT_EQ(MemoLines(page.memOut), QStringList({"Неподдерживаемые команды", "05", "8D", "FF"}));
    const QStringList sent = SentCommands(*Driver());
    // The scan sends 00 through FF but skips 16, which gives 256 − 1 = 255 commands.
    EXPECT_EQ(sent.size(), 255);
    EXPECT_FALSE(sent.contains("16"));
    EXPECT_EQ(sent.first(), "00");
    EXPECT_EQ(sent.last(), "FF");
}

TEST_F(TConnectionPagesTest, ScanEndsAtTheFirstCodeWithoutAnAnswer)
{
    TfmCommand page;
    // Five commands pass and the sixth gets no answer. The scan stops there with an error line, so
    // exactly six commands are sent.
    scripts().next(ExchangeBytes,
        {TEmuAnswer::Pass(), TEmuAnswer::Pass(), TEmuAnswer::Pass(), TEmuAnswer::Pass(), TEmuAnswer::Pass(),
            TEmuAnswer::Code(EmuCode::NoAnswer)});
    Button(page, "btnScan")->click();
    EXPECT_EQ(MemoLines(page.memOut), QStringList({"Неподдерживаемые команды", "Error: FFFFFFFF"}));
    EXPECT_EQ(SentCommands(*Driver()).size(), 6);
}

TEST_F(TConnectionPagesTest, PingAnswersForThisComputerOnly)
{
    TfmCommand page;
    page.edtURL->setText("localhost");
    Button(page, "btnPing")->click();
    // Pinging localhost gives result 0 and time 1, while any other host gives 11003.
    EXPECT_EQ(page.edtPingResult->text(), "0");
    EXPECT_EQ(page.edtPingTime->text(), "1");
    page.edtURL->setText("ofd.example.org");
    Button(page, "btnPing")->click();
    EXPECT_EQ(page.edtPingResult->text(), "11003");

    // A failed ping keeps the fields.
    scripts().next(Ping, EmuCode::NoAnswer);
    page.edtURL->setText("localhost");
    Button(page, "btnPing")->click();
    EXPECT_EQ(page.edtPingResult->text(), "11003");
}
