// The OFD parameters step through the wizard's window: values from the registration
// parameters or the register, the template list, loading and saving templates, and the
// checks of "Далее >".
#include "WizardStepFixture.h"
#include "driver/Fendrix.h"
#include "emulator/families/emuTables.h"
#include "wizard/registration/OFDTemplates.h"
#include "wizard/steps/fmuOFDParams.h"

#include <QComboBox>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QLabel>

namespace {

// The nine edit names in the order Next checks them; Texts and FillValid use the same order, and a
// saved template's elements follow it too.
const QStringList Fields = {"edtOFDServer", "edtOFDPort", "edtOFDName", "edtOFDUrl", "edtINNOFD", "edtTaxOfficeURL",
    "edtServerKM", "edtPortKM", "edtSenderEmail"};

void WriteFile(const QString& fileName, const QByteArray& data)
{
    QFile file(fileName);
    // ASSERT in a void helper returns from the helper only, but the test is still marked failed;
    // the file closes when QFile goes out of scope.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// Server and name fill %1 and %2; ServerKM and SenderEmail are absent, so loading this template
// empties those two edits, and the name element precedes the server, unlike a saved template.
QByteArray TemplateXml(const QString& server, const QString& name)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OFDParams>\n"
                          "  <OFDName>%2</OFDName>\n  <OFDServer>%1</OFDServer>\n  <OFDPort>21101</OFDPort>\n"
                          "  <OFDUrl>www.t.ru</OFDUrl>\n  <INNOFD>7704358518</INNOFD>\n"
                          "  <TaxOfficeURL>www.nalog.gov.ru</TaxOfficeURL>\n  <PortKM>9000</PortKM>\n"
                          "</OFDParams>\n")
        .arg(server, name)
        .toUtf8();
}

class OFDParams : public WizardStepTest {
protected:
    void SetUp() override
    {
        WizardStepTest::SetUp();
        // The folder is wiped and recreated, so each test starts with exactly one template,
        // Первый.xml.
        templates = GetTemplatesDir();
        QDir(templates).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(templates));
        WriteFile(templates + "/Первый.xml", TemplateXml("first.example", "Первый ОФД"));
        TRegParams& p = Controller().RegParams;
        // OFD on and FFD 4 are the starting values; tests turn OFD off or set FFD 2 to switch
        // fields off.
        p.OFDEnabled = true;
        p.FFD = 4;
    }
    void TearDown() override
    {
        WizardStepTest::TearDown();
        // Removed after the base teardown so no template survives into the next test.
        QDir(templates).removeRecursively();
    }
    // Registration parameters that hold no OFD value: the step reads the register.
    static void ForgetOFDValues()
    {
        // Clearing every OFD value makes the step fall back to the register's values when it
        // opens.
        TRegParams& p = Controller().RegParams;
        p.OFDServer.clear();
        p.OFDPort = 0;
        p.OFDName.clear();
        p.OFDUrl.clear();
        p.OFDINN.clear();
        p.TaxOfficeURL.clear();
        p.SenderEmail.clear();
        p.ServerKM.clear();
        p.PortKM = 0;
    }
    QStringList Texts() const
    {
        QStringList texts;
        for (const QString& name : Fields)
            texts << Edit(name.toLatin1().constData())->text();
        return texts;
    }
    QComboBox* Templates() const { return Control<QComboBox>("cbTemplate"); }
    QStringList Items() const
    {
        QStringList items;
        for (int i = 0; i < Templates()->count(); ++i)
            items << Templates()->itemText(i);
        return items;
    }
    // setCurrentIndex does not emit activated, which Qt emits only for user choices, so emitting
    // it by hand runs the step's template handler as a user's choice would.
    void Choose(int index) const
    {
        Templates()->setCurrentIndex(index);
        emit Templates()->activated(index);
    }
    // Valid values in every field.
    void FillValid() const
    {
        // Each value passes its check: 7704358518 is a valid INN and TaxServiceSite avoids the
        // different-address question.
        const QStringList values
            = {"ofd.example", "7777", "ОФД", "www.ofd.ru", "7704358518", TaxServiceSite, "km.example", "7778", "a@b"};
        for (int i = 0; i < Fields.size(); ++i)
            SetText(Fields[i].toLatin1().constData(), values[i]);
    }

    QString templates;
};

TEST_F(OFDParams, ShowsRegisterValuesWhenNoneAreCollectedAndRegistrationValuesOtherwise)
{
    ForgetOFDValues();
    TEmuDevice& device = EmuWorld().device();
    // Register table 18 fields 12 and 15 show up as the INN and the sender e-mail; the other
    // values come from the emulator's own table contents.
    EmuTables::SetField(device, 18, 1, 12, "7704358518");
    EmuTables::SetField(device, 18, 1, 15, "kkt@ofd.ru");
    ASSERT_NE(Open<TfmOFDParams>(), nullptr);
    EXPECT_EQ(Texts(),
        QStringList({"ofd.invalid", "7777", "ООО \"ОФД-ОБРАЗЕЦ\"", "ofd.invalid", "7704358518", TaxServiceSite,
            "km.invalid", "7778", "kkt@ofd.ru"}));
    EXPECT_TRUE(Edit("edtOFDServer")->isEnabled());
    EXPECT_TRUE(Edit("edtServerKM")->isEnabled());
    EXPECT_TRUE(TakeMessages().isEmpty());
    // After reading the register the step leaves the driver disconnected.
    EXPECT_TRUE(EmuWorld().journal().callsText({EmuObjectId(wizard::Driver())}).endsWith("Disconnect→0"));

    // Values collected earlier win over the register's.
    window.reset();
    TRegParams& p = Controller().RegParams;
    p.OFDServer = "ofd.example";
    p.OFDPort = 21101;
    p.OFDName = "Мой ОФД";
    p.OFDUrl = "www.my.ru";
    p.OFDINN = "7736207543";
    p.TaxOfficeURL = "www.other.ru";
    p.SenderEmail = "me@my.ru";
    p.PortKM = 9000;
    Open<TfmOFDParams>();
    EXPECT_EQ(Texts(),
        QStringList({"ofd.example", "21101", "Мой ОФД", "www.my.ru", "7736207543", "www.other.ru", "km.invalid", "",
            "me@my.ru"}));
}

TEST_F(OFDParams, ListsThePreferredTemplateFirstAndTheOthersInListingOrder)
{
    WriteFile(templates + "/Второй.xml", TemplateXml("second.example", "Второй"));
    WriteFile(templates + "/ЯРУС (ОФД-Я).xml", TemplateXml("yarus.example", "ЯРУС"));
    WriteFile(templates + "/readme.txt", "not a template");
    QStringList others;
    // The other templates in GetFiles order, the preferred one removed; readme.txt is left out by
    // the *.xml filter.
    for (const QString& file : GetFiles(templates, "*.xml"))
        if (!file.contains("ЯРУС"))
            others << QFileInfo(file).completeBaseName();
    Open<TfmOFDParams>();
    // The placeholder item comes first, then the preferred template, then the others in listing
    // order.
    EXPECT_EQ(Items(), QStringList({"--Выбрать шаблон--", "ЯРУС (ОФД-Я)"}) + others);
    EXPECT_EQ(Templates()->currentIndex(), 0);
    // The placeholder carries 1000 as data and each template item i carries i - 1.
    EXPECT_EQ(Templates()->itemData(0).toInt(), 1000);
    for (int i = 1; i < Templates()->count(); ++i)
        EXPECT_EQ(Templates()->itemData(i).toInt(), i - 1);
    Choose(1);
    // Item 1 is the preferred template, and choosing it loads its server.
    EXPECT_EQ(Edit("edtOFDServer")->text(), "yarus.example");
}

TEST_F(OFDParams, ChoosingTheFirstItemAfterATemplateBringsBackTheEntryValues)
{
    Open<TfmOFDParams>();
    // The entry values are kept to compare after the placeholder item is chosen again.
    const QStringList entry = Texts();
    Choose(1);
    EXPECT_EQ(Texts(),
        QStringList(
            {"first.example", "21101", "Первый ОФД", "www.t.ru", "7704358518", "www.nalog.gov.ru", "", "9000", ""}));
    Choose(0);
    EXPECT_EQ(Texts(), entry);
    EXPECT_TRUE(TakeMessages().isEmpty());
}

TEST_F(OFDParams, TemplatesSaveAndLoadBackThroughTheButtons)
{
    Open<TfmOFDParams>();
    FillValid();
    const QStringList saved = Texts();
    // The scripted save dialog returns this path.
    dialogs->paths.enqueue(templates + "/Новый.xml");
    Click("btnSaveFile");
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_EQ(dialogs->shown[0].kind, TShownDialog::SaveFile);
    // The save dialog opens in the templates folder, with a trailing slash and xml as the default
    // suffix.
    EXPECT_EQ(dialogs->shown[0].text, templates + "/");
    EXPECT_EQ(dialogs->shown[0].defaultSuffix, "xml");

    QFile file(templates + "/Новый.xml");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray xml = file.readAll();
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << xml.constData();
    QDomDocument document;
    ASSERT_TRUE(document.setContent(xml));
    QStringList order;
    // Walks the root's child elements to record their tag order.
    for (QDomElement e = document.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        order << e.tagName();
    EXPECT_EQ(document.documentElement().tagName(), "OFDParams");
    EXPECT_EQ(order,
        QStringList({"OFDServer", "OFDPort", "OFDName", "OFDUrl", "INNOFD", "TaxOfficeURL", "ServerKM", "PortKM",
            "SenderEmail"}));

    // Every field is overwritten with "x" before loading, so equality afterwards shows each field
    // comes back from the file.
    for (const QString& name : Fields)
        SetText(name.toLatin1().constData(), "x");
    dialogs->clear();
    dialogs->paths.enqueue(templates + "/Новый.xml");
    Click("btnOpenFile");
    EXPECT_EQ(Texts(), saved);

    // The new template is listed on the next show.
    ClickNext();
    window.reset();
    Open<TfmOFDParams>();
    EXPECT_TRUE(Items().contains("Новый"));
}

// A saved template is listed at once, chosen, and the fields stay as they were saved; choosing
// it again later loads it.
TEST_F(OFDParams, ASavedTemplateIsListedAndChosenAtOnce)
{
    Open<TfmOFDParams>();
    FillValid();
    const QStringList saved = Texts();
    const QStringList before = Items();
    dialogs->paths.enqueue(templates + "/Новый.xml");
    Click("btnSaveFile");
    EXPECT_TRUE(TakeMessages().isEmpty());
    ASSERT_EQ(Items().size(), before.size() + 1);
    EXPECT_TRUE(Items().contains("Новый"));
    // The box selects the new item without loading it, so the fields stay as saved.
    EXPECT_EQ(Templates()->currentText(), "Новый");
    EXPECT_EQ(Texts(), saved);

    // Choosing another item and then the new one makes the step load the file from disk.
    Choose(0);
    Choose(Items().indexOf("Новый"));
    EXPECT_EQ(Texts(), saved);
}

// The box names the template whose values the fields hold after "Открыть шаблон...": its item
// when the templates folder holds it, its name alone otherwise; a file that loads nothing
// changes nothing.
TEST_F(OFDParams, TheTemplateBoxNamesTheTemplateJustOpened)
{
    WriteFile(templates + "/Второй.xml", TemplateXml("second.example", "Второй"));
    // Чужой lies outside the templates folder, broken.xml is not well formed and foreign.xml has
    // another root element.
    WriteFile(folder.path() + "/Чужой.xml", TemplateXml("outside.example", "Чужой"));
    WriteFile(folder.path() + "/broken.xml", "<OFDParams><OFDServer>x</OFDParams>");
    WriteFile(folder.path() + "/foreign.xml", "<?xml version=\"1.0\"?><Other><OFDServer>x</OFDServer></Other>");
    Open<TfmOFDParams>();
    const QStringList listed = Items();
    const QStringList entry = Texts();
    // The name the closed box shows.
    const auto shown = [this] {
        // With no current item the closed box shows its placeholder, so the lambda returns
        // whichever the user would see.
        return Templates()->currentIndex() >= 0 ? Templates()->currentText() : Templates()->placeholderText();
    };
    Choose(Items().indexOf("Первый"));
    ASSERT_EQ(shown(), "Первый");

    const struct {
        QString file;
        QString server; // in the fields afterwards
        QString name; // in the box afterwards
    } cases[] = {
        {templates + "/Второй.xml", "second.example", "Второй"},
        {folder.path() + "/Чужой.xml", "outside.example", "Чужой"},
        {templates + "/Первый.xml", "first.example", "Первый"},
        {folder.path() + "/Чужой.xml", "outside.example", "Чужой"},
        {folder.path() + "/broken.xml", "outside.example", "Чужой"},
        {folder.path() + "/foreign.xml", "outside.example", "Чужой"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        dialogs->clear();
        dialogs->paths.enqueue(c.file);
        Click("btnOpenFile");
        EXPECT_EQ(Edit("edtOFDServer")->text(), c.server);
        EXPECT_EQ(shown(), c.name);
        // Opening files never changes the list: files outside the templates folder are not added.
        EXPECT_EQ(Items(), listed) << "the list shows the templates folder only";
    }
    // The first item still brings back the entry values.
    Choose(0);
    EXPECT_EQ(shown(), "--Выбрать шаблон--");
    EXPECT_EQ(Texts(), entry);
}

TEST_F(OFDParams, ATemplateIsSavedWhereTheUserChoseItButOnlyUnderATemplateName)
{
    Open<TfmOFDParams>();
    FillValid();
    const QStringList saved = Texts();
    // The second path leaves the templates folder through "..".
    for (const QString& chosen : {folder.path() + "/outside.xml", templates + "/../beside.xml"}) {
        dialogs->clear();
        dialogs->paths.enqueue(chosen);
        Click("btnSaveFile");
        EXPECT_TRUE(dialogs->messages().isEmpty())
            << chosen.toStdString() << ": " << dialogs->messages().join('\n').toStdString();
        QMap<QString, QString> elements;
        // LoadTemplate reads the file back, and its name element must equal the typed OFD name.
        ASSERT_TRUE(LoadTemplate(chosen, elements)) << chosen.toStdString();
        EXPECT_EQ(elements.value("OFDName"), saved[Fields.indexOf("edtOFDName")]) << chosen.toStdString();
    }
    EXPECT_FALSE(Items().contains("outside")) << "the list shows the templates folder only";

    // A name that is no plain file name is refused with the reason, and nothing is written
    // into the working folder.
    const QStringList listed = QDir(templates).entryList(QDir::Files);
    dialogs->clear();
    dialogs->paths.enqueue(":x.xml");
    Click("btnSaveFile");
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages()[0].startsWith("Имя шаблона \":x.xml\" содержит недопустимые символы"))
        << dialogs->messages()[0].toStdString();
    // The refused name creates no file in the current directory either.
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(":x.xml")));
    EXPECT_EQ(QDir(templates).entryList(QDir::Files), listed);
}

TEST_F(OFDParams, BrokenOrForeignTemplateFilesLeaveTheFieldsAlone)
{
    WriteFile(templates + "/broken.xml", "<OFDParams><OFDServer>x</OFDParams>");
    WriteFile(templates + "/foreign.xml", "<?xml version=\"1.0\"?><Other><OFDServer>x</OFDServer></Other>");
    Open<TfmOFDParams>();
    FillValid();
    const QStringList before = Texts();
    for (const char* name : {"broken.xml", "foreign.xml"}) {
        dialogs->clear();
        dialogs->paths.enqueue(templates + "/" + name);
        Click("btnOpenFile");
        // Neither file changes any field, whether it fails to parse or has another root.
        EXPECT_EQ(Texts(), before) << name;
    }
    dialogs->clear();
    dialogs->paths.enqueue(templates + "/broken.xml");
    Click("btnOpenFile");
    ASSERT_EQ(dialogs->messages().size(), 1);
    // The broken file reports an XML parse error; the foreign file's message is not checked.
    EXPECT_TRUE(dialogs->messages()[0].startsWith("Ошибка разбора XML")) << dialogs->messages()[0].toStdString();
}

TEST_F(OFDParams, AMissingOrEmptyTemplateFolderStillReadsTheRegisterAndTakesANewTemplate)
{
    // A fresh machine: no templates folder at all.
    QDir(templates).removeRecursively();
    ForgetOFDValues();
    EmuTables::SetField(EmuWorld().device(), 18, 1, 10, "ОФД из ККТ");
    Open<TfmOFDParams>();
    EXPECT_TRUE(TakeMessages().isEmpty());
    // A missing templates folder is created when the step opens, without a message.
    EXPECT_TRUE(QDir(templates).exists());
    EXPECT_EQ(Items(), QStringList({"--Выбрать шаблон--"}));
    EXPECT_EQ(Templates()->currentIndex(), 0);
    // The name comes from register table 18 field 10, as no registration value is set.
    EXPECT_EQ(Edit("edtOFDName")->text(), "ОФД из ККТ");
    EXPECT_TRUE(Edit("edtServerKM")->isEnabled());

    // The first template can be saved there and is listed on the next show.
    dialogs->paths.enqueue(templates + "/Новый.xml");
    Click("btnSaveFile");
    EXPECT_TRUE(QFile::exists(templates + "/Новый.xml"));
    window.reset();
    Open<TfmOFDParams>();
    EXPECT_EQ(Items(), QStringList({"--Выбрать шаблон--", "Новый"}));
}

TEST_F(OFDParams, FormatOneOFiveLeavesTheMarkingCodeFieldsOffUncheckedAndUnread)
{
    ForgetOFDValues();
    Controller().RegParams.FFD = 2;
    Open<TfmOFDParams>();
    for (const char* name : {"edtServerKM", "edtPortKM"}) {
        EXPECT_FALSE(Edit(name)->isEnabled()) << name;
        // Off and empty: with FFD 2 the step neither reads these values nor fills them.
        EXPECT_EQ(Edit(name)->text(), "") << name;
    }
    EXPECT_FALSE(Control<QLabel>("lblServerKM")->isEnabled());
    FillValid();
    // Empty marking code fields are not checked while they are off, so Next passes.
    SetText("edtServerKM", "");
    SetText("edtPortKM", "");
    ClickNext();
    EXPECT_TRUE(TakeMessages().isEmpty());
    EXPECT_EQ(Controller().NextPageClass, TPageClass("TfmUserParams"));
}

TEST_F(OFDParams, WithoutTheOFDTableServerAndPortAreOffAndNotRequired)
{
    ForgetOFDValues();
    Controller().RegParams.OFDEnabled = false;
    Open<TfmOFDParams>();
    EXPECT_FALSE(Edit("edtOFDServer")->isEnabled());
    EXPECT_FALSE(Edit("edtOFDPort")->isEnabled());
    EXPECT_EQ(Edit("edtOFDPort")->text(), "");
    EXPECT_TRUE(TakeMessages().isEmpty());
    FillValid();
    SetText("edtOFDServer", "");
    SetText("edtOFDPort", "");
    ClickNext();
    EXPECT_TRUE(TakeMessages().isEmpty());
    // With OFD off the empty port is stored as 0 and Next still passes.
    EXPECT_EQ(Controller().RegParams.OFDPort, 0);
    EXPECT_EQ(Controller().NextPageClass, TPageClass("TfmUserParams"));
}

TEST_F(OFDParams, NextChecksTheFieldsInOrder)
{
    struct TCase {
        const char* field;
        QString value;
        QString message;
    };
    // Each case breaks one field of an otherwise valid form; the INN cases get one message for a
    // wrong control digit or length and another for any non-digit.
    const QList<TCase> cases = {
        {"edtOFDServer", "", "Введите значение \"Сервер ОФД\"!"},
        {"edtOFDPort", "", "Введите значение \"Порт сервера ОФД\"!"},
        {"edtOFDName", "", "Введите значение \"Имя ОФД\"!"},
        {"edtOFDUrl", "", "Введите значение \"URL ОФД\"!"},
        {"edtINNOFD", "", "Введите значение \"ИНН ОФД\"!"},
        {"edtTaxOfficeURL", "", "Введите значение \"URL налог. органа\"!"},
        {"edtServerKM", "", "Введите значение \"Сервер KM\"!"},
        {"edtPortKM", "", "Введите значение \"Порт сервера KM\"!"},
        {"edtSenderEmail", "", "Введите значение \"E-mail отправителя\"!"},
        {"edtSenderEmail", "@b", "Введен некорректный E-mail отправителя"},
        {"edtSenderEmail", "a@", "Введен некорректный E-mail отправителя"},
        {"edtSenderEmail", "ab", "Введен некорректный E-mail отправителя"},
        {"edtINNOFD", "7704358519", "ИНН ОФД не валидный!"},
        {"edtINNOFD", "77043585", "ИНН ОФД не валидный!"},
        {"edtINNOFD", "770435851O", "Ошибка в ИНН ОФД"}, // a letter O for the zero
        {"edtINNOFD", "7704-358", "Ошибка в ИНН ОФД"},
    };
    Open<TfmOFDParams>();
    for (const TCase& c : cases) {
        FillValid();
        SetText(c.field, c.value);
        dialogs->clear();
        ClickNext();
        EXPECT_EQ(dialogs->messages(), QStringList({c.message})) << c.field << " " << c.value.toStdString();
        // ASSERT stops the loop if Next left the step, since later cases would type into a page no
        // longer shown.
        ASSERT_NE(Current<TfmOFDParams>(), nullptr) << "the step was left";
    }
    FillValid();
    // "a@b@" passes the e-mail check, and each value is stored into the registration parameters as
    // typed.
    SetText("edtSenderEmail", "a@b@");
    dialogs->clear();
    ClickNext();
    EXPECT_TRUE(dialogs->messages().isEmpty());
    const TRegParams& p = Controller().RegParams;
    EXPECT_EQ(QStringList({p.OFDServer, QString::number(p.OFDPort), p.OFDName, p.OFDUrl, p.OFDINN, p.TaxOfficeURL,
                  p.ServerKM, QString::number(p.PortKM), p.SenderEmail}),
        QStringList(
            {"ofd.example", "7777", "ОФД", "www.ofd.ru", "7704358518", TaxServiceSite, "km.example", "7778", "a@b@"}));
}

TEST_F(OFDParams, AnotherTaxOfficeAddressIsConfirmedAndTheOFDLinkJobGoesToTheNetworkStep)
{
    // In the OFD setting mode Next goes to the network type step instead of TfmUserParams and
    // writes the server and port to the register.
    Controller().IsOFDSettingMode = true;
    Open<TfmOFDParams>();
    FillValid();
    SetText("edtTaxOfficeURL", "www.other.ru");
    // With no queued answer the question returns its default, Cancel, and a second message asks to
    // correct the address.
    ClickNext(); // no answer: Cancel, the default
    ASSERT_EQ(dialogs->shown.size(), 2);
    const TShownDialog& question = dialogs->shown[0];
    EXPECT_EQ(question.title, "Внимание!");
    EXPECT_EQ(question.icon, TMsgIcon::Warning);
    EXPECT_EQ(question.defaultButton, TMsgResult::Cancel);
    EXPECT_EQ(question.text, "URL налогового органа отличается от \r\n\"www.nalog.gov.ru\"\r\nПродолжить?");
    EXPECT_EQ(dialogs->shown[1].text, "Исправьте URL налогового органа");
    EXPECT_EQ(Controller().CurrentPage, Current<TfmOFDParams>());

    dialogs->clear();
    dialogs->answers.enqueue(TMsgResult::Ok);
    ClickNext();
    // With Ok queued only the question is shown and the step is left.
    EXPECT_EQ(dialogs->messages().size(), 1);
    EXPECT_EQ(Controller().NextPageClass, TPageClass("TfmSelectNetType"));
    EXPECT_EQ(Controller().RegParams.TaxOfficeURL, "www.other.ru");
    // The link job writes the typed server and port to the register.
    EXPECT_EQ(EmuTables::FieldText(EmuWorld().device(), 19, 1, 1), "ofd.example");
    EXPECT_EQ(EmuTables::FieldInt(EmuWorld().device(), 19, 1, 2), 7777);
}

} // namespace
