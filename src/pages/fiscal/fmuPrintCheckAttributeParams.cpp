/*
 * Builds the receipt-attribute print page as nineteen boxes, one for each of bits 0 to 18. It
 * passes them to TBitMaskPage with the settings field PrintAttributes and the caption for its
 * value.
 */
#include "fmuPrintCheckAttributeParams.h"

#include "common/text/Texts.h"
#include "driver/SettingsTables.h"

namespace {

std::vector<TBitMaskPage::TBit> Bits()
{
    // Box names and captions are parallel arrays indexed by bit: entry n of each belongs to bit n.
    // Adding a bit therefore means adding to both arrays and raising the loop bound.
    static const char* const names[] = {"chkAttribute0", "chkAttribute1", "chkAttribute2", "chkAttribute3",
        "chkAttribute4", "chkAttribute5", "chkAttribute6", "chkAttribute7", "chkAttribute8", "chkAttribute9",
        "chkAttribute10", "chkAttribute11", "chkAttribute12", "chkAttribute13", "chkAttribute14", "chkAttribute15",
        "chkAttribute16", "chkAttribute17", "chkAttribute18"};
    static const char* const captions[] = {
        "(1048) Наименование пользователя",
        "(1009) Адрес расчетов",
        "(1178) Место расчетов",
        "(1117) Эл. почта отправителя",
        "(1008) Тел. или адр. покупателя",
        "(1212) Признак предмета расчета",
        "(1060) Не печатать сайт ФНС",
        " (1102, 1103, 1104, 1105, 1106, 1107) Не печатать налог на весь чек целиком",
        " (1199, 1200) Не печатать ставку и сумму НДС за предмет расчета",
        "(1227) Не печатать наименование покупателя",
        (" (1222, 1223, 1005, 1016, 1026, 1044, 1073, 1074, 1075) Не печатать признак и данные агента по предмету "
         "расчета"),
        " (1224, 1171, 1225, 1226) Не печатать данные и ИНН поставщика",
        "(1229) Не печатать акциз",
        "(1230) Не печатать код страны происхождения",
        "(1038, 1042) Печатать номер смены и номер чека в смене",
        " (2106) Не печатать результат проверки КТ",
        "(1055) Печатать СНО на 6, 7 и 9 форматах чека",
        "(1208) (ФФД 1.2) Не печатать меру количества предмета расчета",
        "(1228) (ФФД 1.2) Печатать ИНН покупателя",
    };
    std::vector<TBitMaskPage::TBit> bits;
    // The bound 19 is the length of both arrays; a larger bound would read past their ends.
    for (int bit = 0; bit < 19; ++bit)
        bits.push_back({bit, names[bit], GetRes(captions[bit])});
    return bits;
}

} // namespace

TfmPrintCheckAttributeParams::TfmPrintCheckAttributeParams(QWidget* parent)
    : TBitMaskPage(
        parent, GetRes("Печать реквизитов"), SettingsTable::PrintAttributes, GetRes("Значение Т17 П12:"), Bits())
{ }
