// The agent page: the tags of each button at item and at document level, and the splitting
// of the phone number lists.
#include "ReceiptPageFixture.h"

namespace {

void UntickAll(QWidget& page)
{
    // Unticks the ten tag boxes so each test ticks only the tags it sends; the agent sign boxes
    // stay as they are.
    for (const char* box : {"chkUse1075", "chkUse1044", "chkUse1073", "chkUse1074", "chkUse1026", "chkUse1005",
             "chkUse1016", "chkUse1171", "chkUse1225", "chkUse1226"})
        page.findChild<QCheckBox*>(QString::fromLatin1(box))->setChecked(false);
}

} // namespace

TEST(SplitDelimitedText, SplitsLikeALenientCommaList)
{
    const struct {
        const char* text;
        QStringList parts;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"+7 495 123-45-67, 8800", {"+7", "495", "123-45-67", "8800"}},
        {"\"+7 495 123-45-67\", 8800", {"+7 495 123-45-67", "8800"}},
        {"a,", {"a", ""}},
        {"a,,b", {"a", "", "b"}},
        {" \"x \"\"y\"\", z\" ,b", {"x \"y\", z", "b"}},
        {"\"open", {"open"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitDelimitedText(QString::fromUtf8(c.text)), c.parts) << c.text;
}

TEST_F(TReceiptPagesTest, AgentButtonsAtItemLevel)
{
    openReceiptWithItem();
    // Agents 0 and 4 give the sign 1 + 16 = 17 sent as tag 1222.
    tick(*agent, "chkAgent0");
    tick(*agent, "chkAgent4");
    UntickAll(*agent);
    tick(*agent, "chkUse1044");
    tick(*agent, "chkUse1073");
    tick(*agent, "chkUse1016");
    setText(*agent, "edt1044", "Перевод");
    // "1 2," splits into "1", "2" and an empty part, so three 1073 tags are added, the last one
    // empty.
    setText(*agent, "edt1073", "1 2,");
    setText(*agent, "edt1016", "123456789012");
    const struct {
        const char* button;
        QString journal;
    } cases[] = {
        {"btnFNSendAgentSign", "TagNumber=1222; TagType=0; TagValueInt=17; FNSendTagOperation→0"},
        {"btnSendAgentData",
            "TagNumber=1223; FNBeginSTLVTag→0; " + StrTag(1044, "Перевод", "FNAddTag") + "; "
                + StrTag(1073, "1", "FNAddTag") + "; " + StrTag(1073, "2", "FNAddTag") + "; "
                + StrTag(1073, "", "FNAddTag") + "; " + StrTag(1016, "123456789012", "FNAddTag")
                + "; FNSendSTLVTagOperation→0"},
        // Neither supplier box ticked: nothing at all.
        {"btnSendSupplierData", ""},
        {"btnSendSupplierINN", ""},
    };
    // Each button is clicked with a cleared journal, so a case's journal holds only that button's
    // calls.
    for (const auto& c : cases) {
        clearJournal();
        click(*agent, c.button);
        EXPECT_EQ(journal(), c.journal) << c.button;
    }

    tick(*agent, "chkUse1225");
    tick(*agent, "chkUse1226");
    setText(*agent, "edt1225", "ООО Ромашка");
    setText(*agent, "edtSupplierINN", "7700000000");
    clearJournal();
    click(*agent, "btnSendSupplierData");
    EXPECT_EQ(journal(),
        "TagNumber=1224; FNBeginSTLVTag→0; " + StrTag(1225, "ООО Ромашка", "FNAddTag") + "; FNSendSTLVTagOperation→0");
    clearJournal();
    click(*agent, "btnSendSupplierINN");
    // The supplier INN goes out as one tag on its own, not inside an STLV bracket.
    EXPECT_EQ(journal(), StrTag(1226, "7700000000", "FNSendTagOperation"));

    // With no agent-data box ticked nothing is sent; the sign without bits is 0.
    UntickAll(*agent);
    tick(*agent, "chkAgent0", false);
    tick(*agent, "chkAgent4", false);
    clearJournal();
    click(*agent, "btnSendAgentData");
    click(*agent, "btnFNSendAgentSign");
    // The agent data button sent nothing with no box ticked, so only the sign, now 0, is in the
    // journal.
    EXPECT_EQ(journal(), "TagNumber=1222; TagType=0; TagValueInt=0; FNSendTagOperation→0");
    EXPECT_EQ(dialogs->messages(), QStringList());

    // Every tag went to the receipt's item.
    const QList<TEmuReceiptItem> items = EmuReceipts::Items(device());
    QList<int> tags;
    for (const TEmuFNTag& tag : items.last().item.tags)
        tags << tag.number;
    // The tags in the order sent: sign, agent data, supplier data, INN, and the second sign of 0.
    EXPECT_EQ(tags, (QList<int> {1222, 1223, 1224, 1226, 1222}));
}

TEST_F(TReceiptPagesTest, AgentButtonsAtDocumentLevel)
{
    device().state<TEmuFNState>().openDocument = EmuFN::DocReceipt; // document-level tags need one
    auto* inn = control<QPushButton>(*agent, "btnSendSupplierINN");
    // At document level the supplier INN button and the 1225 box and field are disabled.
    control<QRadioButton>(*agent, "rbTagsDocument")->click();
    EXPECT_FALSE(inn->isEnabled());
    EXPECT_FALSE(control<QLineEdit>(*agent, "edt1225")->isEnabled());
    EXPECT_FALSE(control<QCheckBox>(*agent, "chkUse1225")->isEnabled());

    // Agent 6 gives the sign 1 << 6 = 64.
    tick(*agent, "chkAgent6");
    UntickAll(*agent);
    tick(*agent, "chkUse1075");
    tick(*agent, "chkUse1026");
    tick(*agent, "chkUse1171");
    tick(*agent, "chkUse1225"); // disabled, and tag 1225 has no document-level form
    // The quoted part keeps "+7 999 000" whole, so two 1075 tags are sent.
    setText(*agent, "edt1075", "\"+7 999 000\",8800");
    setText(*agent, "edt1026", "Оператор");
    setText(*agent, "edt1171", "");
    setText(*agent, "edt1225", "Поставщик");
    const struct {
        const char* button;
        QString journal;
    } cases[] = {
        {"btnFNSendAgentSign", "TagNumber=1057; TagType=0; TagValueInt=64; FNSendTag→0"},
        {"btnSendAgentData",
            StrTag(1075, "+7 999 000", "FNSendTag") + "; " + StrTag(1075, "8800", "FNSendTag") + "; "
                + StrTag(1026, "Оператор", "FNSendTag")},
        {"btnSendSupplierData", ""}, // an empty phone list sends nothing
    };
    for (const auto& c : cases) {
        clearJournal();
        click(*agent, c.button);
        EXPECT_EQ(journal(), c.journal) << c.button;
    }
    setText(*agent, "edt1171", "1,2");
    clearJournal();
    click(*agent, "btnSendSupplierData");
    EXPECT_EQ(journal(), StrTag(1171, "1", "FNSendTag") + "; " + StrTag(1171, "2", "FNSendTag"));

    // The supplier INN button stays disabled after another button's bracket ends.
    EXPECT_FALSE(inn->isEnabled());
    control<QRadioButton>(*agent, "rbTagsPosition")->click();
    EXPECT_TRUE(inn->isEnabled());
}

TEST_F(TReceiptPagesTest, RefusedTagEndsTheRestSilently)
{
    UntickAll(*agent);
    tick(*agent, "chkUse1044");
    tick(*agent, "chkUse1005");
    control<QRadioButton>(*agent, "rbTagsDocument")->click();
    device().state<TEmuFNState>().openDocument = 0; // no open receipt: the first tag is refused
    click(*agent, "btnSendAgentData");
    // Only the first tag is tried; its refusal with 2 stops the rest, 1005 is never sent and no
    // message is shown.
    EXPECT_EQ(journal(), "TagNumber=1044; TagType=7; TagValueStr=; FNSendTag→2");
    EXPECT_EQ(dialogs->messages(), QStringList());
    EXPECT_TRUE(control<QPushButton>(*agent, "btnSendAgentData")->isEnabled());
}
