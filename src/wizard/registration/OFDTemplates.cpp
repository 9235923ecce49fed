#include "wizard/registration/OFDTemplates.h"

#include "common/errors/Errors.h"
#include "common/platform/SystemUtils.h"
#include "common/platform/TextFile.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {
const QString RootElement = QStringLiteral("OFDParams");
// Templates are a few hundred bytes; anything far larger is not one.
constexpr qint64 MaxTemplateSize = 1024 * 1024;

// Text an XML element can hold and give back unchanged: no control characters (line breaks
// included, which XML reading normalises), no non-characters and no lone surrogates.
bool IsTemplateText(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x20 || c == 0x7F || c == 0xFFFE || c == 0xFFFF)
            return false;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate())
                return false;
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

const QString PathNotFound = QStringLiteral("Системе не удается найти указанный путь: \"%1\"");

// Why a file name cannot be a template's (empty when it can): characters a file name
// cannot hold, a trailing blank or point, a name the system reserves, no ".xml" extension
// (the list shows only those).
QString TemplateNameProblem(const QString& name)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || forbidden.contains(c))
            return QStringLiteral("Имя шаблона \"%1\" содержит недопустимые символы: управляющие или %2")
                .arg(name, QStringLiteral("\\ / : * ? \" < > |"));
    if (name.endsWith(u' ') || name.endsWith(u'.'))
        return QStringLiteral("Имя шаблона \"%1\" не может оканчиваться пробелом или точкой").arg(name);
    // Names the system keeps for its devices, with any extension.
    static const QRegularExpression device(
        QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])(\\..*)?$"), QRegularExpression::CaseInsensitiveOption);
    if (device.match(name).hasMatch())
        return QStringLiteral("Имя шаблона \"%1\" зарезервировано системой").arg(name);
    if (!name.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive) || name.size() == 4)
        return QStringLiteral(
            "Имя шаблона \"%1\" должно оканчиваться на \".xml\": другие файлы не входят в список шаблонов")
            .arg(name);
    return {};
}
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
    const QStringList filters = masks.split(u';', Qt::SkipEmptyParts);
    QStringList files;
    // Regular files only (a link counts by what it points to): a FIFO or a device that
    // matches a mask would block or never end when read.
    for (const QFileInfo& info : dir.entryInfoList(filters, QDir::Files | QDir::Hidden, QDir::Unsorted))
        if (info.isFile())
            files << info.absoluteFilePath();
    return files;
}

bool LoadTemplate(const QString& fileName, QMap<QString, QString>& elements)
{
    const QFileInfo info(fileName);
    if (!info.isFile())
        RaiseError(QStringLiteral("\"%1\" не является файлом шаблона").arg(QDir::toNativeSeparators(fileName)));
    if (info.size() > MaxTemplateSize)
        RaiseError(QStringLiteral("Файл шаблона \"%1\" слишком велик (более %2 байт)")
                       .arg(QDir::toNativeSeparators(fileName))
                       .arg(MaxTemplateSize));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        RaiseError(QStringLiteral("Не удалось открыть файл \"%1\":\r\n%2")
                       .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    const QByteArray data = file.read(MaxTemplateSize + 1);
    if (data.size() > MaxTemplateSize)
        RaiseError(QStringLiteral("Файл шаблона \"%1\" слишком велик (более %2 байт)")
                       .arg(QDir::toNativeSeparators(fileName))
                       .arg(MaxTemplateSize));
    QDomDocument document;
    QString error;
    int line = 0;
    int column = 0;
    if (!document.setContent(data, &error, &line, &column))
        RaiseError(QStringLiteral("Ошибка разбора XML в файле \"%1\" (строка %2, позиция %3): %4")
                       .arg(QDir::toNativeSeparators(fileName))
                       .arg(line)
                       .arg(column)
                       .arg(error));
    const QDomElement root = document.documentElement();
    if (root.isNull() || root.tagName() != RootElement)
        return false;
    elements.clear();
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (!elements.contains(e.tagName()))
            elements.insert(e.tagName(), e.text());
    return true;
}

void SaveTemplate(const QString& fileName, const TTemplateFields& fields)
{
    // A character XML cannot hold would make a file that no longer reads back.
    for (const auto& [name, text] : fields)
        if (!IsTemplateText(text))
            RaiseError(QStringLiteral("Поле \"%1\" содержит управляющие или недопустимые символы: шаблон не сохранен")
                           .arg(name));
    QDomDocument document;
    document.appendChild(document.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = document.createElement(RootElement);
    document.appendChild(root);
    for (const auto& [name, text] : fields) {
        QDomElement element = document.createElement(name);
        element.appendChild(document.createTextNode(text));
        root.appendChild(element);
    }
    SaveBytesToFile(fileName, document.toByteArray(2));
}

QString TemplateSavePath(const QString& folder, const QString& chosen)
{
    // The name is what follows the last separator; the folder before it is the user's choice.
    // Paths are taken as text: no resource or drive prefix is interpreted.
    qsizetype cut = chosen.lastIndexOf(u'/');
#ifdef Q_OS_WIN
    cut = qMax(cut, chosen.lastIndexOf(u'\\'));
#endif
    const QString name = chosen.mid(cut + 1);
    if (name.isEmpty() || name == u"." || name == u"..")
        RaiseError(QStringLiteral("\"%1\" не является именем файла шаблона").arg(QDir::toNativeSeparators(chosen)));
    if (const QString problem = TemplateNameProblem(name); !problem.isEmpty())
        RaiseError(problem);
    return QDir::cleanPath(QDir(folder).absoluteFilePath(chosen));
}
