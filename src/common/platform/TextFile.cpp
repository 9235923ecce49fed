/*
 * Reads and writes files of text lines. Saving encodes each line to Windows-1251 with a CR LF
 * after it, then writes the file atomically through QSaveFile, raising an error if that fails.
 * Loading decodes by byte-order mark, falling back to Windows-1251, then splits on CR LF, LF or
 * CR.
 */
#include "common/platform/TextFile.h"

#include "common/errors/Errors.h"
#include "common/platform/SystemUtils.h"
#include "common/text/CodePage.h"

#include <QDir>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

QString DecodeText(const QByteArray& bytes)
{
    static const struct {
        QByteArray mark;
        QStringDecoder::Encoding encoding;
    } marks[] = {
        {QByteArray("\xEF\xBB\xBF"), QStringDecoder::Utf8},
        {QByteArray("\xFF\xFE"), QStringDecoder::Utf16LE},
        {QByteArray("\xFE\xFF"), QStringDecoder::Utf16BE},
    };
    // None of the three marks is a prefix of another, so the order they are tested in cannot
    // change the result.
    for (const auto& m : marks) {
        if (bytes.startsWith(m.mark)) {
            // The mark is taken off here; a byte-order mark after it is the text's own first
            // character (a memo that begins with U+FEFF), which the decoder would drop too.
            QStringDecoder decoder(
                m.encoding, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
            return decoder.decode(bytes.mid(m.mark.size()));
        }
    }
    return Win1251ToString(bytes);
}

} // namespace

bool WriteFileAtomically(const QString& fileName, const QByteArray& bytes, QString* error)
{
    QSaveFile file(fileName);
    // The commit's own final write-out is not checked by every Qt version: flush first.
    const bool ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush()
        && file.error() == QFileDevice::NoError && file.commit();
    // The reason is filled in only on failure; a null error pointer just drops it.
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

void SaveBytesToFile(const QString& fileName, const QByteArray& bytes)
{
    QString reason;
    if (!WriteFileAtomically(fileName, bytes, &reason))
        RaiseError(
            QStringLiteral("Не удалось сохранить файл \"%1\":\r\n%2").arg(QDir::toNativeSeparators(fileName), reason));
}

void SaveLinesToFile(const QStringList& lines, const QString& fileName)
{
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += StringToWin1251(line);
        bytes += "\r\n";
    }
    SaveBytesToFile(fileName, bytes);
}

QStringList TextToLines(const QByteArray& bytes)
{
    const QString text = DecodeText(bytes);
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines << text.mid(start, i - start);
        // A CR directly followed by LF is one break. For "a\r\nb", i stops at 1, steps past the LF
        // at 2, and start becomes 3.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // Text after the last break becomes the final line. So "a\n" gives just "a", and empty input
    // gives no lines.
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

QStringList LoadLinesFromFile(const QString& fileName) { return TextToLines(ReadFileData(fileName)); }
