/*
 * Drives the Vornix page through its buttons against the emulated device. It checks the result
 * memo, the driver's properties and calls, and the QR codes the page shows and prints. Codes shown
 * on screen are read back from widget pixels, and printed codes from the rendered paper, both with
 * ZXing, and each decoded text is compared with the payload the driver holds. The fixture counts
 * the memo lines already seen, so newLog returns only what the latest action added; tests call it
 * after each action in turn.
 */
#include "PeripheralPagesFixture.h"
#include "common/widgets/FormBuilder.h"
#include "emulator/families/emuPaper.h"
#include "pages/receipts/QrPaintBox.h"
#include "pages/receipts/fmuVornix.h"

#include <ZXing/ReadBarcode.h>

namespace {

using enum TFendrixMember;

// The QR code in an image ("" when none is found).
QString DecodeImage(const QImage& picture)
{
    // ZXing reads luminance here, so the grab is turned into 8-bit grey first. bytesPerLine is
    // passed because Qt rows may be padded past the width.
    const QImage image = picture.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    const ZXing::ImageView view(
        image.constBits(), image.width(), image.height(), ZXing::ImageFormat::Lum, int(image.bytesPerLine()));
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    // An image with no readable QR code gives an empty string, which is compared like any other
    // text.
    return result.isValid() ? QString::fromStdWString(result.text()) : QString();
}

// The QR code a widget shows, read back from its pixels.
QString DecodeShown(QWidget& widget) { return DecodeImage(widget.grab().toImage()); }

class TVornixPageTest : public TPeripheralPagesTest {
protected:
    TVornixPageTest() { page.show(); }

    QStringList log() { return memo(page, "memResult"); }
    // Returns the memo lines past the stored count and moves the count to the end; mid past the
    // end gives an empty list.
    QStringList newLog()
    {
        const QStringList all = log();
        const QStringList fresh = all.mid(FSeen);
        FSeen = int(all.size());
        return fresh;
    }
    static QString Response(const QString& body) { return QStringLiteral("Processing response: ") + body; }
    static QString StatusResponse(const QString& id, int status)
    {
        return Response(QStringLiteral("{\"paymentId\":\"%1\",\"status\":%2}").arg(id).arg(status));
    }
    TQrPaintBox& qr() { return *control<TQrPaintBox>(page, "pbQr"); }

    TfmVornix page;

private:
    // Memo lines already returned by newLog. Starting at zero, the first call returns every line.
    int FSeen = 0;
};

} // namespace

// Creating a payment fills both ids and logs status 1. Each status press advances one step through
// 2, 3 and 4, and 4 is the first shown as final.
TEST_F(TVornixPageTest, PaymentIsCreatedPolledToItsEndAndRefunded)
{
    click(page, "btnCreatePayData");
    const QString id = text(page, "edtServerPaymentID");
    const QString client = text(page, "edtClientPaymentID");
    ASSERT_FALSE(id.isEmpty());
    ASSERT_FALSE(client.isEmpty());
    EXPECT_EQ(newLog(),
        (QStringList {QStringLiteral("CREATE PAY DATA"),
            Response(QStringLiteral("{\"paymentId\":\"%1\",\"clientId\":\"%2\",\"status\":1}").arg(id, client))}));
    // The amount sent as Summ1 is 10.5.
    EXPECT_TRUE(EmuWorld().journal().text().contains(QStringLiteral("Summ1=10.5; VornixCreatePayData→0")));

    const std::pair<int, const char*> steps[]
        = {{2, "создан в процессинге"}, {3, "в процессе выполнения в процессинге"}, {4, "успешно выполнен"}};
    for (const auto& [status, statusText] : steps) {
        click(page, "btnCheckStatus");
        EXPECT_EQ(newLog(),
            (QStringList {QStringLiteral("STATUS"),
                QStringLiteral("Pay status:%1 [%2]").arg(status).arg(QString::fromUtf8(statusText)),
                QStringLiteral("Is status final: ") + (status == 4 ? "True" : "False"), StatusResponse(id, status)}));
    }

    // A refund shows status 9, and the next status press shows 8, which is final.
    click(page, "btnRefund");
    EXPECT_EQ(newLog(),
        (QStringList {
            QStringLiteral("REFUND"), QStringLiteral("Pay status:9 [в процессе возврата]"), StatusResponse(id, 9)}));
    click(page, "btnCheckStatus");
    EXPECT_EQ(newLog(),
        (QStringList {QStringLiteral("STATUS"), QStringLiteral("Pay status:8 [возвращен полностью]"),
            QStringLiteral("Is status final: True"), StatusResponse(id, 8)}));

    // A finished payment cannot be cancelled: the handler ends after its first line.
    click(page, "btnCancel");
    EXPECT_EQ(newLog(), QStringList {QStringLiteral("CANCEL")});
    // The driver keeps a nonzero result from the refused cancel.
    EXPECT_NE(Driver()->ResultCode(), 0);
}

TEST_F(TVornixPageTest, CancelAndBadAmount)
{
    click(page, "btnCreatePayData");
    const QString id = text(page, "edtServerPaymentID");
    newLog();
    click(page, "btnCancel");
    EXPECT_EQ(newLog(),
        (QStringList {QStringLiteral("CANCEL"), QStringLiteral("Pay status:6 [отменен]"),
            QStringLiteral("Processing respnose: {\"paymentId\":\"%1\",\"status\":6}").arg(id)}));

    clearJournal();
    // A non-numeric amount is rejected before any driver call. One dialog names the Summ1 field,
    // and the payment id field reads empty afterwards.
    setText(page, "edtSum", QStringLiteral("десять"));
    click(page, "btnCreatePayData");
    EXPECT_EQ(newLog(), QStringList {QStringLiteral("CREATE PAY DATA")});
    EXPECT_EQ(dialogs->messages(), QStringList {QStringLiteral("Некорректное значение в поле\r\n\"Summ1\"")});
    EXPECT_TRUE(text(page, "edtServerPaymentID").isEmpty());
    EXPECT_FALSE(calls().contains(QLatin1String("VornixCreatePayData")));
}

TEST_F(TVornixPageTest, ShownQrCodeDecodesToThePayloadAtTwoBoxSizes)
{
    click(page, "btnCreatePayData");
    const QString payload = Driver()->BarCode();
    ASSERT_FALSE(payload.isEmpty());
    const QImage bitmap = qr().Bitmap();
    ASSERT_FALSE(bitmap.isNull());
    // One pixel per module with a quiet zone of two modules: versions 1.. are 21, 25, ... modules wide.
    EXPECT_EQ((bitmap.width() - 4 - 21) % 4, 0);
    EXPECT_EQ(bitmap.pixel(1, 1), qRgb(255, 255, 255));
    EXPECT_EQ(bitmap.pixel(2, 2), qRgb(0, 0, 0));

    // A tall box scales by its width, a wide one by its height; the rest stays white.
    for (const QSize box : {QSize(210, 300), QSize(420, 260)}) {
        qr().setFixedSize(box);
        const QImage shown = qr().grab().toImage();
        // side is the box's shorter edge. side*2/bitmap width approximates the scaled quiet zone,
        // so one pixel past it falls in the dark corner; a 29-pixel bitmap in the 210 box gives
        // 14, so pixel 15 is checked.
        const int side = box.width() < box.height() ? box.width() : box.height();
        EXPECT_EQ(DecodeShown(qr()), payload) << box.width();
        // The far corner stays white because the code is drawn square to the shorter side.
        EXPECT_EQ(shown.pixel(box.width() - 1, box.height() - 1), qRgb(255, 255, 255));
        EXPECT_EQ(shown.pixelColor(side * 2 / bitmap.width() + 1, side * 2 / bitmap.width() + 1), QColor(Qt::black))
            << box.width();
    }

    // The register code shown as a QR code replaces it; an empty code leaves it.
    setText(page, "edtCashRegisterCode", QStringLiteral("https://example.invalid/link/1"));
    click(page, "btnShowLink");
    EXPECT_EQ(DecodeShown(qr()), QStringLiteral("https://example.invalid/link/1"));
    setText(page, "edtCashRegisterCode", QString());
    click(page, "btnShowLink");
    EXPECT_EQ(DecodeShown(qr()), QStringLiteral("https://example.invalid/link/1"));
}

TEST_F(TVornixPageTest, RegisterCodeIsCreatedSavedAndFollowsTheDriver)
{
    click(page, "btnCreateCashRegisterCode");
    const QString code = text(page, "edtCashRegisterCode");
    ASSERT_FALSE(code.isEmpty());
    EXPECT_EQ(DecodeShown(qr()), code);
    // Creating the code saves the driver's parameters, so a freshly made TDriver reads the same
    // code back.
    EXPECT_TRUE(calls().contains(QStringLiteral("VornixCreateCashRegisterCode→0; SaveParams→0")));
    EXPECT_EQ(TDriver().VornixCashRegisterCode(), code);

    // The field is not stored with the page's fields; it shows the driver's value when shown.
    EXPECT_EQ(Tag(control<QLineEdit>(page, "edtCashRegisterCode")), 1000);
    Driver()->setVornixCashRegisterCode(QStringLiteral("other"));
    page.UpdatePage();
    EXPECT_EQ(text(page, "edtCashRegisterCode"), QStringLiteral("other"));
    setText(page, "edtCashRegisterCode", code);
    page.UpdateObject();
    EXPECT_EQ(Driver()->VornixCashRegisterCode(), code);

    click(page, "btnCreatePayDataByLink");
    EXPECT_FALSE(text(page, "edtServerPaymentID").isEmpty());
    EXPECT_EQ(log().value(1), QStringLiteral("CREATE PAY DATA BY CODE"));
    EXPECT_EQ(DecodeShown(qr()), code);
}

TEST_F(TVornixPageTest, PrintedQrIsFollowedByTheCentredAmountAndTheBarcodeIsRestored)
{
    // With no payment created yet, printing makes no driver call at all.
    click(page, "btnPrintQR");
    EXPECT_EQ(calls(), QString());

    click(page, "btnCreatePayData");
    const QString payload = Driver()->BarCode();
    // Font 1 of 576 dots in characters of 12 gives 48 characters: 11 blanks before the 25 of the line;
    // a font without a character width falls back to 40: 7 blanks.
    for (const auto& [charWidth, blanks] : {std::pair {12, 11}, std::pair {0, 7}}) {
        // Each pass sets font 1 to 576 dots with the given character width and clears the paper,
        // so the first two lines are this print's blank line and amount line.
        EmuPaper::SetFont(device(), 1, TEmuFontMetrics {576, charWidth, 24});
        EmuPaper::Clear(device());
        // Another barcode is set first, so the restore check after printing compares against a
        // known value.
        Driver()->setBarCode(QStringLiteral("прежний"));
        clearJournal();
        click(page, "btnPrintQR");
        EXPECT_EQ(Driver()->ResultCode(), 0);
        EXPECT_EQ(EmuPaper::Lines(device()).mid(0, 2),
            (QStringList {
                QStringLiteral(" "), QString(blanks, QLatin1Char(' ')) + QStringLiteral("Сумма к оплате: 10.50руб.")}));
        // The payload is set as BarCode only for the print, and the previous value comes back
        // afterwards.
        EXPECT_TRUE(EmuWorld().journal().text().contains(QStringLiteral("BarCode=") + payload)) << charWidth;
        EXPECT_TRUE(calls().contains(QStringLiteral("LoadAndPrint2DBarcode→0; WaitForPrinting→0; PrintString→0")));
        EXPECT_TRUE(calls().endsWith(QStringLiteral("FeedDocument→0")));
        EXPECT_EQ(Driver()->BarCode(), QStringLiteral("прежний"));
        EXPECT_EQ(DecodeImage(EmuPaper::Render(device())), payload) << "the code printed on the paper";
    }

    // A failure while printing still gives the driver its barcode back.
    EmuWorld().scripts().next(PrintString, 101);
    click(page, "btnPrintQR");
    EXPECT_EQ(Driver()->ResultCode(), 101);
    EXPECT_EQ(Driver()->BarCode(), QStringLiteral("прежний"));
    EXPECT_TRUE(control<QPushButton>(page, "btnPrintQR")->isEnabled());
}

TEST(VornixTexts, StatusTextsAndCentring)
{
    EXPECT_EQ(StatusCodeToStr(1), QStringLiteral("новый"));
    EXPECT_EQ(StatusCodeToStr(9), QStringLiteral("в процессе возврата"));
    // Codes 0, 10 and -1 all map to the same unknown text.
    for (int unknown : {0, 10, -1})
        EXPECT_EQ(StatusCodeToStr(unknown), QStringLiteral("Неизвестный"));
    // Centring puts floor((width - length) / 2) blanks before the text, so abc in 8 gets 2. Text
    // that fills or exceeds the width comes back unchanged.
    EXPECT_EQ(GetCenterAlignedString(QStringLiteral("abc"), 8), QStringLiteral("  abc"));
    EXPECT_EQ(GetCenterAlignedString(QStringLiteral("abc"), 3), QStringLiteral("abc"));
    EXPECT_EQ(GetCenterAlignedString(QStringLiteral("abcdef"), 4), QStringLiteral("abcdef"));
}
