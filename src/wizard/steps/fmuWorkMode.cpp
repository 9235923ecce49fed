/*
 * Gathers the tax systems, work modes, extended modes, agent signs, automaton number, reason codes
 * and time zone for a registration. Each group of check boxes is an array of eight slots indexed
 * by bit. MaskOf and ShowMask convert between the boxes and the bit masks kept in the controller's
 * RegParams. FormShow enables the boxes the FFD version allows and shows the masks from RegParams,
 * and for a re-registration also from the register itself. Next refuses an empty tax system or
 * missing reason codes and asks about OSU-only modes. It then writes the chosen time zone to the
 * register and stores the rest in RegParams.
 */
#include "fmuWorkMode.h"

#include "common/errors/Dialogs.h"
#include "common/errors/Errors.h"
#include "common/numbers/Bits.h"
#include "common/numbers/IntText.h"
#include "common/widgets/FormBuilder.h"
#include "driver/Fendrix.h"
#include "driver/FormatVersion.h"
#include "driver/LogicalTables.h"
#include "driver/ResultCodes.h"
#include "wizard/driver/WizardDriver.h"
#include "wizard/framework/Controller.h"
#include "wizard/registration/fmuReasonCodes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Layouting;
using namespace wizard;

namespace {
// Value of the driver's OSU support status that CheckOSUSupport treats as not supported.
constexpr int OSUNotSupported = 255;
// Table and field that Next writes the chosen time zone to.
constexpr int TimeZoneTable = 17;
constexpr int TimeZoneField = 66;

// Combo captions in zone order. The trailing empty string gives the combo an item (index 11) that
// stands for no zone.
const QStringList& TimeZones()
{
    static const QStringList zones
        = {QStringLiteral("1-я часовая зона (МСК-1, UTC+2)"), QStringLiteral("2-я часовая зона (МСК, UTC+3)"),
            QStringLiteral("3-я часовая зона (МСК+1, UTC+4)"), QStringLiteral("4-я часовая зона (МСК+2, UTC+5)"),
            QStringLiteral("5-я часовая зона (МСК+3, UTC+6)"), QStringLiteral("6-я часовая зона (МСК+4, UTC+7)"),
            QStringLiteral("7-я часовая зона (МСК+5, UTC+8)"), QStringLiteral("8-я часовая зона (МСК+6, UTC+9)"),
            QStringLiteral("9-я часовая зона (МСК+7, UTC+10)"), QStringLiteral("10-я часовая зона (МСК+8, UTC+11)"),
            QStringLiteral("11-я часовая зона (МСК+9, UTC+12)"), QStringLiteral("")};
    return zones;
}

// The tooltips of the time zones by position; the empty last item has none.
const QStringList& TimeZoneHints()
{
    // Eleven hints, one per non-empty zone, so the empty item's index 11 falls outside this list
    // both in UpdateTimeZoneHint and in Next.
    static const QStringList hints = {
        QStringLiteral("1-я часовая зона (МСК-1, московское время минус 1 час, UTC+2):\r\nКалининградская область"),
        QStringLiteral(
            "2-я часовая зона (МСК, московское время, UTC+3):\r\nРеспублика Адыгея (Адыгея), Республика Дагестан, "
            "Донецкая Народная Республика, Республика Ингушетия,\r\nКабардино-Балкарская Республика, Республика "
            "Калмыкия, Карачаево-Черкесская Республика\r\nРеспублика Карелия, Республика Коми, Республика Крым, "
            "Луганская Народная Республика,\r\nРеспублика Марий Эл, Республика Мордовия, Республика Северная Осетия - "
            "Алания,\r\nРеспублика Татарстан (Татарстан), Чеченская Республика, Чувашская Республика - "
            "Чувашия,\r\nКраснодарский край, Ставропольский край, Архангельская область, Белгородская "
            "область,\r\nБрянская область, Владимирская область, Волгоградская область, Вологодская "
            "область,\r\nВоронежская область, Запорожская область, Ивановская область, Калужская область,\r\nКировская "
            "область, Костромская область, Курская область, Ленинградская область,\r\nЛипецкая область, Московская "
            "область, Мурманская область, Нижегородская область,\r\nНовгородская область, Орловская область, "
            "Пензенская область, Псковская область,\r\nРостовская область, Рязанская область, Смоленская область, "
            "Тамбовская область,\r\nТверская область, Тульская область, Херсонская область, Ярославская "
            "область,\r\nгорода федерального значения Москва, Санкт-Петербург, Севастополь и Ненецкий автономный "
            "округ"),
        QStringLiteral("3-я часовая зона (МСК+1, московское время плюс 1 час, UTC+4):\r\nУдмуртская Республика, "
                       "Астраханская область, Самарская область, Саратовская область и Ульяновская область"),
        QStringLiteral(
            "4-я часовая зона (МСК+2, московское время плюс 2 часа, UTC+5):\r\nРеспублика Башкортостан, Пермский край, "
            "Курганская область,\r\nОренбургская область, Свердловская область, Тюменская область,\r\nЧелябинская "
            "область, Ханты-Мансийский автономный округ - Югра и Ямало-Ненецкий автономный округ"),
        QStringLiteral("5-я часовая зона (МСК+3, московское время плюс 3 часа, UTC+6): Омская область"),
        QStringLiteral("6-я часовая зона (МСК+4, московское время плюс 4 часа, UTC+7):\r\nРеспублика Алтай, Республика "
                       "Тыва, Республика Хакасия, Алтайский край,\r\nКрасноярский край, Кемеровская область, "
                       "Новосибирская область и Томская область"),
        QStringLiteral(
            "7-я часовая зона (МСК+5, московское время плюс 5 часов, UTC+8): Республика Бурятия и Иркутская область"),
        QStringLiteral("8-я часовая зона (МСК+6, московское время плюс 6 часов, UTC+9):\r\nРеспублика Саха (Якутия) "
                       "(Алданский, Амгинский, Анабарский,\r\nБулунский, Верхневилюйский, Вилюйский, Горный, Жиганский "
                       "национальный эвенкийский,\r\nКобяйский, Ленский, Мегино-Кангаласский, Мирнинский, Намский, "
                       "Нерюнгринский,\r\nНюрбинский, Олекминский, Оленекский эвенкийский национальный, "
                       "Сунтарский,\r\nТаттинский, Томпонский, Усть-Алданский, Усть-Майский, "
                       "Хангаласский,\r\nЧурапчинский и Эвено-Бытантайский улусы (районы), город республиканского "
                       "значения Якутск), Забайкальский край и Амурская область"),
        QStringLiteral("9-я часовая зона (МСК+7, московское время плюс 7 часов, UTC+10):\r\nРеспублика Саха (Якутия) "
                       "(Верхоянский, Оймяконский и Усть-Янский улусы (районы),\r\nПриморский край, Хабаровский край и "
                       "Еврейская автономная область"),
        QStringLiteral("10-я часовая зона (МСК+8, московское время плюс 8 часов, UTC+11):\r\nРеспублика Саха (Якутия) "
                       "(Абыйский, Аллаиховский, Верхнеколымский,\r\nМомский, Нижнеколымский и Среднеколымский улусы "
                       "(районы),\r\nМагаданская область, Сахалинская область"),
        QStringLiteral("11-я часовая зона (МСК+9, московское время плюс 9 часов, UTC+12): Камчатский край и Чукотский "
                       "автономный округ")};
    return hints;
}

QString NoTimeZoneHint() { return QStringLiteral("Выберите часовой пояс, если необходимо"); }

// The mask of the checked boxes of an array indexed by bit.
quint8 MaskOf(const std::array<QCheckBox*, 8>& boxes)
{
    // Each checked box sets its own bit, and empty slots leave their bit at 0. For example, FTax
    // with boxes 0 and 4 checked gives 0b10001 = 17.
    quint8 mask = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (boxes[size_t(bit)] && boxes[size_t(bit)]->isChecked())
            SetBit(mask, bit);
    return mask;
}

// Shows the bits from..to of the mask in the boxes; a mask that is not set unchecks them.
void ShowMask(const std::array<QCheckBox*, 8>& boxes, int mask, int from = 0, int to = 7)
{
    // Bits outside from..to keep their boxes as they are; NotSet clears every box in the range
    // instead of testing its bits.
    for (int bit = from; bit <= to; ++bit)
        if (QCheckBox* box = boxes[size_t(bit)])
            box->setChecked(mask != TRegParams::NotSet && TestBit(quint32(mask), bit));
}

void EnableBoxes(const std::array<QCheckBox*, 8>& boxes, bool value, int from = 0, int to = 7)
{
    // Like ShowMask, touches only the boxes in from..to and skips empty slots.
    for (int bit = from; bit <= to; ++bit)
        if (QCheckBox* box = boxes[size_t(bit)])
            box->setEnabled(value);
}

QString OSUModesText()
{
    return QStringLiteral(
        " ККТ в обществ. питании,\r\n Опт. торговля с организациями и ИП,\r\n ККТ с торговым автоматом.\r\n"
        "Продолжить в любом случае?");
}
} // namespace

TfmWorkMode::TfmWorkMode(QWidget* parent)
    : TParamPage(parent), lblAgent(NewLabel(this, "lblAgent", QStringLiteral("Признак агента (ФФД 1.05)"))),
      lblAutomatNumber(NewLabel(this, "lblAutomatNumber", QStringLiteral("Номер автомата:"))),
      edtAutomatNumber(NewEdit(this, "edtAutomatNumber", {}, 20)),
      lblReasonCode(NewLabel(this, "lblReasonCode", QStringLiteral("Код причины перерегистрации:"))),
      cbReasonCode(NewCombo(this, "cbReasonCode",
          QStringList {QStringLiteral("2. Замена ОФД"), QStringLiteral("3. Изменение реквизитов"),
              QStringLiteral("4. Изменение настроек ККТ")})),
      lblReasonCodexEx(NewLabel(
          this, "lblReasonCodexEx", QStringLiteral("Расширенн. коды причин изменения сведений о ККТ (ФФД 1.2):"))),
      edtReasonCodes(NewEdit(this, "edtReasonCodes", QStringLiteral("0"), 20)),
      btnSelectReasonCodes(
          NewButton(this, "btnSelectReasonCodes", QStringLiteral("Выбрать коды..."), [this] { SelectReasonCodes(); })),
      lblTimeZone(NewLabel(this, "lblTimeZone", QStringLiteral("Часовая зона:"))),
      cbTimeZone(NewCombo(this, "cbTimeZone", TimeZones())),
      lblHint(NewLabel(this, "lblHint", QStringLiteral("Укажите нужные параметры и нажмите \"Далее\"")))
{
    // Names each box as prefix plus bit, e.g. chkTax4, and stores it in slot bit. FTax gets no box
    // for bit 3 and FAgent none for bit 7; MaskOf, ShowMask, EnableBoxes and the layout all test a
    // slot before using it.
    const auto box = [this](std::array<QCheckBox*, 8>& boxes, const char* prefix, int bit, const char* caption) {
        const QByteArray name = QByteArray(prefix) + QByteArray::number(bit);
        boxes[size_t(bit)] = NewCheckBox(this, name.constData(), QString::fromUtf8(caption));
    };
    box(FTax, "chkTax", 0, "ОСН");
    box(FTax, "chkTax", 1, "УСН доход");
    box(FTax, "chkTax", 2, "УСН доход минус расход");
    box(FTax, "chkTax", 4, "ЕСХН");
    box(FTax, "chkTax", 5, "ПСН");
    box(FWorkMode, "chkWorkMode", 0, "Шифрование");
    box(FWorkMode, "chkWorkMode", 1, "Автономный режим");
    box(FWorkMode, "chkWorkMode", 2, "Автоматический режим");
    box(FWorkMode, "chkWorkMode", 3, "Применение в сфере услуг");
    box(FWorkMode, "chkWorkMode", 4, "Режим БСО");
    box(FWorkMode, "chkWorkMode", 5, "Применение в Интернет");
    box(FWorkMode, "chkWorkMode", 6, "ККТ в общественном питании (ФФД 1.2 + ОСУ)");
    box(FWorkMode, "chkWorkMode", 7, "Опт. торговля с организациями и ИП (ФФД 1.2 + ОСУ)");
    box(FWorkModeEx, "chkWorkModeEx", 0, "Продажа подакцизных товаров");
    box(FWorkModeEx, "chkWorkModeEx", 1, "Проведение азартных игр");
    box(FWorkModeEx, "chkWorkModeEx", 2, "Проведение лотереи");
    box(FWorkModeEx, "chkWorkModeEx", 3, "Установка принтера в автомате");
    box(FWorkModeEx, "chkWorkModeEx", 4, "Торговля маркиров. товарами (ФФД 1.2)");
    box(FWorkModeEx, "chkWorkModeEx", 5, "Ломбардная деятельность (ФФД 1.2)");
    box(FWorkModeEx, "chkWorkModeEx", 6, "Страховая деятельность (ФФД 1.2)");
    box(FWorkModeEx, "chkWorkModeEx", 7, "ККТ с торговым автоматом (ФФД 1.2 + ОСУ)");
    box(FAgent, "chkAgent", 0, "Банк. плат. агент");
    box(FAgent, "chkAgent", 1, "Банк. плат. субагент");
    box(FAgent, "chkAgent", 2, "Плат. агент");
    box(FAgent, "chkAgent", 3, "Плат. субагент");
    box(FAgent, "chkAgent", 4, "Поверенный");
    box(FAgent, "chkAgent", 5, "Комиссионер");
    box(FAgent, "chkAgent", 6, "Агент");
    // The reason codes are a decimal number that the dialog and Next parse, so only digits are
    // accepted.
    SetDigitKeyFilter(edtReasonCodes);
    cbTimeZone->setToolTip(NoTimeZoneHint());
    // The tooltip follows the chosen zone, falling back to the generic hint.
    Bind(cbTimeZone, &QComboBox::currentIndexChanged, this, [this] { UpdateTimeZoneHint(); });
    // Only the automatic-mode box (work-mode bit 2) drives the automaton number edit; clicking it
    // also clears the time zone.
    Bind(FWorkMode[2], &QCheckBox::clicked, this, [this] { UpdateAutomatControls(); });

    // Two columns, so that the step fits a 1024x768 screen: the tax systems above the agent
    // signs, the work modes above the extended ones.
    const auto add = [](std::vector<TLayoutItem>& items, const std::array<QCheckBox*, 8>& boxes) {
        // Boxes go in bit order, skipping empty slots, so the columns follow the bit numbering.
        for (QCheckBox* b : boxes)
            if (b)
                items.emplace_back(b);
    };
    std::vector<TLayoutItem> left {NewLabel(this, "lblTax", QStringLiteral("Системы налогообложения"))};
    add(left, FTax);
    left.insert(left.end(), {Space(8), lblAgent});
    add(left, FAgent);
    left.emplace_back(st);
    std::vector<TLayoutItem> right {NewLabel(this, "lblWorkMode", QStringLiteral("Режим работы"))};
    add(right, FWorkMode);
    add(right, FWorkModeEx);
    right.emplace_back(st);
    Column {
        Row {Column(std::move(left)), Space(16), Column(std::move(right)), st},
        Grid {
            {lblAutomatNumber, edtAutomatNumber},
            {lblReasonCode, cbReasonCode},
            {lblReasonCodexEx, Row {edtReasonCodes, btnSelectReasonCodes}},
            {lblTimeZone, cbTimeZone},
        }
            .stretchColumn(1),
        lblHint,
        st,
    }
        .attachTo(this);
}

void TfmWorkMode::UpdateAutomatControls()
{
    // The zone is cleared on every call, so a zone picked before toggling automatic mode has to be
    // picked again.
    cbTimeZone->setCurrentIndex(-1);
    edtAutomatNumber->setEnabled(FWorkMode[2]->isChecked());
}

void TfmWorkMode::UpdateTimeZoneHint()
{
    // Both -1 (nothing chosen) and 11 (the empty item) fall back to the generic hint.
    const int index = cbTimeZone->currentIndex();
    cbTimeZone->setToolTip(index >= 0 && index < TimeZoneHints().size() ? TimeZoneHints()[index] : NoTimeZoneHint());
}

void TfmWorkMode::FormShow()
{
    const TRegParams& params = Controller().RegParams;
    const bool ffd12 = IsFFD12OrLater(params.FFD);
    // Called here so the number edit follows the box before any mask is shown, and again at the
    // end because ShowMask may have changed bit 2.
    UpdateAutomatControls();
    // Extended-mode bits 4..7 and work-mode bits 6..7 are enabled only from FFD 1.2.
    EnableBoxes(FWorkModeEx, ffd12, 4, 7);
    EnableBoxes(FWorkMode, ffd12, 6, 7);
    // Reason codes belong to a re-registration, so they are disabled on a first registration.
    for (QWidget* w : std::initializer_list<QWidget*> {
             cbReasonCode, lblReasonCode, edtReasonCodes, lblReasonCodexEx, btnSelectReasonCodes})
        w->setEnabled(!params.FirstTime);
    // Agent signs are enabled only for FFD 1.05 exactly, not for later versions.
    lblAgent->setEnabled(IsFFD105(params.FFD));
    EnableBoxes(FAgent, IsFFD105(params.FFD));

    ShowMask(FTax, params.TaxSystem);
    ShowMask(FWorkMode, params.WorkMode);
    // Below FFD 1.2, bits 4..7 of the extended mask are not shown, so those disabled boxes keep
    // whatever state they had.
    ShowMask(FWorkModeEx, params.WorkModeEx, 0, 3);
    if (ffd12)
        ShowMask(FWorkModeEx, params.WorkModeEx, 4, 7);
    // With no agent mask chosen yet, the register's stored mask is shown; the guard covers just
    // that read.
    if (params.Agent == TRegParams::NotSet) {
        const TDisconnectGuard disconnect;
        ShowMask(FAgent, ReadFiscalIntSafe(FiscalTable::AgentMask));
    } else {
        ShowMask(FAgent, params.Agent);
    }
    // The single reason code applies only when this is neither a first registration nor one with a
    // new FN.
    const bool reregistration = !params.FirstTime && !params.NewFN;
    lblReasonCode->setVisible(reregistration);
    cbReasonCode->setVisible(reregistration);
    if (!params.FirstTime)
        ReadRegisterValues();
    UpdateAutomatControls();
}

// The values the register already holds, for a re-registration.
void TfmWorkMode::ReadRegisterValues()
{
    const TDisconnectGuard disconnect;
    const TRegParams& params = Controller().RegParams;
    const bool model19 = IsUModel19();
    // The automaton number is read only when OFD exchange is enabled and IsUModel19 is false.
    if (params.OFDEnabled && !model19)
        edtAutomatNumber->setText(ReadTableStr(AutomatTable::Number, AutomatTable::Row, AutomatTable::AutomatNumber));
    if (!model19) {
        const int ex = ReadFiscalIntSafe(FiscalTable::WorkModeEx);
        // Values from the register replace the extended boxes even if RegParams already held a
        // mask.
        ShowMask(FWorkModeEx, ex, 0, 3);
        if (IsFFD12OrLater(params.FFD))
            ShowMask(FWorkModeEx, ex, 4, 7);
    }
    TFendrix& driver = Driver();
    // Work mode and tax type from the register fill only masks the user has not set yet, and only
    // when the fiscalization result query returns 0.
    if (driver.FNGetFiscalizationResult() == 0) {
        if (params.WorkMode == TRegParams::NotSet)
            ShowMask(FWorkMode, driver.WorkMode());
        if (params.TaxSystem == TRegParams::NotSet)
            ShowMask(FTax, driver.TaxType());
    }
}

void TfmWorkMode::SelectReasonCodes()
{
    // The text is parsed as a 64-bit number and cut to 32 bits for the dialog, matching the parse
    // in Next.
    const quint32 code = quint32(StrToInt64(edtReasonCodes->text()));
    TfmReasonCodes& dialog = ReasonCodesDialog();
    dialog.SetCode(code);
    // The edit changes only on Accept, so Cancel keeps the previous codes.
    if (dialog.exec() == QDialog::Accepted)
        edtReasonCodes->setText(QString::number(dialog.GetCode()));
}

bool TfmWorkMode::CheckOSUSupport()
{
    const TDisconnectGuard disconnect;
    // With no OSU-only box checked (extended bit 7, work-mode bits 6 and 7), the register is not
    // queried at all.
    if (!FWorkModeEx[7]->isChecked() && !FWorkMode[6]->isChecked() && !FWorkMode[7]->isChecked())
        return true;
    TFendrix& driver = Driver();
    const int result = driver.FNGetOSUSupportStatus();
    QString question;
    // A firmware without the query and an FN reporting OSUNotSupported give different warnings
    // that list the same modes; any other status asks nothing.
    if (IsOSUQueryMissing(result))
        question
            = QStringLiteral("Текущая прошивка ККТ \r\nне поддерживает следующие параметры: \r\n") + OSUModesText();
    else if (driver.FNOSUSupportStatus() == OSUNotSupported)
        question
            = QStringLiteral("ФН не поддерживает ОСУ.\r\nСледующие параметры не поддерживаются:\r\n") + OSUModesText();
    if (question.isEmpty())
        return true;
    // Cancel is the default button, and choosing it returns false.
    return Dialogs().message(
               TMsgIcon::Warning, QStringLiteral("Внимание"), question, TMsgButtons::OkCancel, TMsgResult::Cancel)
        != TMsgResult::Cancel;
}

void TfmWorkMode::Next()
{
    TController& controller = Controller();
    TRegParams& params = controller.RegParams;
    const quint8 tax = MaskOf(FTax);
    // At least one tax system box must be checked.
    if (tax == 0)
        RaiseError(QStringLiteral("Внимание!\r\nВыберите систему налогообложения"));
    const quint32 reasons = quint32(StrToInt64(edtReasonCodes->text()));
    // From FFD 1.2, a re-registration needs a nonzero extended reason mask; the message points to
    // code 32 when no listed reason fits.
    if (IsFFD12OrLater(params.FFD) && !params.FirstTime && reasons == 0)
        RaiseError(QStringLiteral(
            "Внимание!\r\nНе выбрана ни один из расширенных кодов\r\nпричин изменения сведений о ККТ.\r\n"
            "Если причины нет в списке, укажите \"32. Иные причины\""));
    // Declining the OSU warning aborts before the zone is written or anything is stored.
    if (!CheckOSUSupport())
        Abort();
    // The empty last item stands for no zone.
    const int zone = cbTimeZone->currentIndex();
    // Indices 0..10 are written as 1..11, e.g. the second item (index 1) is written as 2. The
    // empty item and no choice write nothing.
    if (zone >= 0 && zone < TimeZoneHints().size()) {
        const TDisconnectGuard disconnect;
        WriteTableInt(TimeZoneTable, 1, TimeZoneField, zone + 1);
    }
    params.WorkMode = MaskOf(FWorkMode);
    params.WorkModeEx = MaskOf(FWorkModeEx);
    params.TaxSystem = tax;
    params.AutomatNumber = edtAutomatNumber->text();
    // Combo index 0..2 maps to codes 2..4, the leading numbers of its items.
    params.ReasonCode = cbReasonCode->currentIndex() + 2;
    // Stored for every FFD, even when FormShow disabled the agent boxes.
    params.Agent = MaskOf(FAgent);
    params.ReasonCodesEx = reasons;
    controller.NextPageClass = TPageClass("TfmFiscalizationBefore");
}
