/*
 * Forks a child that opens each listed file, takes its fcntl record lock (locks owned by that
 * process, so they stand against this process's own connections), then signals on the ready pipe
 * and blocks on the go pipe. The constructor waits for that signal to set holding(); end() closes
 * the go pipe and reaps the child; the destructor kills a child end() has not reaped.
 */
#include "LockHolder.h"

#include <QByteArray>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

TLockHolder::TLockHolder(const QList<TLockSpec>& locks)
{
    // Everything the child needs is made before it is forked: it makes only the calls a child of
    // a threaded program may make.
    std::vector<QByteArray> names;
    for (const TLockSpec& lock : locks)
        names.push_back(lock.file.toLocal8Bit());
    int ready[2], go[2];
    if (::pipe(ready) != 0)
        return;
    if (::pipe(go) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    FPid = ::fork();
    if (FPid == 0) {
        ::close(ready[0]);
        ::close(go[1]);
        for (qsizetype n = 0; n < locks.size(); ++n) {
            const TLockSpec& spec = locks[n];
            const int fd = ::open(names[size_t(n)].constData(), spec.write ? O_RDWR : O_RDONLY);
            struct flock lock { };
            lock.l_type = spec.write ? F_WRLCK : F_RDLCK;
            lock.l_whence = SEEK_SET;
            lock.l_start = spec.start;
            lock.l_len = spec.length;
            // F_SETLK does not wait: a lock held elsewhere makes the child exit with 1 without
            // sending the byte.
            if (fd < 0 || ::fcntl(fd, F_SETLK, &lock) != 0)
                ::_exit(1);
            if (spec.crowdAfter) {
                rlimit limit {};
                const rlim_t most = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
                // Leaves 16 descriptors free: with a limit of 1024 this makes up to 1008 copies,
                // and a huge limit is capped at 262144.
                for (rlim_t k = 0; k + 16 < std::min<rlim_t>(most, 1 << 18); ++k)
                    if (::dup(fd) < 0)
                        break;
            }
        }
        char byte = 1;
        if (::write(ready[1], &byte, 1) != 1)
            ::_exit(1);
        // Ends when told (or when the test is gone), holding everything.
        [[maybe_unused]] const ssize_t told = ::read(go[0], &byte, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(go[0]);
    FGo = go[1];
    char byte = 0;
    // The parent's write end is already closed, so a child that exits without writing gives
    // end-of-file here and holding() stays false; a failed fork leaves FPid at -1, which also
    // gives false.
    FHolding = FPid > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
}

TLockHolder::~TLockHolder()
{
    if (FGo >= 0)
        ::close(FGo);
    if (FPid > 0 && !FEnded) {
        ::kill(FPid, SIGKILL);
        ::waitpid(FPid, nullptr, 0);
    }
}

int TLockHolder::end(const std::function<void()>& meanwhile)
{
    if (FPid <= 0)
        return 0;
    ::close(FGo);
    FGo = -1;
    int asked = 0;
    for (;;) {
        meanwhile();
        ++asked;
        if (const pid_t ended = ::waitpid(FPid, nullptr, WNOHANG); ended == FPid || ended < 0)
            break;
    }
    FEnded = true;
    return asked;
}
