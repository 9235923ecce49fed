// An OFD parameters template file (Morantis's XML templates) holding the input's bytes, read
// as the wizard's template step reads it:
// - it is read, or refused with a Russian message naming the file (no other failure);
// - a template read is written back by the wizard's own writer, which refuses, naming the
//   field, exactly the texts an XML element cannot give back, and otherwise writes a file
//   that reads back with the same fields.
#include "FuzzSupport.h"
#include "common/errors/Errors.h"
#include "wizard/registration/OFDTemplates.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Text an XML element holds and gives back unchanged: no control characters, no
// non-characters, surrogates only in pairs.
bool XmlText(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x20 || c == 0x7F || c == 0xFFFE || c == 0xFFFF)
            return false;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
            ++i;
        else if (QChar::isSurrogate(c))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzEnvironment();
    static QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("Шаблон.xml"));
    {
        QFile f(file);
        FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate)
                && f.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size),
            f.errorString());
    }
    QMap<QString, QString> elements;
    bool read = false;
    try {
        read = LoadTemplate(file, elements);
    } catch (const EError& e) {
        FUZZ_CHECK(e.message().contains(QDir::toNativeSeparators(file)), e.message());
        return 0;
    }
    if (!read) {
        FUZZ_CHECK(elements.isEmpty(), QStringLiteral("fields kept from a file without the root"));
        return 0;
    }
    TTemplateFields fields;
    bool writable = true;
    for (auto it = elements.cbegin(); it != elements.cend(); ++it) {
        fields.append({it.key(), *it});
        writable = writable && XmlText(*it);
    }
    const QString copy = folder.filePath(QStringLiteral("Копия.xml"));
    try {
        SaveTemplate(copy, fields);
    } catch (const EError& e) {
        FUZZ_CHECK(!writable && e.message().startsWith(QStringLiteral("Поле \"")), e.message());
        return 0;
    }
    FUZZ_CHECK(writable, QStringLiteral("a text XML cannot give back was written"));
    QMap<QString, QString> back;
    try {
        FUZZ_CHECK(LoadTemplate(copy, back), QStringLiteral("the template written has no root"));
    } catch (const EError& e) {
        FUZZ_CHECK(false, "the template written does not read back: " + e.message());
    }
    for (auto it = elements.cbegin(); it != elements.cend(); ++it)
        FUZZ_CHECK(
            back.value(it.key()) == *it, it.key() + ": \"" + *it + "\" read back as \"" + back.value(it.key()) + "\"");
    FUZZ_CHECK(back.size() == elements.size(),
        QStringLiteral("%1 fields read back of %2").arg(back.size()).arg(elements.size()));
    return 0;
}
