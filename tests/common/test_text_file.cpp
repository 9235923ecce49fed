// Files the user keeps are replaced whole or not at all.
#include "FileSizeLimit.h"
#include "common/errors/Errors.h"
#include "common/platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Returns a marker for an unreadable file, so a missing file fails the comparison instead of
// matching empty contents.
QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(TextFile, AWriteThatFailsKeepsTheOldFileAndRaisesTheReason)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("report.txt");
    // Lines are written with CRLF endings, so this file holds the 5 bytes old\r\n.
    SaveLinesToFile({"old"}, path);
    // Smaller than the file buffer, so only the final write-out meets the limit.
    const QStringList lines(100, QString(80, u'x'));
    bool raised = false;
    {
        // The block scope ends the size limit before the later unlimited save.
        TFileSizeLimit limit(1024);
        try {
            SaveLinesToFile(lines, path);
        } catch (const EError& e) {
            raised = e.message().contains("Не удалось сохранить файл");
        }
    }
    // The failed save must raise an error naming the reason, keep the old contents and leave no
    // temporary file next to them.
    EXPECT_TRUE(raised);
    EXPECT_EQ(Contents(path), QByteArray("old\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList {"report.txt"}) << "no temporary file is left";

    SaveLinesToFile(lines, path);
    // 100 lines of 80 characters plus CRLF give 100 × 82 = 8200 bytes.
    EXPECT_EQ(Contents(path).size(), 100 * 82);
}

TEST(TextFile, AByteOrderMarkSelectsTheEncodingAndATextsOwnU_FEFFAfterItIsKept)
{
    const QString feff(QChar(0xFEFF));
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"Windows-1251", QByteArray("\xCF\xF0\xE8\r\nb"), {"При", "b"}},
        {"UTF-8 mark",
            QByteArray("\xEF\xBB\xBF"
                       "a\r\n"),
            {"a"}},
        {"UTF-8 mark, then U+FEFF",
            QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                       "a\r\n"),
            {feff + "a"}},
        {"UTF-8 mark, U+FEFF alone", QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"), {feff}},
        {"UTF-16LE mark, then U+FEFF",
            QByteArray("\xFF\xFE\xFF\xFE"
                       "a\0",
                6),
            {feff + "a"}},
        {"UTF-16BE mark, then U+FEFF",
            QByteArray("\xFE\xFF\xFE\xFF\0"
                       "a",
                6),
            {feff + "a"}},
    };
    // A leading byte order mark is removed once. A second U+FEFF right after it stays as text.
    for (const auto& c : cases)
        EXPECT_EQ(TextToLines(c.bytes), c.lines) << c.name;
}
