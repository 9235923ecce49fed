// Bytes arriving at the listener page's socket (Zelvik's TCP and UDP listener), taken as the
// page takes them: in code page 866 or 1251, line by line across reads.
// - the text shown and the lines counted do not depend on how the bytes were split into reads
//   (all at once, one byte at a time, or in the pieces the input asks for);
// - the lines counted are the line breaks (CR, LF, CR LF as one) and a last line that has
//   characters; the text shown has one "\n" per break, a visible sign for every other control
//   character, and a character for every byte.
#include "FuzzSupport.h"
#include "common/text/CodePage.h"
#include "pages/service/fmuOrmelle.h"

namespace {

struct TShown {
    QString display;
    int lines = 0;
};

TShown Feed(const QList<QByteArray>& reads, bool cp866)
{
    TLineStream stream;
    TShown shown;
    for (const QByteArray& read : reads)
        shown.lines += stream.Feed(Win1251ToString(cp866 ? Str866To1251(read) : read), shown.display);
    return shown;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzEnvironment();
    TFuzzBytes input(data, size);
    const bool cp866 = input.flag();
    const int pieceSize = 1 + input.byte() % 16;
    const QByteArray bytes = input.rest();

    QList<QByteArray> pieces, single;
    for (qsizetype at = 0; at < bytes.size(); at += pieceSize)
        pieces << bytes.mid(at, pieceSize);
    for (const char byte : bytes)
        single << QByteArray(1, byte);
    const TShown whole = Feed({bytes}, cp866);
    for (const auto& reads : {pieces, single}) {
        const TShown split = Feed(reads, cp866);
        FUZZ_CHECK(split.display == whole.display && split.lines == whole.lines,
            QStringLiteral("%1 lines split, %2 whole").arg(split.lines).arg(whole.lines));
    }

    int breaks = 0;
    int characters = 0;
    bool lastLineHasCharacters = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n') {
            ++breaks;
            lastLineHasCharacters = false;
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            ++characters;
            lastLineHasCharacters = true;
        }
    }
    FUZZ_CHECK(whole.lines == breaks + (lastLineHasCharacters ? 1 : 0),
        QStringLiteral("%1 lines for %2 breaks").arg(whole.lines).arg(breaks));
    FUZZ_CHECK(whole.display.count(u'\n') == breaks && whole.display.size() == breaks + characters,
        QStringLiteral("%1 characters shown for %2 breaks and %3 characters")
            .arg(whole.display.size())
            .arg(breaks)
            .arg(characters));
    for (const QChar c : whole.display)
        FUZZ_CHECK(c == u'\n' || c == u'\t' || (c.unicode() >= 0x20 && c.unicode() != 0x7F),
            QStringLiteral("a control character shown: %1").arg(c.unicode()));
    return 0;
}
