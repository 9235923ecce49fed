// The emulated OFD exchange (delivery of the queue on status queries, tickets) and the TLV
// reading and sending of the fiscal storage's documents.
#include "driver/Fendrix.h"
#include "emulator/EmuTesting.h"
#include "emulator/families/emuFN.h"
#include "emulator/families/emuOFD.h"

#include <gtest/gtest.h>

namespace {

class TEmuOFDTest : public ::testing::Test {
protected:
    TEmuOFDTest() { ResetEmuWorld(); }
    static TEmuDevice& device() { return EmuWorld().device(0); }
    TFendrix driver;
};

} // namespace

// While the exchange is suspended, the status query reports the queue of 3 with state 2 and sends
// nothing. Once resumed with one delivery per exchange, the query still reports 3 because it
// describes the queue before delivering. Only afterwards does the unconfirmed count drop to 2.
TEST_F(TEmuOFDTest, StatusDescribesTheQueueBeforeTheRegisterDeliversIt)
{
    ASSERT_EQ(EmuFN::UnconfirmedCount(device()), 3);
    driver.setOFDExchangeSuspended(true);
    ASSERT_EQ(driver.FNGetInfoExchangeStatus(), 0);
    EXPECT_EQ(driver.MessageCount(), 3);
    EXPECT_EQ(driver.InfoExchangeStatus(), 2);
    EXPECT_EQ(EmuFN::UnconfirmedCount(device()), 3); // suspended: nothing sent

    EmuOFD::SetDeliveryPerExchange(device(), 1);
    driver.setOFDExchangeSuspended(false);
    ASSERT_EQ(driver.FNGetInfoExchangeStatus(), 0);
    EXPECT_EQ(driver.MessageCount(), 3);
    ASSERT_EQ(driver.FNGetUnconfirmedDocCount(), 0);
    EXPECT_EQ(driver.DocumentCount(), 2);

    // With delivery set to -1, the first query delivers the rest. The second query then describes
    // the emptied queue, with no messages, state 0 and document number 0.
    EmuOFD::SetDeliveryPerExchange(device(), -1);
    driver.FNGetInfoExchangeStatus();
    driver.FNGetInfoExchangeStatus();
    EXPECT_EQ(driver.MessageCount(), 0);
    EXPECT_EQ(driver.InfoExchangeStatus(), 0);
    EXPECT_EQ(driver.DocumentNumber(), 0);
}

// A ticket exists only for a delivered document. Before delivery, the ticket query and the
// operator confirmation both give 8, and so does a number one past the archive's last document.
TEST_F(TEmuOFDTest, TicketsOnlyForConfirmedDocuments)
{
    const QList<TEmuFNDocument> archive = EmuFN::Archive(device());
    driver.setDocumentNumber(archive.last().number);
    EXPECT_EQ(driver.FNGetOFDTicketByDocNumber(), 8);
    EXPECT_EQ(driver.FNPrintOperatorConfirm(), 8);
    EmuOFD::Deliver(device(), -1);
    ASSERT_EQ(driver.FNGetOFDTicketByDocNumber(), 0);
    EXPECT_EQ(driver.FiscalSignOFD().size(), 18);
    EXPECT_EQ(driver.DocumentNumber(), archive.last().number);
    driver.setDocumentNumber(archive.last().number + 1);
    EXPECT_EQ(driver.FNGetOFDTicketByDocNumber(), 8);
}

// A request gives only the document's type and TLV length. Reads give one top-level tag per call
// until code 8.
TEST_F(TEmuOFDTest, DocumentTlvIsReadOneTopLevelTagPerCallThenNoMoreData)
{
    const QList<TEmuFNDocument> archive = EmuFN::Archive(device());
    const TEmuFNDocument& receipt = archive[2];
    driver.setDocumentNumber(receipt.number);
    ASSERT_EQ(driver.FNRequestFiscalDocumentTLV(), 0);
    EXPECT_EQ(driver.DocumentType(), receipt.type);
    EXPECT_EQ(driver.DataLength(), receipt.tlv.size());

    // A read of another document starts that one; reading on continues it to its end.
    driver.setDocumentNumber(archive[1].number);
    ASSERT_EQ(driver.FNReadFiscalDocumentTLV(), 0);
    EXPECT_TRUE(archive[1].tlv.startsWith(driver.TLVData()));
    // Setting the receipt's number again after reading archive[1] starts the receipt from its
    // beginning, so the joined reads equal its whole TLV. The cap of 100 calls stops the loop if
    // code 8 never comes.
    driver.setDocumentNumber(receipt.number);
    QByteArray all;
    int calls = 0;
    while (driver.FNReadFiscalDocumentTLV() == 0 && ++calls < 100)
        all += driver.TLVData();
    EXPECT_EQ(driver.ResultCode(), 8);
    EXPECT_EQ(all, receipt.tlv);
    EXPECT_GT(calls, 1);

    driver.setDocumentNumber(archive.last().number + 1);
    EXPECT_EQ(driver.FNReadFiscalDocumentTLV(), 8);
    EXPECT_EQ(driver.FNRequestFiscalDocumentTLV(), 8);
}

// The sent bytes hold two TLVs, each a two-byte little-endian tag and a two-byte length: tag 1008
// with "abc", and tag 1024 with one byte 0xFF. The shortened data declares one value byte that
// never follows, so it is refused with 9, as empty data is.
TEST_F(TEmuOFDTest, SentTlvJoinsTheOpenDocument)
{
    const QByteArray tlv = QByteArray::fromHex("F003030061626300040100FF");
    driver.setTLVData(tlv);
    EXPECT_EQ(driver.FNSendTLV(), 2); // no open document
    ASSERT_EQ(driver.FNBeginOpenSession(), 0);
    EXPECT_EQ(driver.FNSendTLVOperation(), 2); // no receipt item to bind to
    driver.setTLVData(QByteArray::fromHex("F0030300616263000401"));
    EXPECT_EQ(driver.FNSendTLV(), 9); // a cut TLV
    driver.setTLVData(QByteArray());
    EXPECT_EQ(driver.FNSendTLV(), 9);
    driver.setTLVData(tlv);
    ASSERT_EQ(driver.FNSendTLV(), 0);
    EXPECT_EQ(
        EmuFN::OpenTags(device()), QList<TEmuFNTag>({{1008, 9, QByteArray("abc")}, {1024, 9, QByteArray("\xFF")}}));
}
