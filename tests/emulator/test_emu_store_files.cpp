// The store's look at the files beside it: whether the index beside the file serves another
// file, asked of the index's own locks before the system's list of locks is read.
#include "emulator/EmuStoreFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// A lock of an open file description held on a whole file while it lives, as another program's
// connection holds one (this process's own POSIX locks would not be told apart from its own).
class THeldLock {
public:
    THeldLock(const QString& file, short type)
        : FFd(::open(file.toLocal8Bit().constData(), (type == F_WRLCK ? O_RDWR : O_RDONLY) | O_CLOEXEC))
    {
        struct flock lock { };
        lock.l_type = type;
        lock.l_whence = SEEK_SET;
        FHeld = FFd >= 0 && ::fcntl(FFd, F_OFD_SETLK, &lock) == 0;
    }
    ~THeldLock()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    THeldLock(const THeldLock&) = delete;
    THeldLock& operator=(const THeldLock&) = delete;
    bool held() const { return FHeld; }

private:
    int FFd;
    bool FHeld = false;
};

void Write(const QString& name)
{
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(32768, '\0'));
}

} // namespace

TEST(EmuStoreFiles, AnIndexServesAnotherFileOnlyWhenItsHolderHoldsNoLockOnTheFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = QDir(folder.path()).filePath(QStringLiteral("registers.db"));
    const QString index = file + QStringLiteral("-shm");
    Write(file);
    // No index at all, and an index nobody holds (left by a program that was ended).
    EXPECT_FALSE(EmuStoreFiles::IndexServesAnotherFile(index, file));
    Write(index);
    EXPECT_FALSE(EmuStoreFiles::IndexServesAnotherFile(index, file));
    for (const short type : {F_RDLCK, F_WRLCK}) {
        {
            // Held with the file: the file's own index.
            const THeldLock onIndex(index, type), onFile(file, F_RDLCK);
            ASSERT_TRUE(onIndex.held() && onFile.held());
            EXPECT_FALSE(EmuStoreFiles::IndexServesAnotherFile(index, file)) << type;
        }
        {
            // Held without the file: a program uses it for another file.
            const THeldLock onIndex(index, type);
            ASSERT_TRUE(onIndex.held());
            EXPECT_TRUE(EmuStoreFiles::IndexServesAnotherFile(index, file)) << type;
        }
        EXPECT_FALSE(EmuStoreFiles::IndexServesAnotherFile(index, file)) << "let go";
    }
}
