// Files the user keeps are replaced whole or not at all.
#include "common/errors/Errors.h"
#include "common/platform/TextFile.h"
#include "FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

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
    SaveLinesToFile({"old"}, path);
    // Smaller than the file buffer, so only the final write-out meets the limit.
    const QStringList lines(100, QString(80, u'x'));
    bool raised = false;
    {
        TFileSizeLimit limit(1024);
        try {
            SaveLinesToFile(lines, path);
        } catch (const EError& e) {
            raised = e.message().contains("Не удалось сохранить файл");
        }
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(Contents(path), QByteArray("old\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"report.txt"}) << "no temporary file is left";

    SaveLinesToFile(lines, path);
    EXPECT_EQ(Contents(path).size(), 100 * 82);
}
