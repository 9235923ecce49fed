/*
 * Builds the agent page and sends its values to the driver as fiscal tags, either bound to the
 * item just added or to the receipt as a whole. At item level single tags go through
 * FNSendTagOperation, and composite tags are opened with FNBeginSTLVTag, filled with AddTagStr and
 * closed with FNSendSTLVTagOperation; at document level every tag is sent on its own. Each button
 * click asks PositionLevel and calls the matching Send method, and UpdateLevel keeps the supplier
 * INN and name controls usable only at item level. A field goes out only when its box is checked,
 * and phone fields are split by SplitDelimitedText into one tag per number.
 */
#include "fmuFNAgent.h"

#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace Layouting;

namespace {

// Tag value types of the driver.
constexpr int TagTypeByte = 0;
constexpr int TagTypeString = 7;

// The agent sign has a separate tag at each level: TagAgentSignPosition is sent with the item,
// TagAgentSignDocument with the receipt.
constexpr int TagAgentSignPosition = 1222;
constexpr int TagAgentSignDocument = 1057;
constexpr int TagAgentData = 1223;
constexpr int TagSupplierData = 1224;
constexpr int TagSupplierPhone = 1171;
constexpr int TagSupplierName = 1225;
constexpr int TagSupplierINN = 1226;

// U+0000 does not count as blank, so outside quotes a NUL is not skipped and ends the split in
// SplitDelimitedText.
bool IsBlank(QChar c) { return c.unicode() >= 1 && c.unicode() <= 32; }

} // namespace

// Example: the text 12, "3,4",,5, gives the five parts "12", "3,4", "", "5" and "". The empty
// third part comes from the unquoted branch finding a comma straight away, and the last one comes
// from the trailing comma.
QStringList SplitDelimitedText(const QString& text)
{
    constexpr QChar delimiter = u',';
    constexpr QChar quote = u'"';
    QStringList parts;
    const qsizetype n = text.size();
    qsizetype p = 0;
    // Reading past the end returns a null QChar, so a closing quote that is the last character is
    // never taken for a doubled quote.
    auto at = [&](qsizetype i) { return i < n ? text[i] : QChar(); };
    while (p < n && IsBlank(text[p]))
        ++p;
    // The loop ends at the end of the text or at a NUL character that is not inside quotes.
    while (p < n && !at(p).isNull()) {
        QString part;
        if (text[p] == quote) {
            ++p;
            while (p < n) {
                if (text[p] == quote) {
                    // Two quotes in a row inside quotes stand for one quote character, and the
                    // scan steps over both.
                    if (at(p + 1) == quote) {
                        part += quote;
                        p += 2;
                        continue;
                    }
                    // This is the closing quote. If a quote is never closed, the part runs to the
                    // end of the text.
                    ++p;
                    break;
                }
                part += text[p++];
            }
        } else {
            const qsizetype start = p;
            // An unquoted part ends at a comma, a blank or a control character. A quote inside it
            // is kept as an ordinary character.
            while (p < n && text[p].unicode() > 32 && text[p] != delimiter)
                ++p;
            part = text.mid(start, p - start);
        }
        parts << part;
        // Blanks after a part are skipped. When the next character is not a comma, it starts a new
        // part, so "a b" gives two parts.
        while (p < n && IsBlank(text[p]))
            ++p;
        if (p < n && text[p] == delimiter) {
            // A comma at the very end adds an empty final part. Without this step the loop would
            // stop at the end of the text and the part would be lost.
            if (p + 1 >= n)
                parts << QString();
            do
                ++p;
            while (p < n && IsBlank(text[p]));
        }
    }
    return parts;
}

TfmFNAgent::TfmFNAgent(QWidget* parent) : TPage(parent)
{
    setWindowTitle(GetRes("Агент"));

    rbTagsPosition = NewRadio(this, "rbTagsPosition", GetRes("Передавать теги в составе позиции"), true);
    rbTagsDocument = NewRadio(this, "rbTagsDocument", GetRes("Передавать теги в составе документа"));
    Bind(rbTagsPosition, &QRadioButton::clicked, this, [this] { UpdateLevel(); });
    Bind(rbTagsDocument, &QRadioButton::clicked, this, [this] { UpdateLevel(); });

    static const char* const agentNames[]
        = {"chkAgent0", "chkAgent1", "chkAgent2", "chkAgent3", "chkAgent4", "chkAgent5", "chkAgent6"};
    static const char* const agentCaptions[]
        = {"Банк. пл. агент", "Банк. пл. субагент", "Пл. агент", "Пл. субагент", "Поверенный", "Комиссионер", "Агент"};
    // There are seven boxes, one for each bit of the agent sign, and their names and captions are
    // listed in bit order.
    for (size_t i = 0; i < chkAgent.size(); ++i)
        chkAgent[i] = NewCheckBox(this, agentNames[i], GetRes(agentCaptions[i]));

    // The "use" boxes have no caption and start checked, so every field is sent until its box is
    // cleared.
    auto use = [this](const char* name) { return NewCheckBox(this, name, QString(), true); };
    edt1075 = NewEdit(this, "edt1075");
    chkUse1075 = use("chkUse1075");
    edt1044 = NewEdit(this, "edt1044", {}, 24);
    chkUse1044 = use("chkUse1044");
    edt1073 = NewEdit(this, "edt1073");
    chkUse1073 = use("chkUse1073");
    edt1074 = NewEdit(this, "edt1074");
    chkUse1074 = use("chkUse1074");
    edt1026 = NewEdit(this, "edt1026", {}, 64);
    chkUse1026 = use("chkUse1026");
    edt1005 = NewEdit(this, "edt1005", {}, 256);
    chkUse1005 = use("chkUse1005");
    edt1016 = NewEdit(this, "edt1016", {}, 12);
    chkUse1016 = use("chkUse1016");
    edt1171 = NewEdit(this, "edt1171");
    chkUse1171 = use("chkUse1171");
    edt1225 = NewEdit(this, "edt1225", {}, 256);
    chkUse1225 = use("chkUse1225");
    edtSupplierINN = NewEdit(this, "edtSupplierINN", {}, 12);
    chkUse1226 = use("chkUse1226");

    // FAgentFields sets the order in which agent-data tags are added. Its multi flag is true only
    // for the three phone fields marked with *, whose text can hold several numbers.
    FAgentFields = {{{1075, true, edt1075, chkUse1075}, {1044, false, edt1044, chkUse1044},
        {1073, true, edt1073, chkUse1073}, {1074, true, edt1074, chkUse1074}, {1026, false, edt1026, chkUse1026},
        {1005, false, edt1005, chkUse1005}, {1016, false, edt1016, chkUse1016}}};

    QPushButton* btnFNSendAgentSign
        = NewButton(this, "btnFNSendAgentSign", GetRes("Передать признак агента"), [this] { AgentSignClick(); });
    QPushButton* btnSendAgentData
        = NewButton(this, "btnSendAgentData", GetRes("Передать данные агента"), [this] { AgentDataClick(); });
    btnSendSupplierINN
        = NewButton(this, "btnSendSupplierINN", GetRes("Передать ИНН поставщика"), [this] { SupplierINNClick(); });
    QPushButton* btnSendSupplierData
        = NewButton(this, "btnSendSupplierData", GetRes("Передать данные поставщика"), [this] { SupplierDataClick(); });
    QLabel* lbl10
        = NewLabel(this, "lbl10", GetRes("* Можно указать несколько телефонных номеров, разделив их запятой"));

    Column {
        Row {rbTagsPosition, rbTagsDocument, st},
        Group(GetRes("Признак агента"),
            Grid {
                {chkAgent[0], chkAgent[1], chkAgent[2], chkAgent[3]},
                {chkAgent[4], chkAgent[5], chkAgent[6]},
            }),
        Group(GetRes("Данные агента"),
            Form {
                {GetRes("Тел. оператора перевода*:"), edt1075, chkUse1075},
                {GetRes("Опер. плат. агента:"), edt1044, chkUse1044},
                {GetRes("Тел. плат. агента*:"), edt1073, chkUse1073},
                {GetRes("Тел. опер. по приему плат.*:"), edt1074, chkUse1074},
                {GetRes("Наим. операт. перевода:"), edt1026, chkUse1026},
                {GetRes("Адр. операт. перевода:"), edt1005, chkUse1005},
                {GetRes("ИНН операт. перевода:"), edt1016, chkUse1016},
            }),
        Group(GetRes("Данные поставщика"),
            Form {
                {GetRes("Тел. поставщика*:"), edt1171, chkUse1171},
                {GetRes("Наим. поставщика:"), edt1225, chkUse1225},
                {GetRes("ИНН поставщика:"), edtSupplierINN, chkUse1226},
            }),
        lbl10,
        Row {btnFNSendAgentSign, btnSendAgentData, btnSendSupplierINN, btnSendSupplierData, st},
        st,
    }
        .attachTo(this);
    // Sets the first enabled state to match the default item-level choice.
    UpdateLevel();
}

void TfmFNAgent::showEvent(QShowEvent* event)
{
    TPage::showEvent(event);
    // The level controls are set again each time the page is shown.
    UpdateLevel();
}

void TfmFNAgent::EnableButtons(bool value)
{
    TPage::EnableButtons(value);
    if (value)
        UpdateLevel();
}

bool TfmFNAgent::PositionLevel() const { return rbTagsPosition->isChecked(); }

void TfmFNAgent::UpdateLevel()
{
    const bool position = PositionLevel();
    // The supplier INN and name have no document-level send, so they can be edited only at item
    // level.
    edtSupplierINN->setEnabled(position);
    btnSendSupplierINN->setEnabled(position);
    edt1225->setEnabled(position);
    chkUse1225->setEnabled(position);
}

int TfmFNAgent::GetAgentSign() const
{
    // Bit i is set when chkAgent[i] is checked. For example, with boxes 2 and 4 checked the sign
    // is 4 + 16 = 20, and with none checked it is 0.
    int sign = 0;
    for (size_t bit = 0; bit < chkAgent.size(); ++bit)
        if (chkAgent[bit]->isChecked())
            sign |= 1 << bit;
    return sign;
}

bool TfmFNAgent::AnyAgentData() const
{
    // Only the agent-data boxes count here; the supplier boxes are left out.
    for (const TAgentField& field : FAgentFields)
        if (field.use->isChecked())
            return true;
    return false;
}

// ---- String tags ----

void TfmFNAgent::AddStrTag(TDriver& driver, int tag, const QString& text) { driver.AddTagStr(tag, text); }

void TfmFNAgent::AddStrMultiTag(TDriver& driver, int tag, const QString& text)
{
    // Each part is trimmed. For a quoted part this also removes blanks inside the quotes, so " 123
    // " in quotes becomes "123". An empty text adds no tag.
    for (const QString& part : SplitDelimitedText(text))
        AddStrTag(driver, tag, part.trimmed());
}

void TfmFNAgent::SendStrTag(TDriver& driver, int tag, const QString& text) { driver.SendTagStr(tag, text); }

void TfmFNAgent::SendStrMultiTag(TDriver& driver, int tag, const QString& text)
{
    for (const QString& part : SplitDelimitedText(text))
        SendStrTag(driver, tag, part.trimmed());
}

// ---- Item level ----

void TfmFNAgent::SendAgentSign(TDriver& driver, int tag, int (TDriver::*send)())
{
    // The driver takes the tag from its number, type and value properties, so all three are set
    // before the send method is called.
    driver.setTagNumber(tag);
    driver.setTagType(TagTypeByte);
    driver.setTagValueInt(GetAgentSign());
    Check((driver.*send)());
}

void TfmFNAgent::SendAgentSignPosition(TDriver& driver)
{
    SendAgentSign(driver, TagAgentSignPosition, &TDriver::FNSendTagOperation);
}

void TfmFNAgent::SendAgentDataPosition(TDriver& driver)
{
    if (!AnyAgentData())
        return;
    // Returning above means FNBeginSTLVTag is never called with no child to add, so no empty
    // composite tag is opened.
    driver.setTagNumber(TagAgentData);
    Check(driver.FNBeginSTLVTag());
    for (const TAgentField& field : FAgentFields) {
        if (!field.use->isChecked())
            continue;
        if (field.multi)
            AddStrMultiTag(driver, field.tag, field.edit->text());
        else
            AddStrTag(driver, field.tag, field.edit->text());
    }
    // Closes the composite tag and sends it bound to the current item.
    Check(driver.FNSendSTLVTagOperation());
}

void TfmFNAgent::SendSupplierINN(TDriver& driver)
{
    // When the box is unchecked, no tag is set up or sent at all.
    if (!chkUse1226->isChecked())
        return;
    driver.setTagNumber(TagSupplierINN);
    driver.setTagType(TagTypeString);
    driver.setTagValueStr(edtSupplierINN->text());
    Check(driver.FNSendTagOperation());
}

void TfmFNAgent::SendSupplierDataPosition(TDriver& driver)
{
    // The composite tag is opened even when neither box is checked. SupplierDataClick returns
    // before this in that case.
    driver.setTagNumber(TagSupplierData);
    Check(driver.FNBeginSTLVTag());
    if (chkUse1171->isChecked())
        AddStrMultiTag(driver, TagSupplierPhone, edt1171->text());
    if (chkUse1225->isChecked())
        AddStrTag(driver, TagSupplierName, edt1225->text());
    Check(driver.FNSendSTLVTagOperation());
}

// ---- Document level ----

void TfmFNAgent::SendAgentSignDocument(TDriver& driver)
{
    // Uses the same sign value as the item level, but sends it with FNSendTag so that it belongs
    // to the receipt rather than to an item.
    SendAgentSign(driver, TagAgentSignDocument, &TDriver::FNSendTag);
}

void TfmFNAgent::SendAgentDataDocument(TDriver& driver)
{
    // There is no composite tag at document level. Each selected field is sent as its own tag, and
    // a phone field is sent once per number.
    for (const TAgentField& field : FAgentFields) {
        if (!field.use->isChecked())
            continue;
        if (field.multi)
            SendStrMultiTag(driver, field.tag, field.edit->text());
        else
            SendStrTag(driver, field.tag, field.edit->text());
    }
}

void TfmFNAgent::SendSupplierDataDocument(TDriver& driver)
{
    // Only the supplier phones are sent at this level. The supplier name controls are disabled
    // here by UpdateLevel.
    if (chkUse1171->isChecked())
        SendStrMultiTag(driver, TagSupplierPhone, edt1171->text());
}

// ---- Buttons ----

void TfmFNAgent::AgentSignClick()
{
    // The bracket supplies the driver for the whole click and is released when the method returns.
    const TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    if (PositionLevel())
        SendAgentSignPosition(driver);
    else
        SendAgentSignDocument(driver);
}

void TfmFNAgent::AgentDataClick()
{
    const TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    if (PositionLevel())
        SendAgentDataPosition(driver);
    else
        SendAgentDataDocument(driver);
}

void TfmFNAgent::SupplierINNClick()
{
    const TPageBracket bracket(*this);
    // There is no level check here, because UpdateLevel disables this button at document level.
    SendSupplierINN(bracket.driver());
}

void TfmFNAgent::SupplierDataClick()
{
    // This check runs before the bracket is taken, so a click with neither supplier box checked
    // does nothing.
    if (!chkUse1171->isChecked() && !chkUse1225->isChecked())
        return;
    const TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    if (PositionLevel())
        SendSupplierDataPosition(driver);
    else
        SendSupplierDataDocument(driver);
}
