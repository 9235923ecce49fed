/*
 * Keeps the template files of the parameters step. It finds the template folder under the writable
 * generic data location, creating it when missing, and lists the files there by masks. Each
 * template is read and written as XML whose root element holds one child element per field.
 * LoadTemplate and SaveTemplate share RootElement, so a saved file loads back. TemplateSavePath
 * limits a save target to a file directly inside the template folder. Failures are raised through
 * RaiseError, except a wrong root element, which LoadTemplate reports by returning false.
 */
#include "wizard/OFDTemplates.h"

#include "common/Errors.h"
#include "common/SystemUtils.h"

#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
const QString RootElement = QStringLiteral("OFDParams");
const QString PathNotFound = QStringLiteral("Системе не удается найти указанный путь: \"%1\"");
} // namespace

QString GetSettingsDir()
{
    // The shared application data folder: the first writable generic data location.
    const QString folder
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/TestFendrix");
    QDir().mkpath(folder);
    return folder;
}

QString GetTemplatesDir()
{
    // Created when missing: on a fresh machine the step must still read the register and
    // be able to save the first template.
    const QString folder = GetSettingsDir() + QStringLiteral("/Morantis/Templates");
    QDir().mkpath(folder);
    return folder;
}

QStringList GetFiles(const QString& folder, const QString& masks)
{
    const QDir dir(folder);
    if (!dir.exists())
        RaiseError(PathNotFound.arg(QDir::toNativeSeparators(folder)));
    // Masks are separated by ";" and empty parts are dropped, so "*.xml;;*.txt" gives two filters.
    // Hidden and system files are listed too, in no set order.
    const QStringList filters = masks.split(u';', Qt::SkipEmptyParts);
    QStringList files;
    for (const QFileInfo& info : dir.entryInfoList(filters, QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted))
        files << info.absoluteFilePath();
    return files;
}

bool LoadTemplate(const QString& fileName, QMap<QString, QString>& elements)
{
    QDomDocument document;
    QString error;
    int line = 0;
    int column = 0;
    if (!document.setContent(ReadFileData(fileName), &error, &line, &column))
        RaiseError(QStringLiteral("Ошибка разбора XML в файле \"%1\" (строка %2, позиция %3): %4")
                       .arg(QDir::toNativeSeparators(fileName))
                       .arg(line)
                       .arg(column)
                       .arg(error));
    const QDomElement root = document.documentElement();
    // A well-formed file with another root is not a template: false is returned and the caller's
    // map is left as it was.
    if (root.isNull() || root.tagName() != RootElement)
        return false;
    elements.clear();
    // When a tag repeats, the first element's text is kept. text() joins the text of all of an
    // element's descendants.
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (!elements.contains(e.tagName()))
            elements.insert(e.tagName(), e.text());
    return true;
}

void SaveTemplate(const QString& fileName, const TTemplateFields& fields)
{
    QDomDocument document;
    document.appendChild(
        document.createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = document.createElement(RootElement);
    document.appendChild(root);
    for (const auto& [name, text] : fields) {
        QDomElement element = document.createElement(name);
        element.appendChild(document.createTextNode(text));
        root.appendChild(element);
    }
    const QByteArray bytes = document.toByteArray(2);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier template intact.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        RaiseError(QStringLiteral("Не удалось сохранить файл \"%1\":\r\n%2")
                       .arg(QDir::toNativeSeparators(fileName), file.errorString()));
}

QString TemplateSavePath(const QString& folder, const QString& chosen)
{
    const QDir dir(folder);
    // A relative chosen path is resolved against the working directory. With folder "/t",
    // "/t/a.xml" gives "a.xml" and is accepted. "/t/sub/a.xml" and "/x/a.xml" (giving
    // "../x/a.xml") contain a separator and are refused.
    const QString relative = dir.relativeFilePath(QFileInfo(chosen).absoluteFilePath());
    const bool plainName = !relative.isEmpty() && relative != u"." && relative != u".."
        && !relative.contains(u'/') && !relative.contains(u'\\');
    if (!plainName)
        RaiseError(QStringLiteral("Шаблон можно сохранить только в папке шаблонов \"%1\"")
                       .arg(QDir::toNativeSeparators(folder)));
    return dir.absoluteFilePath(relative);
}
