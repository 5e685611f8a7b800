#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>

namespace velnor::test {

// A folder on a file system that stopped answering, as a network share or a disk that went
// away does: a FUSE mount whose server never answers. Every look-up at or below the folder (a
// stat, an open, a directory watch) blocks until the mount goes; only SIGKILL, or the end of
// the process, frees a thread stuck there.
//
// The mount is made in a mount namespace of the calling thread's own, unshared first and kept
// private, so only this thread and the processes it starts afterwards (the app under test) see
// it: nothing else on the machine walks into it. It needs the right to mount (root, as the
// tests run); without it `mounted()` is false and `why()` says what failed.
//
// A folder can also answer at first and stop answering later, as a share whose server goes
// away: made with `Stall::later`, the namespace is set up at once and the mount made by
// `stall()`, over what the folder held until then (processes started in between see it too).
//
// The test itself must never touch the folder while it stalls. The destructor ends the
// connection (every stuck call then fails) and takes the mount away.
class StalledMount {
public:
    enum class Stall { now, later };

    // `where`: a folder, made when missing (empty, unless it is to stall later).
    explicit StalledMount(const QString& where, Stall when = Stall::now)
        : where_(QFile::encodeName(where)) {
        QDir().mkpath(where);
        if (::unshare(CLONE_NEWNS) != 0) {
            fail("unshare");
            return;
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            fail("making the mounts private");
            return;
        }
        fuse_ = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (fuse_ < 0) {
            fail("/dev/fuse");
            return;
        }
        ready_ = true;
        if (when == Stall::now)
            stall();
    }
    ~StalledMount() {
        if (fuse_ >= 0)
            ::close(fuse_);  // the connection ends: calls still waiting fail
        if (mounted_)
            ::umount2(where_.constData(), MNT_DETACH);
    }
    StalledMount(const StalledMount&) = delete;
    StalledMount& operator=(const StalledMount&) = delete;

    // The folder stalls.
    bool mounted() const { return mounted_; }
    // The folder can be made to stall.
    bool ready() const { return ready_; }
    QString why() const { return why_; }

    // From now on the folder does not answer. False when the mount failed.
    bool stall() {
        if (!ready_ || mounted_)
            return mounted_;
        // The kernel's first request (the handshake) is never read, so every request after it
        // waits.
        const QByteArray options = "fd=" + QByteArray::number(fuse_) +
                                   ",rootmode=40000,user_id=" + QByteArray::number(::getuid()) +
                                   ",group_id=" + QByteArray::number(::getgid());
        if (::mount("velnor-stalled", where_.constData(), "fuse", MS_NOSUID | MS_NODEV,
                    options.constData()) != 0) {
            fail("mount");
            return false;
        }
        mounted_ = true;
        return true;
    }

private:
    void fail(const char* step) {
        why_ = QStringLiteral("cannot make a stalled mount (%1: %2)")
                   .arg(QLatin1String(step), QString::fromLocal8Bit(std::strerror(errno)));
    }

    QByteArray where_;
    int fuse_ = -1;
    bool ready_ = false;
    bool mounted_ = false;
    QString why_;
};

}  // namespace velnor::test
