// The receipt attributes page: the tags and composite tags each button sends, in order.
#include "ReceiptPageFixture.h"
#include "common/widgets/WideListCombo.h"
#include "emulator/families/emuFN.h"
#include "pages/fiscal/fmuFNCheckAttributes.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTimeEdit>
#include <QWheelEvent>
#include <QWindow>

namespace {

// Fixture for the receipt attributes page: it shows the page and opens a receipt with one item, so
// the tags the buttons send have an open receipt to go to.
class TCheckAttributesTest : public TFiscalPagesTest {
protected:
    TCheckAttributesTest()
    {
        page.show();
        openReceiptWithItem();
    }
    // Unticks each named box, which takes its field out of what a button sends.
    void untick(std::initializer_list<const char*> boxes)
    {
        for (const char* box : boxes)
            tick(page, box, false);
    }
    TfmFNCheckAttributes page;
};

} // namespace

TEST_F(TCheckAttributesTest, SimpleAttributesAndCorrectionData)
{
    setText(page, "edtUserAttributeName", "Имя");
    setText(page, "edtUserAttributeValue", "Значение");
    // The date goes into tag 1178 of the correction data.
    control<QDateEdit>(page, "dtpDate")->setDate(QDate(2024, 1, 2));
    setText(page, "edtDocNumber", "77");
    const struct {
        const char* button;
        QString journal;
    } cases[] = {
        {"btnSendCustomerEmail", "CustomerEmail=+71234567890; FNSendCustomerEmail→0"},
        {"btnSendSenderEmail", "EmailAddress=sender@example.com; FNSendSenderEmail→0"},
        {"btnSendUserAttribute", "UserAttributeName=Имя; UserAttributeValue=Значение; FNSendUserAttribute→0"},
        // An independent correction: no basis number.
        {"btnSendCorrectionData",
            "TagNumber=1173; TagType=0; TagValueInt=0; FNSendTag→0; TagNumber=1178; "
            "TagType=6; TagValueDateTime=02.01.2024 00:00:00; FNSendTag→0"},
    };
    // Each button sends its own values. The journal is cleared before every click so each case
    // sees only its own calls.
    for (const auto& c : cases) {
        clearJournal();
        click(page, c.button);
        EXPECT_EQ(journal(), c.journal) << c.button;
    }
    // For correction type 0 the basis number field stays off.
    EXPECT_FALSE(control<QLineEdit>(page, "edtDocNumber")->isEnabled());
    // Type 1 turns the field on and adds tag 1179 with "77" between the type 1173 and the date
    // 1178.
    choose(page, "cbCorrectionType", 1);
    EXPECT_TRUE(control<QLineEdit>(page, "edtDocNumber")->isEnabled());
    clearJournal();
    click(page, "btnSendCorrectionData");
    EXPECT_EQ(journal(),
        "TagNumber=1173; TagType=0; TagValueInt=1; FNSendTag→0; " + StrTag(1179, "77", "FNSendTag")
            + "; TagNumber=1178; TagType=6; TagValueDateTime=02.01.2024 00:00:00; FNSendTag→0");
}

TEST_F(TCheckAttributesTest, CustomerCompositeInItsOrder)
{
    setText(page, "edtCustomer", "Иванов");
    setText(page, "edtCustomerINN", "123456789012");
    setText(page, "edtCustomerAddress", "Москва");
    control<QDateEdit>(page, "dtCustomerBirthday")->setDate(QDate(1990, 7, 5));
    choose(page, "cbCustomerDocumentType", 5); // 31
    setText(page, "edtCustomerDocumentData", "1234 567890");
    // Composite 1256 is begun, then each ticked part is sent in a fixed order and the whole is
    // sent as one. The address 1254 comes last although it was set earlier, and 1244 carries 643
    // without being set here.
    click(page, "btnSendCustomerInfo");
    EXPECT_EQ(journal(),
        "TagNumber=1256; FNBeginSTLVTag→0; " + StrTag(1227, "Иванов") + "; " + StrTag(1228, "123456789012") + "; "
            + StrTag(1243, "05.07.1990") + "; " + StrTag(1244, "643") + "; " + StrTag(1245, "31") + "; "
            + StrTag(1246, "1234 567890") + "; " + StrTag(1254, "Москва") + "; TagNumber=1256; FNSendSTLVTag→0");

    // With every part unticked, the composite is still begun and sent, empty.
    untick({"chkCustomer", "chkCustomerINN", "chkCustomerAddress", "chkCustomerBirthday", "chkCustomerOrigin",
        "chkCustomerDocumentType", "chkCustomerDocumentData"});
    clearJournal();
    click(page, "btnSendCustomerInfo");
    EXPECT_EQ(journal(), "TagNumber=1256; FNBeginSTLVTag→0; TagNumber=1256; FNSendSTLVTag→0");

    // A refused begin ends the button silently.
    EmuWorld().scripts().next(TFendrixMember::FNBeginSTLVTag, 2);
    clearJournal();
    click(page, "btnSendCustomerInfo");
    // Code 2 from the begin stops the button before any part or send, and no dialog is shown.
    EXPECT_EQ(journal(), "TagNumber=1256; FNBeginSTLVTag→2");
    EXPECT_EQ(dialogs->messages(), QStringList());
}

TEST_F(TCheckAttributesTest, OperationAndReceiptIndustryRequisites)
{
    setText(page, "edtOperationID", "300");
    setText(page, "edtOperationData", "данные");
    control<QDateEdit>(page, "dtOperationDate")->setDate(QDate(2024, 3, 4));
    control<QTimeEdit>(page, "dtOperationTime")->setTime(QTime(5, 6, 7));
    // Inside composite 1270, the identifier 300 goes out in one byte as 44 (300 − 256). The data
    // is a string tag, and the date and time join into tag 1273.
    click(page, "btnSendOperationRequisite");
    EXPECT_EQ(journal(),
        "TagNumber=1270; FNBeginSTLVTag→0; TagNumber=1271; TagType=0; TagValueInt=44; FNAddTag→0; "
            + StrTag(1272, "данные")
            + "; TagNumber=1273; TagType=6; TagValueDateTime=04.03.2024 05:06:07; "
              "FNAddTag→0; TagNumber=1270; FNSendSTLVTag→0");

    // Receipt requisite 1261: tag 1262 keeps its preset "001", the date is sent as text, then come
    // the number and the value.
    control<QDateEdit>(page, "dtIndustryDocDate")->setDate(QDate(2023, 12, 31));
    setText(page, "edtIndustryDocNumber", "N5");
    setText(page, "edtIndustryReqValue", "v");
    clearJournal();
    click(page, "btnSendCheckRequisite");
    EXPECT_EQ(journal(),
        "TagNumber=1261; FNBeginSTLVTag→0; " + StrTag(1262, "001") + "; " + StrTag(1263, "31.12.2023") + "; "
            + StrTag(1264, "N5") + "; " + StrTag(1265, "v") + "; TagNumber=1261; FNSendSTLVTag→0");
}

TEST_F(TCheckAttributesTest, ItemIndustryRequisiteFollowsTheCapability)
{
    // With the date and value unticked, only 1262 and 1264 are sent.
    untick({"chkIndustryDocDate", "chkIndustryReqValue"});
    setText(page, "edtIndustryDocNumber", "N5");
    // Without the capability, each tag goes to the item on its own through FNSendTagOperation,
    // with no composite.
    click(page, "btnSendItemRequisite");
    EXPECT_TRUE(
        journal().endsWith(StrTag(1262, "001", "FNSendTagOperation") + "; " + StrTag(1264, "N5", "FNSendTagOperation")))
        << journal().toStdString();
    EXPECT_FALSE(journal().contains("STLV"));

    // The world is reset with model parameter 28 set, and the receipt with its item is opened
    // again.
    TEmuWorldConfig config;
    config.devices[0].modelParams[28] = true;
    ResetEmuWorld(std::move(config));
    openReceiptWithItem();
    // Now the same two tags go to the item as composite 1260.
    click(page, "btnSendItemRequisite");
    EXPECT_TRUE(journal().endsWith("TagNumber=1260; FNBeginSTLVTag→0; " + StrTag(1262, "001") + "; "
        + StrTag(1264, "N5") + "; TagNumber=1260; FNSendSTLVTagOperation→0"))
        << journal().toStdString();
    // The item carries one composite of the two tags.
    const QList<TEmuFNTag> tags = EmuReceipts::Items(device()).last().item.tags;
    ASSERT_EQ(tags.size(), 1);
    EXPECT_EQ(EmuFN::TagText(tags[0]), "1262=001; 1264=N5");
}

TEST_F(TCheckAttributesTest, CashlessAmountInKopecksHalvesToEven)
{
    // Payment sign 2 and identifier ID1 are sent in every case. The extra details are sent only
    // once chCashlessDet is ticked.
    setText(page, "edtCashlessPaymentSign", "2");
    setText(page, "edtCashlessID", "ID1");
    setText(page, "edtCashlessDet", "доп");
    // Amounts in roubles with the kopecks sent as tag 1082. A comma is read as the decimal point,
    // and half a kopeck rounds to even: 0.125 is 12.5 and becomes 12, while 0.135 is 13.5 and
    // becomes 14.
    const struct {
        const char* summ;
        const char* kopecks;
    } cases[] = {{"12,34", "1234"}, {"0.125", "12"}, {"0.135", "14"}, {"7", "700"}};
    for (const auto& c : cases) {
        setText(page, "edtCashlessSumm", c.summ);
        clearJournal();
        click(page, "btnSendCashlessInfo");
        // 1082 goes as a 6-byte VLN, then 1236 as an int and 1237 as a string, all inside 1235.
        EXPECT_EQ(journal(),
            QStringLiteral("TagNumber=1235; FNBeginSTLVTag→0; TagNumber=1082; TagType=3; "
                           "TagValueLength=6; TagValueVLN=%1; FNAddTag→0; TagNumber=1236; "
                           "TagType=0; TagValueInt=2; FNAddTag→0; ")
                    .arg(c.kopecks)
                + StrTag(1237, "ID1") + "; TagNumber=1235; FNSendSTLVTag→0")
            << c.summ;
    }
    // Ticking the box adds 1238 just before the composite is sent.
    tick(page, "chCashlessDet");
    clearJournal();
    click(page, "btnSendCashlessInfo");
    EXPECT_TRUE(journal().endsWith(StrTag(1238, "доп") + "; TagNumber=1235; FNSendSTLVTag→0"));

    // A non-number amount is refused before the composite is begun, so the journal stays empty.
    setText(page, "edtCashlessSumm", "сто");
    dialogs->clear();
    clearJournal();
    click(page, "btnSendCashlessInfo");
    EXPECT_EQ(dialogs->messages(), QStringList {"\"сто\" не является вещественным числом"});
    EXPECT_EQ(journal(), "") << "nothing is begun before the amount reads";

    // Amounts no money field takes are refused with the field's message, nothing sent.
    for (const char* summ : {"1e300", "nan", "-99999999999999999999", "10995116278"}) {
        setText(page, "edtCashlessSumm", summ);
        dialogs->clear();
        clearJournal();
        click(page, "btnSendCashlessInfo");
        EXPECT_EQ(dialogs->messages(), QStringList {"Некорректное значение в поле\r\n\"Сумма оплаты безнал.\""})
            << summ;
        EXPECT_EQ(journal(), "") << summ;
    }
}

TEST_F(TCheckAttributesTest, WheelScrollsByATenthOfTheDelta)
{
    // A page this short makes its scroll area able to scroll more than 24 pixels.
    page.resize(400, 200);
    auto* area = page.findChild<QScrollArea*>("ScrollBox");
    ASSERT_NE(area, nullptr);
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 24);
    // Sends a vertical wheel turn to the viewport. The delta is in eighths of a degree, so one
    // notch is 120.
    auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(area->viewport(), &event);
    };
    // A turn of −240 scrolls down by a tenth of the delta: 24 pixels.
    wheel(-240);
    EXPECT_EQ(bar->value(), 24);
    // A turn of +480 would scroll by −48, but the bar stops at 0.
    wheel(480);
    EXPECT_EQ(bar->value(), 0);

    // Over a combo box or date field without focus the turn scrolls the page, the value stays.
    auto* combo = control<QComboBox>(page, "cbCorrectionType");
    auto* date = control<QDateEdit>(page, "dtCustomerBirthday");
    const int item = combo->currentIndex();
    const QDate day = date->date();
    // Each field gets the wheel event directly, with the page scrolled back to the top first.
    for (QWidget* field : std::initializer_list<QWidget*> {combo, date}) {
        bar->setValue(0);
        const QPointF at(5, 5);
        QWheelEvent event(at, field->mapToGlobal(at), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(field, &event);
        // The turn reached the page: 24 pixels, the same as over the viewport.
        EXPECT_EQ(bar->value(), 24) << field->objectName().toStdString();
    }
    EXPECT_EQ(combo->currentIndex(), item);
    EXPECT_EQ(date->date(), day);
    // Strong focus leaves out wheel focus, so a turn alone never focuses the field and so never
    // changes its value.
    EXPECT_EQ(combo->focusPolicy(), Qt::StrongFocus);
}

// The identity document types on a 1280-pixel screen: the list stays on the screen and every
// document name is shown whole, wrapped where it is longer than the list is wide.
TEST_F(TCheckAttributesTest, DocumentTypeListStaysOnTheScreenWithEveryNameWhole)
{
    auto* combo = control<QComboBox>(page, "cbCustomerDocumentType");
    // There are 14 identity document types, and the test platform's screen is 1280 pixels wide.
    ASSERT_EQ(combo->count(), 14);
    const QRect area = combo->screen()->availableGeometry();
    ASSERT_EQ(area.width(), 1280);
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    QWidget* popup = list->window();
    // Geometry is read only once the popup is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    // A drop-down list has no window frame; the test platform frames it all the same, with the
    // frame where the list was placed.
    const QMargins frame = popup->windowHandle()->frameMargins();
    // Moving back by the frame gives the position where the list was placed.
    const QRect placed = popup->geometry().translated(-frame.left(), -frame.top());
    EXPECT_TRUE(area.contains(placed)) << placed.x() << "," << placed.y() << " " << placed.width() << " wide";
    // The list asks for 1600 pixels but is held to within 20 pixels of the screen width.
    EXPECT_GE(popup->width(), area.width() - 20) << "as wide as the screen allows (1600 wanted)";
    // The style's focus frame margin plus one pixel is taken off each side of the row to get the
    // text width.
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    // Every name fits its row when wrapped at the row's width (the list lays its rows out
    // again, after a short delay, once it has its width).
    auto whole = [&](int row, QString* why) {
        const QModelIndex index = list->model()->index(row, 0);
        const QRect rect = list->visualRect(index);
        const QString text = index.data().toString();
        // Laying the text out at the row's usable width, with word wrap and an unbounded height,
        // gives the size the row needs.
        const QRect needed
            = list->fontMetrics().boundingRect(QRect(0, 0, rect.width() - 2 * margin, 100000), Qt::TextWordWrap, text);
        *why = QStringLiteral("row %1: %2x%3 shown, %4x%5 needed")
                   .arg(row)
                   .arg(rect.width())
                   .arg(rect.height())
                   .arg(needed.width())
                   .arg(needed.height());
        // The row lies inside the viewport horizontally, and its rectangle holds the wrapped text.
        return rect.left() >= 0 && rect.right() < list->viewport()->width()
            && needed.width() <= rect.width() - 2 * margin && needed.height() <= rect.height();
    };
    for (int row = 0; row < combo->count(); ++row) {
        QString why;
        // Each row is polled for up to 5 seconds. why keeps the sizes from the last try for the
        // failure message.
        EXPECT_TRUE(QTest::qWaitFor([&] { return whole(row, &why); }, 5000)) << why.toStdString();
    }
    combo->hidePopup();
}

// The closed box shows the chosen document type whole wherever the name fits the screen (the
// page then scrolls sideways inside its tab if it must); a name wider than the screen is the
// box's tooltip. The 1280-pixel screen holds some of the names and not others.
TEST_F(TCheckAttributesTest, ClosedDocumentTypeBoxShowsTheChosenNameWholeWhereTheScreenHoldsIt)
{
    // BoxWidthFor is compared with the screen width below to decide which case each name falls in.
    auto* combo = dynamic_cast<TWideListCombo*>(control<QComboBox>(page, "cbCustomerDocumentType"));
    ASSERT_NE(combo, nullptr);
    const int screen = combo->screen()->availableGeometry().width();
    ASSERT_EQ(screen, 1280);
    // The page lays itself out again level by level, each level posting the request of the next.
    const auto settle = [] {
        // Twenty passes of posted layout requests let every level of the page settle.
        for (int level = 0; level < 20; ++level)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    };
    int whole = 0;
    int tooltips = 0;
    int widestWhole = 0;
    for (int item = 0; item < combo->count(); ++item) {
        combo->setCurrentIndex(item);
        settle();
        const QString text = combo->currentText();
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = false;
        option.rect = combo->rect();
        // This is the edit field's rectangle inside the box, as the style places it for a
        // non-editable box.
        const QRect field
            = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        // The text counts as shown when its advance plus 2 pixels fits the field.
        const bool shown = combo->fontMetrics().horizontalAdvance(text) + 2 <= field.width();
        // A name whose box fits the screen must show whole with no tooltip. Any other name is cut
        // and becomes the tooltip.
        if (combo->BoxWidthFor(text) <= screen) {
            EXPECT_TRUE(shown) << item << ": " << field.width() << " px for " << text.toStdString();
            EXPECT_EQ(combo->toolTip(), QString()) << item;
            ++whole;
            // widestWhole keeps the widest box among the names shown whole, for the check after
            // the loop.
            widestWhole = qMax(widestWhole, combo->BoxWidthFor(text));
        } else {
            EXPECT_FALSE(shown) << item;
            EXPECT_EQ(combo->toolTip(), text) << item;
            ++tooltips;
        }
    }
    // The 1280-pixel screen must give both cases at least once.
    EXPECT_GT(whole, 0);
    EXPECT_GT(tooltips, 0);
    // The first (short) name again: the box no longer asks for a longer name's width.
    combo->setCurrentIndex(0);
    settle();
    ASSERT_LT(combo->BoxWidthFor(combo->currentText()), widestWhole);
    // The size hint shrinks back below the widest, so a long name chosen once does not keep the
    // box wide.
    EXPECT_LT(combo->minimumSizeHint().width(), widestWhole);
    EXPECT_EQ(combo->toolTip(), QString());
}
