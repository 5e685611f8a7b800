/*
 * Reads whole files through a descriptor kept between calls. read() relies on readOnce(), which
 * opens the file when needed and closes it on a failed read, so that the second attempt starts
 * with a new open. The object owns the descriptor, and a move leaves -1 behind so that it is
 * closed only once.
 */
#include "platform/linux/KeptFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace velnor::platform {

KeptFile::~KeptFile() {
    close();
}

KeptFile::KeptFile(KeptFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}

KeptFile& KeptFile::operator=(KeptFile&& other) noexcept {
    if (this != &other) {
        close();
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void KeptFile::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

std::optional<std::string_view> KeptFile::read(std::string& buffer, size_t maxBytes) {
    if (path_.empty())
        return std::nullopt;
    // Noted before the attempt, because readOnce() changes fd_; a file that was just opened and
    // failed is not tried twice.
    const bool wasOpen = fd_ >= 0;
    if (readOnce(buffer, maxBytes))
        return std::string_view(buffer);
    // A kept descriptor can go stale (the device behind a sysfs file was removed and added
    // again): one fresh open before giving up.
    if (wasOpen && readOnce(buffer, maxBytes))
        return std::string_view(buffer);
    return std::nullopt;
}

bool KeptFile::readOnce(std::string& buffer, size_t maxBytes) {
    if (fd_ < 0) {
        fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0)
            return false;
    }
    buffer.clear();
    size_t used = 0;
    for (;;) {
        if (used >= maxBytes)
            break;
        // Keeps at least 4096 bytes free for each read, up to maxBytes: with 14000 bytes used, a
        // buffer of 16384 grows to 30384.
        if (buffer.size() < used + 4096)
            buffer.resize(std::min(maxBytes, used + 16384));
        const ssize_t n =
            ::pread(fd_, buffer.data() + used, buffer.size() - used, static_cast<off_t>(used));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            buffer.clear();
            close();
            return false;
        }
        if (n == 0)
            break;
        used += static_cast<size_t>(n);
    }
    buffer.resize(used);
    return true;
}

}  // namespace velnor::platform
