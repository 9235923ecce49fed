// The store's look at the files beside it: whether the index beside the file serves another
// file, asked of the index's own locks before the system's list of locks is read.
#include "LockHolder.h"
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

TEST(EmuStoreFiles, AProgramEndingWithoutLettingGoIsNoEvidenceThatItsIndexServesAnotherFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = QDir(folder.path()).filePath(QStringLiteral("registers.db"));
    const QString index = file + QStringLiteral("-shm");
    Write(file);
    Write(index);
    const struct {
        const char* name;
        bool holdsFile;
    } cases[] = {
        {"a program holding the file and its index", true},
        {"a program holding the index alone", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Several programs in turn: the moment the file's lock is gone and the index's is not is
        // short, each asked in it as often as the system lets.
        for (int round = 0; round < 5; ++round) {
            // Locks of the process on the file's shared bytes and the index's byte of its dead
            // man's switch, as a connection in the log mode holds them; the file's descriptor
            // first, then as many others as it may open, then the index's.
            QList<TLockSpec> locks {{index, 128, 1}};
            if (c.holdsFile)
                locks.prepend({file, 0x40000002, 510, false, true});
            TLockHolder holder(locks);
            ASSERT_TRUE(holder.holding());
            EXPECT_EQ(EmuStoreFiles::IndexServesAnotherFile(index, file), !c.holdsFile);
            int evidence = 0;
            const int asked
                = holder.end([&] { evidence += EmuStoreFiles::IndexServesAnotherFile(index, file) ? 1 : 0; });
            EXPECT_GT(asked, 0);
            EXPECT_EQ(evidence, 0) << "of " << asked << ", round " << round;
        }
        EXPECT_FALSE(EmuStoreFiles::IndexServesAnotherFile(index, file)) << "ended";
    }
}
