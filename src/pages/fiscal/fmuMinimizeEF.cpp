/*
 * Builds the page's bit list from a static table and hands it to TBitMaskPage, together with the
 * settings field MinimizeEF and the caption for its value.
 */
#include "fmuMinimizeEF.h"

#include "common/text/Texts.h"
#include "driver/SettingsTables.h"

namespace {

std::vector<TBitMaskPage::TBit> Bits()
{
    // The rows are static and so are built once. Bits 6 to 9 have no row.
    static const struct {
        int bit;
        const char* name;
        const char* lead;
        const char* tagName;
        const char* tail;
    } rows[] = {
        {0, "chkBit0", "Не формировать тег 1048  ", "Наименование пользователя", ""},
        {1, "chkBit1", "Не формировать тег 1018 ", "ИНН пользователя", ""},
        {2, "chkBit2", "Не формировать тег 1009 ", "Адрес расчетов", ""},
        {3, "chkBit3", "Не формировать тег 1187 ", "Место расчетов", ""},
        {4, "chkBit4", "Не формировать тег 1200 ", "Сумма НДС за предмет расчета", ""},
        {5, "chkBit5", "Не формировать автоматически тег 1212 ", "Признак предмета расчета", " (только для ФФД 1.05)"},
        {10, "chkBit10", "Не формировать тег 1199 ", "Ставка НДС", ""},
        {11, "chkBit11", "Не формировать тег 1060 ", "Адрес сайта ФНС", ""},
        {12, "chkBit12", "Формировать тег 1200 ", "Сумма НДС за предмет расчета", ""},
    };
    std::vector<TBitMaskPage::TBit> bits;
    for (const auto& row : rows)
        bits.push_back({row.bit, row.name,
            GetRes(row.lead) + u'"' + GetRes(row.tagName) + u'"' + (*row.tail ? GetRes(row.tail) : QString())});
    return bits;
}

} // namespace

TfmMinimizeEF::TfmMinimizeEF(QWidget* parent)
    : TBitMaskPage(parent, GetRes("Минимизация ЭФ"), SettingsTable::MinimizeEF, GetRes("Значение Т17 П28:"), Bits())
{ }
