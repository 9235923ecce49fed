// OFD parameter template files, the listing of the templates folder and the safe path of a
// template being saved.
#include "common/errors/Errors.h"
#include "wizard/registration/OFDTemplates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The round trip covers text that XML must escape (quotes, an ampersand, angle brackets), leading
// and trailing spaces that must survive unchanged, and an empty value. A field that was never
// saved, such as OFDPort, must be absent from the map rather than present with an empty text. The
// raw bytes then pin the declaration, the root element and the two-space indent of the first
// element.
TEST(OFDTemplates, RoundTripKeepsEveryTextAndReadsElementsByName)
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath("t.xml");
    const TTemplateFields fields
        = {{"OFDServer", "ofd.ru"}, {"OFDName", "ООО \"Тест & <Ко>\""}, {"SenderEmail", "  a@b  "}, {"PortKM", ""}};
    SaveTemplate(fileName, fields);
    QMap<QString, QString> read;
    // Success is reported by the return value here; the later tests show that inputs which cannot
    // be read throw EError instead.
    ASSERT_TRUE(LoadTemplate(fileName, read));
    for (const auto& [name, text] : fields)
        EXPECT_EQ(read.value(name), text) << name.toStdString();
    EXPECT_FALSE(read.contains("OFDPort"));

    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray xml = file.readAll();
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OFDParams>\n  <OFDServer>"))
        << xml.constData();
}

// The mask is a semicolon-separated list, so a.xml and c.txt match while b.XML2 and d.ini do not.
// The folder sub.xml matches the mask by name but is no file and must be left out. Every result is
// an absolute path.
TEST(OFDTemplates, ListingTakesFilesOfAnyMaskAndAMissingFolderIsAnError)
{
    QTemporaryDir dir;
    for (const char* name : {"a.xml", "b.XML2", "c.txt", "d.ini"})
        QFile(dir.filePath(name)).open(QIODevice::WriteOnly);
    QDir(dir.path()).mkdir("sub.xml");
    QStringList names;
    for (const QString& file : GetFiles(dir.path(), "*.xml;*.txt")) {
        EXPECT_TRUE(QFileInfo(file).isAbsolute());
        names << QFileInfo(file).fileName();
    }
    names.sort();
    EXPECT_EQ(names, QStringList({"a.xml", "c.txt"}));
    // A folder that does not exist throws rather than giving an empty list.
    EXPECT_THROW(GetFiles(dir.filePath("missing"), "*.xml"), EError);
}

// All three entries match *.xml: an empty regular file, a named pipe and a link to /dev/zero. Only
// the regular file is listed, and loading either of the others must throw. The last case writes
// just over 2 MiB (2 * 1024 * 1024 spaces plus the tags), so the size limit lies at or below that.
TEST(OFDTemplates, OnlyRegularFilesOfASaneSizeAreListedAndRead)
{
    QTemporaryDir dir;
    QFile(dir.filePath("good.xml")).open(QIODevice::WriteOnly);
    // The path is converted with the local file-name encoding, because mkfifo takes a C string.
    ASSERT_EQ(mkfifo(QFile::encodeName(dir.filePath("fifo.xml")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath("zero.xml")));
    QStringList names;
    for (const QString& file : GetFiles(dir.path(), "*.xml"))
        names << QFileInfo(file).fileName();
    EXPECT_EQ(names, QStringList {"good.xml"});

    QMap<QString, QString> read;
    EXPECT_THROW(LoadTemplate(dir.filePath("fifo.xml"), read), EError);
    EXPECT_THROW(LoadTemplate(dir.filePath("zero.xml"), read), EError);
    QFile big(dir.filePath("big.xml"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write("<OFDParams>" + QByteArray(2 * 1024 * 1024, ' ') + "</OFDParams>");
    big.close();
    EXPECT_THROW(LoadTemplate(big.fileName(), read), EError);
}

// The bad values are a control character, a newline, a tab and a lone surrogate (0xD800), which
// has no UTF-8 form. After each value the file must still not exist, so any partial write shows up
// at the first value that causes it.
TEST(OFDTemplates, FieldsWithControlCharactersAreRefusedAndNothingIsWritten)
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath("t.xml");
    for (const QString& bad :
        {QString("ofd\u0001.ru"), QString("two\nlines"), QString("tab\there"), QString(QChar(0xD800))}) {
        EXPECT_THROW(SaveTemplate(fileName, {{"OFDServer", "ok"}, {"OFDName", bad}}), EError);
        EXPECT_FALSE(QFile::exists(fileName));
    }
}

// After the call the settings folder must exist, and the templates folder lies two levels below
// it.
TEST(OFDTemplates, TheSettingsFolderLivesInTheSharedDataFolder)
{
    const QString settings = GetSettingsDir();
    EXPECT_EQ(settings, QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/TestFendrix");
    EXPECT_TRUE(QDir(settings).exists());
    EXPECT_EQ(GetTemplatesDir(), settings + "/Morantis/Templates");
}

// Relative names resolve inside the folder. Absolute names are kept, even when they lie outside
// the folder. "." and ".." are collapsed, so folder/../x.xml becomes dir/x.xml.
TEST(OFDTemplates, ATemplateIsWrittenWhereTheUserChoseIt)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("Templates");
    QDir().mkpath(folder);
    const struct {
        QString chosen;
        QString path;
    } cases[] = {
        {folder + "/ОФД.xml", folder + "/ОФД.xml"},
        {folder + "/./x.xml", folder + "/x.xml"},
        {folder + "/../x.xml", dir.filePath("x.xml")},
        {folder + "/sub/x.xml", folder + "/sub/x.xml"},
        {dir.filePath("x.xml"), dir.filePath("x.xml")},
        {"/x.xml", "/x.xml"},
        {"x.xml", folder + "/x.xml"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TemplateSavePath(folder, c.chosen), c.path) << c.chosen.toStdString();
    // A folder is no file name.
    for (const QString& chosen : {folder + "/", folder + "/..", folder + "/."})
        EXPECT_THROW(TemplateSavePath(folder, chosen), EError) << chosen.toStdString();
}

// Only the file-name part is judged, so folder/:x.xml is reported as ":x.xml". "Ярус 2.XML"
// passes, so the extension is compared without regard to case, and ".xml" alone is refused for
// lacking a name before it. Reserved device names such as nul and COM1 are refused too. Only the
// start of each message is compared, and a bare folder path is quoted with native separators.
TEST(OFDTemplates, ANameThatIsNotAPlainTemplateFileNameIsRefusedWithItsReason)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("Templates");
    QDir().mkpath(folder);
    const QString badCharacters = " содержит недопустимые символы: управляющие или \\ / : * ? \" < > |";
    const struct {
        QString chosen;
        QString result; // the path written, or the start of the message
    } cases[] = {
        {"x.xml", folder + "/x.xml"},
        {folder + "/Ярус 2.XML", folder + "/Ярус 2.XML"},
        {":x.xml", "Имя шаблона \":x.xml\"" + badCharacters},
        {folder + "/:x.xml", "Имя шаблона \":x.xml\"" + badCharacters},
        {"a?b.xml", "Имя шаблона \"a?b.xml\"" + badCharacters},
        {"a\tb.xml", "Имя шаблона \"a\tb.xml\"" + badCharacters},
        {"x.xml ", "Имя шаблона \"x.xml \" не может оканчиваться пробелом или точкой"},
        {"x.xml.", "Имя шаблона \"x.xml.\" не может оканчиваться пробелом или точкой"},
        {"nul.xml", "Имя шаблона \"nul.xml\" зарезервировано системой"},
        {"COM1.xml", "Имя шаблона \"COM1.xml\" зарезервировано системой"},
        {"x.txt", "Имя шаблона \"x.txt\" должно оканчиваться на \".xml\""},
        {".xml", "Имя шаблона \".xml\" должно оканчиваться на \".xml\""},
        {folder + "/a\\b.xml", "Имя шаблона \"a\\b.xml\"" + badCharacters},
        {folder + "/", "\"" + QDir::toNativeSeparators(folder + "/") + "\" не является именем файла шаблона"},
    };
    // The path or the error message is collected into one string, so a single startsWith covers
    // both outcomes.
    for (const auto& c : cases) {
        QString result;
        try {
            result = TemplateSavePath(folder, c.chosen);
        } catch (const EError& e) {
            result = e.message();
        }
        EXPECT_TRUE(result.startsWith(c.result)) << c.chosen.toStdString() << " -> " << result.toStdString();
    }
}

} // namespace
