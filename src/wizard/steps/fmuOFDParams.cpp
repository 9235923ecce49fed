/*
 * OFD settings step. On show each edit takes a value already collected in the registration
 * parameters, or else one read from the register's OFD and fiscal tables or the tax service site.
 * That state is kept as the default snapshot. The template combo lists XML files from the
 * templates folder, the preferred one first: choosing a file fills the edits from it, choosing the
 * first item restores the snapshot, and buttons open or save template files. Next validates the
 * fields, copies them into the registration parameters and either writes the OFD server
 * (OFD-setting mode) or goes on to user parameters.
 */
#include "fmuOFDParams.h"

#include "common/errors/Dialogs.h"
#include "common/errors/Errors.h"
#include "common/numbers/IntText.h"
#include "common/widgets/FormBuilder.h"
#include "driver/FormatVersion.h"
#include "driver/LogicalTables.h"
#include "wizard/driver/WizardDriver.h"
#include "wizard/framework/Controller.h"
#include "wizard/framework/StepInput.h"
#include "wizard/registration/Checks.h"
#include "wizard/registration/OFDTemplates.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

using namespace Layouting;
using namespace wizard;

// The default tax office URL; Next asks for confirmation when the field differs from it.
const QString TaxServiceSite = QStringLiteral("www.nalog.gov.ru");

namespace {
// Data of the "choose a template" item; cbTemplateChange handles row 0 before it reads item data,
// so this code never selects a file.
constexpr int ChooseTemplateCode = 1000;
// A file whose path contains this name is moved to the front of the file list.
const QString PreferredTemplate = QStringLiteral("ЯРУС (ОФД-Я)");
const QString TemplateFilter = QStringLiteral("*.xml (*.xml);;*.* (*)");

QString Number(int value) { return QString::number(value); }

// A whole number, or 0 for a text that is not one.
int StrToIntDef0(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}
} // namespace

TfmOFDParams::TfmOFDParams(QWidget* parent)
    : TParamPage(parent), edtOFDServer(NewEdit(this, "edtOFDServer")), edtOFDPort(NewEdit(this, "edtOFDPort")),
      edtOFDName(NewEdit(this, "edtOFDName")), edtOFDUrl(NewEdit(this, "edtOFDUrl")),
      edtINNOFD(NewEdit(this, "edtINNOFD")), edtTaxOfficeURL(NewEdit(this, "edtTaxOfficeURL")),
      lblServerKM(NewLabel(this, "lblServerKM", QStringLiteral("Сервер КМ:"))),
      edtServerKM(NewEdit(this, "edtServerKM", {}, 64)),
      lblPortKM(NewLabel(this, "lblPortKM", QStringLiteral("Порт сервера КМ:"))), edtPortKM(NewEdit(this, "edtPortKM")),
      edtSenderEmail(NewEdit(this, "edtSenderEmail", {}, 64)), cbTemplate(NewCombo(this, "cbTemplate", QStringList {})),
      btnOpenFile(NewButton(this, "btnOpenFile", QStringLiteral("Открыть шаблон..."), [this] { btnOpenFileClick(); })),
      btnSaveFile(NewButton(this, "btnSaveFile", QStringLiteral("Сохранить шаблон..."), [this] { btnSaveFileClick(); }))
{
    SetDigitsOnly(edtPortKM);
    // activated fires on the user's choice; FTemplateHandlerOn is cleared while the list is
    // rebuilt, and the handler acts only while it is set.
    Bind(cbTemplate, &QComboBox::activated, this, [this] {
        if (FTemplateHandlerOn)
            cbTemplateChange();
    });
    Column {
        Grid {
            {QStringLiteral("Шаблоны:"), Row {cbTemplate, btnOpenFile, btnSaveFile}},
            {QStringLiteral("Сервер ОФД (URL):"), edtOFDServer},
            {QStringLiteral("Порт сервера ОФД:"), edtOFDPort},
            {QStringLiteral("Имя ОФД:"), edtOFDName},
            {QStringLiteral("URL ОФД:"), edtOFDUrl},
            {QStringLiteral("ИНН ОФД:"), edtINNOFD},
            {QStringLiteral("URL налог. органа:"), edtTaxOfficeURL},
            {lblServerKM, edtServerKM},
            {lblPortKM, edtPortKM},
            {QStringLiteral("E-mail отправителя:"), edtSenderEmail},
        }
            .stretchColumn(1),
        st,
        QStringLiteral("Введите нужные настройки и нажмите  \"Далее\""),
    }
        .margins(16)
        .attachTo(this);
}

void TfmOFDParams::FormShow()
{
    FTemplateHandlerOn = false;
    FillTemplateList();
    const TRegParams& params = Controller().RegParams;
    // The OFD server and port are editable only when OFDEnabled is set.
    for (QLineEdit* edit : {edtOFDServer, edtOFDPort})
        SetEditEnabled(edit, params.OFDEnabled);
    // The marking-code server fields apply only from format 1.2 on.
    for (QWidget* control : std::initializer_list<QWidget*> {edtServerKM, edtPortKM, lblServerKM, lblPortKM})
        control->setEnabled(IsFFD12OrLater(params.FFD));
    // Reading before the snapshot makes the snapshot, restored by the first combo item, equal to
    // what the step opened with.
    ReadFromKKT();
    SaveDefParams();
    // The drop-down shows every item without scrolling.
    cbTemplate->setMaxVisibleItems(std::max(1, cbTemplate->count()));
    FTemplateHandlerOn = true;
}

void TfmOFDParams::FillTemplateList()
{
    cbTemplate->clear();
    // A file name left as placeholder text by an earlier choice is cleared with the list.
    cbTemplate->setPlaceholderText({});
    FFileList.clear();
    cbTemplate->addItem(QStringLiteral("--Выбрать шаблон--"), ChooseTemplateCode);
    const QStringList files = GetFiles(GetTemplatesDir(), QStringLiteral("*.xml"));
    // Only the last matching file counts; -1 means none.
    int preferred = -1;
    for (const QString& file : files) {
        FFileList << file;
        if (file.contains(PreferredTemplate))
            preferred = FFileList.size() - 1;
    }
    // A match at position 0 already leads; for example files a, b, c with the match at 2 become c,
    // a, b.
    if (preferred > 0)
        FFileList.move(preferred, 0);
    for (int i = 0; i < FFileList.size(); ++i)
        cbTemplate->addItem(QFileInfo(FFileList[i]).completeBaseName(), i);
    cbTemplate->setCurrentIndex(0);
}

void TfmOFDParams::ReadFromKKT()
{
    TDisconnectGuard disconnect;
    const TRegParams& p = Controller().RegParams;
    if (p.OFDEnabled) {
        // A value already collected wins; only an empty server or a port of 0 falls back to the
        // register's OFD table.
        edtOFDServer->setText(
            !p.OFDServer.isEmpty() ? p.OFDServer : ReadTableStr(OFDTable::Number, OFDTable::Row, OFDTable::Server));
        edtOFDPort->setText(
            Number(p.OFDPort != 0 ? p.OFDPort : ReadTableInt(OFDTable::Number, OFDTable::Row, OFDTable::Port)));
    }
    edtOFDName->setText(!p.OFDName.isEmpty() ? p.OFDName : ReadFiscalText(FiscalTable::OFDName));
    edtOFDUrl->setText(!p.OFDUrl.isEmpty() ? p.OFDUrl : ReadFiscalText(FiscalTable::OFDUrl));
    edtINNOFD->setText(!p.OFDINN.isEmpty() ? p.OFDINN : ReadFiscalText(FiscalTable::OFDINN));
    edtTaxOfficeURL->setText(!p.TaxOfficeURL.isEmpty() ? p.TaxOfficeURL : TaxServiceSite);
    if (IsFFD12OrLater(p.FFD)) {
        // Marking-code values already collected stay as the edits hold them.
        if (p.ServerKM.isEmpty())
            edtServerKM->setText(ReadTableStr(OFDTable::Number, OFDTable::Row, OFDTable::KMServer));
        if (p.PortKM == 0)
            edtPortKM->setText(Number(ReadTableInt(OFDTable::Number, OFDTable::Row, OFDTable::KMPort)));
    }
    edtSenderEmail->setText(!p.SenderEmail.isEmpty() ? p.SenderEmail : ReadFiscalTextSafe(FiscalTable::SenderEmail));
}

int TfmOFDParams::OFDPortValue() const
{
    // Without the OFD table the port field is switched off and may stay empty: no port.
    if (!Controller().RegParams.OFDEnabled && edtOFDPort->text().trimmed().isEmpty())
        return 0;
    return StrToInt(edtOFDPort->text());
}

// An empty or non-numeric field gives port 0.
int TfmOFDParams::PortKMValue() const { return StrToIntDef0(edtPortKM->text()); }

// One copy of all nine fields serves both the default snapshot and the parameters passed on.
void TfmOFDParams::StoreFields(TRegParams& target) const
{
    target.OFDServer = edtOFDServer->text();
    target.OFDPort = OFDPortValue();
    target.OFDName = edtOFDName->text();
    target.OFDUrl = edtOFDUrl->text();
    target.OFDINN = edtINNOFD->text();
    target.TaxOfficeURL = edtTaxOfficeURL->text();
    target.ServerKM = edtServerKM->text();
    target.PortKM = PortKMValue();
    target.SenderEmail = edtSenderEmail->text();
}

void TfmOFDParams::SaveDefParams() { StoreFields(FDefRegParams); }

void TfmOFDParams::RestoreDefParams()
{
    edtOFDServer->setText(FDefRegParams.OFDServer);
    // A stored port of 0 comes back as the text "0", not as an empty field.
    edtOFDPort->setText(Number(FDefRegParams.OFDPort));
    edtOFDName->setText(FDefRegParams.OFDName);
    edtOFDUrl->setText(FDefRegParams.OFDUrl);
    edtINNOFD->setText(FDefRegParams.OFDINN);
    edtTaxOfficeURL->setText(FDefRegParams.TaxOfficeURL);
    edtServerKM->setText(FDefRegParams.ServerKM);
    edtPortKM->setText(Number(FDefRegParams.PortKM));
    edtSenderEmail->setText(FDefRegParams.SenderEmail);
}

// Only copies the fields into the controller's registration parameters; the register is written in
// Next for the OFD-setting job.
void TfmOFDParams::SaveToKKT() { StoreFields(Controller().RegParams); }

void TfmOFDParams::cbTemplateChange()
{
    // With no template files, even the first item restores nothing.
    if (cbTemplate->count() <= 1)
        return;
    if (cbTemplate->currentIndex() == 0) {
        RestoreDefParams();
        return;
    }
    // The code is an index into FFileList; anything outside its range loads nothing.
    const int code = ComboCode(cbTemplate);
    if (code >= 0 && code < FFileList.size())
        LoadTemplate(FFileList[code]);
}

// Fills every edit from the file and returns true; on a failed load it returns false and leaves
// the edits as they were.
bool TfmOFDParams::LoadTemplate(const QString& fileName)
{
    QMap<QString, QString> elements;
    // The global-scope call reaches the free function, not this member of the same name.
    if (!::LoadTemplate(fileName, elements))
        return false;
    // A key missing from the file gives an empty string, which clears that edit.
    edtOFDServer->setText(elements.value(QStringLiteral("OFDServer")));
    edtOFDPort->setText(elements.value(QStringLiteral("OFDPort")));
    edtOFDName->setText(elements.value(QStringLiteral("OFDName")));
    edtOFDUrl->setText(elements.value(QStringLiteral("OFDUrl")));
    edtINNOFD->setText(elements.value(QStringLiteral("INNOFD")));
    edtTaxOfficeURL->setText(elements.value(QStringLiteral("TaxOfficeURL")));
    edtServerKM->setText(elements.value(QStringLiteral("ServerKM")));
    edtPortKM->setText(elements.value(QStringLiteral("PortKM")));
    edtSenderEmail->setText(elements.value(QStringLiteral("SenderEmail")));
    return true;
}

// The edits' text is written as it stands, unchecked, so a template can hold an empty or
// non-numeric port.
void TfmOFDParams::SaveTemplate(const QString& fileName)
{
    ::SaveTemplate(fileName,
        {
            {QStringLiteral("OFDServer"), edtOFDServer->text()},
            {QStringLiteral("OFDPort"), edtOFDPort->text()},
            {QStringLiteral("OFDName"), edtOFDName->text()},
            {QStringLiteral("OFDUrl"), edtOFDUrl->text()},
            {QStringLiteral("INNOFD"), edtINNOFD->text()},
            {QStringLiteral("TaxOfficeURL"), edtTaxOfficeURL->text()},
            {QStringLiteral("ServerKM"), edtServerKM->text()},
            {QStringLiteral("PortKM"), edtPortKM->text()},
            {QStringLiteral("SenderEmail"), edtSenderEmail->text()},
        });
}

void TfmOFDParams::btnOpenFileClick()
{
    const QString fileName = Dialogs().openFile({}, GetTemplatesDir() + u'/', TemplateFilter);
    // The name is shown only when the file loaded.
    if (!fileName.isEmpty() && LoadTemplate(fileName))
        ShowTemplateName(fileName);
}

void TfmOFDParams::btnSaveFileClick()
{
    const QString folder = GetTemplatesDir();
    const QString fileName = Dialogs().saveFile({}, folder + u'/', TemplateFilter, QStringLiteral("xml"));
    if (fileName.isEmpty())
        return;
    const QString path = TemplateSavePath(folder, fileName);
    SaveTemplate(path);
    // The list is rebuilt so that a file saved into the templates folder appears and is selected.
    ShowSavedTemplate(path);
}

// The list read again with the template just saved, which is chosen without loading it again
// (the fields already hold it).
void TfmOFDParams::ShowSavedTemplate(const QString& path)
{
    FTemplateHandlerOn = false;
    FillTemplateList();
    ShowTemplateName(path);
    cbTemplate->setMaxVisibleItems(std::max(1, cbTemplate->count()));
    FTemplateHandlerOn = true;
}

void TfmOFDParams::ShowTemplateName(const QString& path)
{
    // Choosing an item from the program loads nothing: only the user's choice does.
    cbTemplate->setPlaceholderText({});
    for (int i = 0; i < FFileList.size(); ++i) {
        // QFileInfo comparison matches the two paths as files rather than as raw strings.
        if (QFileInfo(FFileList[i]) == QFileInfo(path)) {
            // findData turns the file index back into its combo row, which is one higher.
            cbTemplate->setCurrentIndex(cbTemplate->findData(i));
            return;
        }
    }
    // A file outside the list, such as one opened from another folder, shows its name as
    // placeholder text with no row selected.
    cbTemplate->setPlaceholderText(QFileInfo(path).completeBaseName());
    cbTemplate->setCurrentIndex(-1);
}

void TfmOFDParams::Next()
{
    const TRegParams& p = Controller().RegParams;
    if (p.OFDEnabled) {
        // Server and port are required only when the OFD table is enabled.
        RequireValue(edtOFDServer->text(), QStringLiteral("Сервер ОФД"));
        RequireValue(edtOFDPort->text(), QStringLiteral("Порт сервера ОФД"));
    }
    RequireValue(edtOFDName->text(), QStringLiteral("Имя ОФД"));
    RequireValue(edtOFDUrl->text(), QStringLiteral("URL ОФД"));
    RequireValue(edtINNOFD->text(), QStringLiteral("ИНН ОФД"));
    RequireValue(edtTaxOfficeURL->text(), QStringLiteral("URL налог. органа"));
    // Any other URL needs confirmation; Cancel keeps the user on this step with an error.
    if (edtTaxOfficeURL->text() != TaxServiceSite
        && !AskOkCancel(QStringLiteral("Внимание!"),
            QStringLiteral("URL налогового органа отличается от \r\n\"%1\"\r\nПродолжить?").arg(TaxServiceSite), true))
        RaiseError(QStringLiteral("Исправьте URL налогового органа"));
    if (IsFFD12OrLater(p.FFD)) {
        RequireValue(edtServerKM->text(), QStringLiteral("Сервер KM"));
        RequireValue(edtPortKM->text(), QStringLiteral("Порт сервера KM"));
    }
    CheckSenderEmail(edtSenderEmail->text());
    // Each failing INN result raises its own error, so only a valid OFD INN reaches the copy
    // below.
    switch (ExamineINN(edtINNOFD->text().trimmed())) {
    case TINNCheck::Valid: break;
    case TINNCheck::NotDigits: RaiseError(QStringLiteral("Ошибка в ИНН ОФД"));
    case TINNCheck::Invalid: RaiseError(QStringLiteral("ИНН ОФД не валидный!"));
    }
    // The fields reach the registration parameters in both modes before the next step is chosen.
    SaveToKKT();
    if (Controller().IsOFDSettingMode) {
        // The link job registers nothing, so the server and port go to the register here.
        const TDisconnectGuard disconnect;
        // The guard covers only this write.
        Controller().RegParams.WriteOFDServer();
        Controller().NextPageClass = TPageClass("TfmSelectNetType");
    } else {
        Controller().NextPageClass = TPageClass("TfmUserParams");
    }
}
