/*
 * Builds the registration summary as lines of a TSlip. AddStr centres text or wraps it at the slip
 * width. AddPair lays out name-value lines either right-aligned across the width or with the name
 * padded to a second column. The name helpers turn codes and bit masks into labels.
 * BuildRegistrationSlip walks the parameters in a fixed order, adds the header fields when asked,
 * and skips lines that do not apply to the format version or to a first registration. Widths and
 * alignment must be set before lines are added, since each line is laid out as it is added.
 */
#include "Slip.h"

#include "common/numbers/Bits.h"
#include "common/text/ReasonCodes.h"
#include "common/text/ValueTexts.h"
#include "driver/FormatVersion.h"
#include "wizard/framework/Controller.h"
#include "wizard/registration/RegParams.h"

#include <algorithm>

void TSlip::AddStr(const QString& text, bool centred)
{
    if (centred) {
        // Integer halving puts the odd blank on the right: width 32 and a 19-character text give
        // an indent of 6. A text wider than the slip gets no indent and is not wrapped.
        const int indent = std::max(0, static_cast<int>((FWidth - text.size()) / 2));
        FLines << QString(indent, QLatin1Char(' ')) + text;
        return;
    }
    // A width below 1 would never consume the text: such a slip wraps at 1 character.
    const int width = std::max(FWidth, 1);
    // Width 32 and a 70-character text give lines of 32, 32 and 6 characters; an empty text adds
    // no line.
    for (qsizetype pos = 0; pos < text.size(); pos += width)
        FLines << text.mid(pos, width);
}

void TSlip::AddPair(const QString& name, const QString& value)
{
    if (!FRightAligned) {
        AddPair2(name, value);
        return;
    }
    // At least one blank keeps name and value apart: width 32, name 8 and value 10 give 14 blanks.
    // A longer pair then gets wrapped by AddStr.
    const int gap = std::max(1, static_cast<int>(FWidth - name.size() - value.size()));
    AddStr(name + QString(gap, QLatin1Char(' ')) + value);
}

void TSlip::AddPair2(const QString& name, const QString& value)
{
    // A name longer than the column is kept whole and the line is never wrapped, so it can run
    // past the slip width.
    const int gap = std::max(0, static_cast<int>(FWidth2 - name.size()));
    FLines << name + QString(gap, QLatin1Char(' ')) + QStringLiteral(": ") + value;
}

QString ReRegistrationReasonName(int code)
{
    switch (code) {
    case 1: return QStringLiteral("Замена ФН");
    case 2: return QStringLiteral("Замена ОФД");
    case 3: return QStringLiteral("Изменение реквизитов");
    case 4: return QStringLiteral("Изменение настроек ККТ");
    default: return {};
    }
}

QString FFDVersionName(int code)
{
    switch (code) {
    case FormatVersion::FFD10Beta: return QStringLiteral("ФФД 1.0 beta");
    case FormatVersion::FFD10New: return QStringLiteral("ФФД 1.0 new");
    case FormatVersion::FFD105: return QStringLiteral("ФФД 1.05");
    case FormatVersion::FFD11: return QStringLiteral("ФФД 1.1");
    case FormatVersion::FFD12: return QStringLiteral("ФФД 1.2");
    default: return {};
    }
}

void AddReasonCodesEx(TSlip& slip, quint32 mask)
{
    slip.AddStr(QStringLiteral("Расширенные коды причин изменения сведений о ККТ:"));
    // Bits set in the mask that have no entry in the list print nothing.
    for (const TReasonCode& code : ReasonCodes())
        if (TestBit(mask, code.bit))
            slip.AddStr(QStringLiteral("  %1 [%2]").arg(code.bit).arg(code.text));
}

namespace {

// One line " [name]" for each set bit of the mask that has a name.
void AddBitLines(TSlip& slip, quint32 mask, const QStringList& names)
{
    // The bit index is the name index, so bits at or above the number of names are not shown.
    for (int bit = 0; bit < names.size(); ++bit)
        if (TestBit(mask, bit))
            slip.AddStr(QStringLiteral(" [%1]").arg(names[bit]));
}

void AddWorkModes(TSlip& slip, const TRegParams& p)
{
    slip.AddStr(QStringLiteral("Режим работы"));
    const QStringList modes = {
        QStringLiteral("Шифрование"),
        QStringLiteral("Автономный режим"),
        QStringLiteral("Автоматический режим"),
        QStringLiteral("Примен. в сф. услуг"),
        QStringLiteral("Режим БСО"),
        QStringLiteral("Примен. в Интернет"),
        QStringLiteral("ККТ в общественном питании"),
        QStringLiteral("Оптовая торговля с организациями и ИП"),
    };
    for (int bit = 0; bit < modes.size(); ++bit) {
        if (!TestBit(p.WorkMode, bit))
            continue;
        slip.AddStr(QStringLiteral(" [%1]").arg(modes[bit]));
        // Bit 2 is automatic mode, so its automat number is added right after that mode's line.
        if (bit == 2)
            slip.AddPair(QStringLiteral(" Номер автомата"), p.AutomatNumber);
    }
    // The "not set" marker stands for no extended modes.
    if (p.WorkModeEx == TRegParams::NotSet)
        return;
    // Reached only when WorkModeEx is set. NotSet is 255, with all eight bits on, so without the
    // return above every extended mode would be listed.
    AddBitLines(slip, p.WorkModeEx,
        {
            QStringLiteral("Продажа подакцизного товара"),
            QStringLiteral("Проведение азартных игр"),
            QStringLiteral("Проведение лотереи"),
            QStringLiteral("Установка принтера в автомате"),
            QStringLiteral("Торговля маркированными товарами"),
            QStringLiteral("Ломбардная деятельность"),
            QStringLiteral("Страховая деятельность"),
            QStringLiteral("ККТ с торговым автоматом"),
        });
}

void AddAgents(TSlip& slip, const TRegParams& p)
{
    slip.AddStr(QStringLiteral("Признак агента"));
    // An empty mask prints one "no" line rather than leaving the heading bare.
    if (p.Agent == 0) {
        slip.AddStr(QStringLiteral(" Нет"));
        return;
    }
    AddBitLines(slip, p.Agent,
        {
            QStringLiteral("Банк. плат. агент"),
            QStringLiteral("Банк. плат. субагент"),
            QStringLiteral("Плат. агент"),
            QStringLiteral("Плат. субагент"),
            QStringLiteral("Поверенный"),
            QStringLiteral("Комиссионер"),
            QStringLiteral("Агент"),
        });
}

} // namespace

void BuildRegistrationSlip(TSlip& slip, bool header, const TRegParams& p)
{
    if (header) {
        slip.AddStr(QStringLiteral("ОТЧЕТ О РЕГИСТРАЦИИ"), true);
        slip.AddPair(QStringLiteral("Дата, Время:"), DateOrTimeStr(p.DateTime));
        slip.AddPair(QStringLiteral("Номер ФД:"), QString::number(p.DocNumber));
        slip.AddPair(QStringLiteral("ФПД:"), p.FiscalSign);
    }
    slip.AddPair(QStringLiteral("РНМ ККТ:"), p.RNM);
    slip.AddPair(QStringLiteral("ЗН ККТ:"), p.KKTSerial);
    slip.AddPair(QStringLiteral("ЗН ФН:"), p.FNSerial);
    slip.AddPair(QStringLiteral("Пользователь:"), p.User);
    slip.AddPair(QStringLiteral("ИНН пользователя:"), p.INN);
    slip.AddPair(QStringLiteral("Кассир:"), p.Cashier);
    if (!p.CashierINN.isEmpty())
        slip.AddPair(QStringLiteral("ИНН кассира:"), p.CashierINN);
    slip.AddPair(QStringLiteral("Адрес расчета:"), p.Address);
    slip.AddPair(QStringLiteral("Место расчета:"), p.PayPlace);
    slip.AddPair(QStringLiteral("E-mail отправит.:"), p.SenderEmail);
    slip.AddPair(QStringLiteral("Сайт налог. органа:"), p.TaxOfficeURL);
    slip.AddPair(QStringLiteral("Версия ФФД:"), FFDVersionName(p.FFD));
    // Only a re-registration on the same fiscal storage names its reason; with a new storage
    // RegisterKKT sends reason 1 regardless.
    if (!p.FirstTime && !p.NewFN)
        slip.AddPair(QStringLiteral("Причина перерегистр.:"), ReRegistrationReasonName(p.ReasonCode));
    // Extended reasons appear for any re-registration, with or without a new storage, from format
    // 1.1 on.
    if (!p.FirstTime && IsFFD11OrLater(p.FFD))
        AddReasonCodesEx(slip, p.ReasonCodesEx);
    slip.AddPair(QStringLiteral("Имя ОФД:"), p.OFDName);
    slip.AddPair(QStringLiteral("ИНН ОФД:"), p.OFDINN);
    if (!p.OFDUrl.isEmpty())
        slip.AddPair(QStringLiteral("Сайт ОФД:"), p.OFDUrl);
    slip.AddPair(QStringLiteral("Сервер ОФД:"), p.OFDServer);
    slip.AddPair(QStringLiteral("Порт ОФД:"), QString::number(p.OFDPort));
    if (IsFFD12OrLater(p.FFD)) {
        slip.AddPair(QStringLiteral("Сервер КМ:"), p.ServerKM);
        slip.AddPair(QStringLiteral("Порт КМ:"), QString::number(p.PortKM));
    }
    slip.AddStr(QStringLiteral("Системы налогообложения"));
    AddBitLines(slip, p.TaxSystem,
        {
            QStringLiteral("ОСН"),
            QStringLiteral("УСН доход"),
            QStringLiteral("УСН доход минус расход"),
            QStringLiteral("ЕНВД"),
            QStringLiteral("ЕСХН"),
            QStringLiteral("ПСН"),
        });
    AddWorkModes(slip, p);
    AddAgents(slip, p);
}

// Takes the parameters held by the controller, so the result follows whatever the steps have
// filled in so far.
void BuildRegistrationSlip(TSlip& slip, bool header) { BuildRegistrationSlip(slip, header, Controller().RegParams); }
