#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <ctime>

namespace velnor::platform {

FileLock::FileLock(const QString& path, std::chrono::milliseconds patience) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    // Polled rather than blocked on, so a holder stopped in a debugger cannot hang the caller.
    constexpr auto kStep = std::chrono::milliseconds(2);
    for (auto waited = std::chrono::milliseconds(0);; waited += kStep) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            return;
        }
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= patience)
            break;
        const timespec step{0, long(std::chrono::nanoseconds(kStep).count())};
        ::nanosleep(&step, nullptr);
    }
    ::close(fd);
}

FileLock::~FileLock() {
    if (fd_ >= 0)
        ::close(fd_);  // closing the last descriptor releases the lock
}

}  // namespace velnor::platform
