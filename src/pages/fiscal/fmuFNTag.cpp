/*
 * Builds the tag page: a tag number, a type chosen from a list, and one value field per kind of
 * value. Only the fields the selected type uses are enabled. UpdateFields keeps that enabled set
 * in step with the type on construction, on every show and on every list change. Before a send,
 * UpdateDrvObject copies the number, the type and only the enabled values into the driver. Reading
 * a description goes the other way: the driver's type, length and text are written back into the
 * fields, which re-runs the enabling.
 */
#include "fmuFNTag.h"

#include "common/numbers/Hex.h"
#include "common/numbers/IntText.h"
#include "common/numbers/NumberTexts.h"
#include "common/text/Texts.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Driver.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimeEdit>

using namespace Layouting;

namespace {

// The value fields a tag type uses.
struct TTypeFields {
    // One flag per value field of the page, in the order integer, string, date and time, FVLN,
    // binary, length.
    bool integer, string, dateTime, fvln, bin, length;
};

// The fields of a type code; false for a code the page does not know.
bool FieldsOfType(int code, TTypeFields& fields)
{
    // Codes 3 and 5 take a binary value and its byte length, and 11 takes an FVLN value and its
    // length. Codes 8 and 9 enable no value field at all. Any other code returns false and leaves
    // the flags unassigned.
    switch (code) {
    case 0:
    case 1:
    case 2: fields = {true, false, false, false, false, false}; return true;
    case 3:
    case 5: fields = {false, false, false, false, true, true}; return true;
    case 11: fields = {false, false, false, true, false, true}; return true;
    case 6: fields = {false, false, true, false, false, false}; return true;
    case 7: fields = {false, true, false, false, false, false}; return true;
    case 8:
    case 9: fields = {}; return true;
    default: return false;
    }
}

} // namespace

TfmFNTag::TfmFNTag(QWidget* parent) : TPage(parent)
{
    setWindowTitle(GetRes("Теги ОФД"));

    edtTagNumber = NewEdit(this, "edtTagNumber", QStringLiteral("0"));
    cbTagType = NewCombo(this, "cbTagType",
        {{GetRes("0. Тип Byte"), 0}, {GetRes("1. Тип Uint16"), 1}, {GetRes("2. Тип UInt32"), 2},
            {GetRes("3. Тип VLN"), 3}, {GetRes("11. Тип FVLN"), 11}, {GetRes("5. Тип \"битовое поле\""), 5},
            {GetRes("6. Тип UnixTime\""), 6}, {GetRes("7. Тип \"строка\"\""), 7}, {GetRes("8. Тип STLV"), 8},
            {GetRes("9. Тип ByteArray"), 9}});
    edtTagDescription = NewOutputEdit(this, "edtTagDescription");
    edtTagValueInt = NewEdit(this, "edtTagValueInt", QStringLiteral("0"));
    edtTagValueStr = NewEdit(this, "edtTagValueStr", QStringLiteral(" "));
    dtPickerDate = NewDateEdit(this, "dtPickerDate", QDate(2019, 3, 12));
    dtPickerTime = NewTimeEdit(this, "dtPickerTime", QTime(12, 0));
    edtTagVAlueFVLN = NewEdit(this, "edtTagVAlueFVLN", QStringLiteral("0"));
    edtTagValueBin = NewEdit(this, "edtTagValueBin", QStringLiteral("0"));
    edtTagValueLength = NewEdit(this, "edtTagValueLength", QStringLiteral("0"));
    // Both signals lead to the same refresh. One fires when the user picks an item, even the
    // current one; the other fires on any index change, including one made by code. Refreshing
    // twice does no harm.
    Bind(cbTagType, &QComboBox::activated, this, [this] { UpdateFields(); });
    Bind(cbTagType, &QComboBox::currentIndexChanged, this, [this] { UpdateFields(); });

    QPushButton* btnFNSendTag = NewButton(this, "btnFNSendTag", GetRes("Отправить тег"), [this] { SendTag(); });
    QPushButton* btnSendTagOperation = NewButton(
        this, "btnSendTagOperation", GetRes("Отпр. тег привязанный к операции"), [this] { SendTagOperation(); });
    QPushButton* btnFNGetTagDescription
        = NewButton(this, "btnFNGetTagDescription", GetRes("Получить описание тега"), [this] { GetTagDescription(); });
    QPushButton* btnSetCurrent
        = NewButton(this, "btnSetCurrent", GetRes("Текущие дата и время"), [this] { SetCurrent(); });

    Column {
        Form {
            {GetRes("Номер тега:"), edtTagNumber},
            {GetRes("Тип тега:"), cbTagType},
            {GetRes("Описание:"), edtTagDescription},
            {GetRes("Значение тега целое:"), edtTagValueInt},
            {GetRes("Значение тега строка:"), edtTagValueStr},
            {GetRes("Значение тега дата и время:"), dtPickerDate, dtPickerTime, btnSetCurrent},
            {GetRes("Значение тега FVLN:"), edtTagVAlueFVLN},
            {GetRes("Значение тега BIN:"), edtTagValueBin},
            {GetRes("Длина значеня тега, байт:"), edtTagValueLength},
        },
        Row {btnFNSendTag, btnSendTagOperation, btnFNGetTagDescription, st},
        st,
    }
        .attachTo(this);
    // Sets the enabled fields for the type the list shows first.
    UpdateFields();
}

void TfmFNTag::showEvent(QShowEvent* event)
{
    TPage::showEvent(event);
    // Refreshes the enabled fields each time the page is shown.
    UpdateFields();
}

void TfmFNTag::UpdateFields()
{
    TTypeFields fields {};
    // For a code FieldsOfType does not know, every value field keeps its previous enabled state.
    if (!FieldsOfType(ComboCode(cbTagType), fields))
        return;
    edtTagValueInt->setEnabled(fields.integer);
    edtTagValueStr->setEnabled(fields.string);
    dtPickerDate->setEnabled(fields.dateTime);
    dtPickerTime->setEnabled(fields.dateTime);
    edtTagVAlueFVLN->setEnabled(fields.fvln);
    edtTagValueBin->setEnabled(fields.bin);
    edtTagValueLength->setEnabled(fields.length);
}

void TfmFNTag::SetTagType(int code)
{
    // A code with no list item clears the selection, which UpdateDrvObject later reports as an
    // error.
    if (!SetComboCode(cbTagType, code))
        cbTagType->setCurrentIndex(-1);
    UpdateFields();
}

void TfmFNTag::UpdateDrvObject(TDriver& driver)
{
    driver.setTagNumber(StrToInt(edtTagNumber->text()));
    // A list with nothing selected is reported as an error before the type is written.
    if (cbTagType->currentIndex() < 0)
        RaiseError(GetRes("Тип тега не выбран"));
    driver.setTagType(ComboCode(cbTagType));
    // Only enabled fields are copied, so for the kinds of value the type does not use, nothing is
    // written here.
    if (edtTagValueInt->isEnabled())
        driver.setTagValueInt(static_cast<int>(static_cast<quint32>(StrToInt64(edtTagValueInt->text()))));
    if (edtTagValueStr->isEnabled())
        driver.setTagValueStr(edtTagValueStr->text());
    if (edtTagVAlueFVLN->isEnabled())
        driver.setTagValueFVLND(StrToFloat(edtTagVAlueFVLN->text()));
    if (edtTagValueBin->isEnabled())
        driver.setTagValueBin(IntToBin(StrToInt64(edtTagValueBin->text()), StrToInt(edtTagValueLength->text())));
    // The date picker stands for both pickers, as UpdateFields enables them together. The time is
    // rebuilt from hours, minutes and seconds only, so milliseconds are dropped.
    if (dtPickerDate->isEnabled()) {
        const QTime time = dtPickerTime->time();
        driver.setTagValueDateTime(QDateTime(dtPickerDate->date(), QTime(time.hour(), time.minute(), time.second())));
    }
    if (edtTagValueLength->isEnabled())
        driver.setTagValueLength(StrToInt(edtTagValueLength->text()));
}

void TfmFNTag::SendTag()
{
    const TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // The fields are copied into the driver right before the send, so the tag goes out as it
    // stands on screen.
    UpdateDrvObject(driver);
    driver.FNSendTag();
}

void TfmFNTag::SendTagOperation()
{
    const TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    UpdateDrvObject(driver);
    driver.FNSendTagOperation();
}

void TfmFNTag::GetTagDescription()
{
    const TPageBracket bracket(*this);
    TDriver& driver = bracket.driver();
    // Only the tag number is copied; it is all the description request needs.
    driver.setTagNumber(StrToInt(edtTagNumber->text()));
    Check(driver.FNGetTagDescription());
    // The returned type selects its list item, or clears the selection if the list lacks that
    // code, and then re-runs the enabling.
    SetTagType(driver.TagType());
    edtTagValueLength->setText(QString::number(driver.TagValueLength()));
    edtTagDescription->setText(driver.TagDescription());
}

void TfmFNTag::SetCurrent()
{
    // One reading of the clock feeds both pickers, so the date and the time cannot fall on
    // opposite sides of midnight.
    const QDateTime now = QDateTime::currentDateTime();
    dtPickerDate->setDate(now.date());
    dtPickerTime->setTime(now.time());
}
