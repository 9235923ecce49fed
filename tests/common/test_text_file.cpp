// Files the user keeps are replaced whole or not at all.
#include "common/Errors.h"
#include "common/TextFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

// Limits the size of any file this process writes (as a nearly full disk would) for the
// lifetime of the object; writes past the limit fail instead of raising SIGXFSZ.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes)
    {
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &FOld);
        rlimit limit = FOld;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = nullptr;
};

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
