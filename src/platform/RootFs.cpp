/*
 * Opens the root folder once and resolves later lookups against that handle, so they stay with the
 * same folder even if its path is renamed. File contents pass through one shared buffer: the line
 * and integer readers call read() and take their result from its view before another read can
 * overwrite it. When the root could not be opened, lookups report nothing found instead of failing
 * loudly.
 */
#include "platform/RootFs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/TextParse.h"

namespace velnor::platform {

RootFs::RootFs(const QString& root) : root_(root.isEmpty() ? QStringLiteral("/") : root) {
    dirFd_ = ::open(root_.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    buffer_.reserve(64 * 1024);
}

RootFs::~RootFs() {
    if (dirFd_ >= 0)
        ::close(dirFd_);
}

// Leading slashes must go, because openat() ignores the directory handle for an absolute path:
// "/proc/stat" becomes "proc/stat". An empty path means the root itself.
std::string RootFs::relative(std::string_view relPath) const {
    while (!relPath.empty() && relPath.front() == '/')
        relPath.remove_prefix(1);
    if (relPath.empty())
        return ".";
    return std::string(relPath);
}

std::string RootFs::absolute(std::string_view relPath) const {
    std::string base = root_.toStdString();
    // Exactly one slash joins the two parts: "/tmp/tree" and "/proc" give "/tmp/tree/proc", and
    // root "/" gives "/proc".
    if (base.empty() || base.back() != '/')
        base.push_back('/');
    while (!relPath.empty() && relPath.front() == '/')
        relPath.remove_prefix(1);
    base.append(relPath);
    return base;
}

std::optional<std::string_view> RootFs::read(std::string_view relPath, size_t maxBytes) {
    if (dirFd_ < 0)
        return std::nullopt;
    const std::string rel = relative(relPath);
    // O_NONBLOCK keeps the open from hanging on a pipe without a writer; O_NOCTTY keeps a terminal
    // from becoming the controlling one.
    const int fd = ::openat(dirFd_, rel.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    buffer_.clear();
    size_t used = 0;
    bool failed = false;
    for (;;) {
        // A longer file is cut at maxBytes without any sign to the caller.
        if (used >= maxBytes)
            break;
        // Leaves room for at least one byte, since a zero-length read would look like the end of
        // the file. With maxBytes 4096 and 100 bytes used, the size stays 4096 and the room is
        // 3996.
        if (buffer_.size() < used + 4096)
            buffer_.resize(std::min(maxBytes, used + 16384));
        const size_t room = buffer_.size() - used;
        const ssize_t n = ::read(fd, buffer_.data() + used, room);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failed = true;
            break;
        }
        if (n == 0)
            break;
        used += static_cast<size_t>(n);
    }
    ::close(fd);
    if (failed)
        return std::nullopt;
    // Cuts off the unused tail, so the view covers only bytes that were read.
    buffer_.resize(used);
    return std::string_view(buffer_);
}

bool RootFs::readInto(std::string_view relPath, std::string& out, size_t maxBytes) {
    auto text = read(relPath, maxBytes);
    if (!text)
        return false;
    // Reached only on success, so a failed read leaves the caller's text as it was.
    out.assign(text->data(), text->size());
    return true;
}

std::optional<std::string> RootFs::readLine(std::string_view relPath) {
    auto text = read(relPath, 64 * 1024);
    if (!text)
        return std::nullopt;
    std::string_view line = *text;
    if (auto nl = line.find('\n'); nl != std::string_view::npos)
        line = line.substr(0, nl);
    // An empty file gives an empty string, not nullopt. The copy outlives the buffer's next use.
    return std::string(trim(line));
}

std::optional<long long> RootFs::readInt(std::string_view relPath) {
    auto text = read(relPath, 4096);
    if (!text)
        return std::nullopt;
    std::string_view line = *text;
    if (auto nl = line.find('\n'); nl != std::string_view::npos)
        line = line.substr(0, nl);
    return parseInt(trim(line));
}

std::optional<std::string> RootFs::readLink(std::string_view relPath) {
    if (dirFd_ < 0)
        return std::nullopt;
    const std::string rel = relative(relPath);
    char target[4096];
    const ssize_t n = ::readlinkat(dirFd_, rel.c_str(), target, sizeof target);
    // readlinkat() cuts a long target silently, so a completely filled buffer counts as failure.
    if (n < 0 || static_cast<size_t>(n) >= sizeof target)
        return std::nullopt;
    return std::string(target, static_cast<size_t>(n));
}

bool RootFs::exists(std::string_view relPath) const {
    if (dirFd_ < 0)
        return false;
    const std::string rel = relative(relPath);
    struct stat st {};
    // Flag 0 follows links, so a dangling link does not exist here.
    return ::fstatat(dirFd_, rel.c_str(), &st, 0) == 0;
}

std::vector<std::string> RootFs::listDir(std::string_view relPath) const {
    std::vector<std::string> names;
    if (dirFd_ < 0)
        return names;
    const std::string rel = relative(relPath);
    const int fd = ::openat(dirFd_, rel.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return names;
    // On success the stream owns the descriptor and closedir() closes it; on failure it must be
    // closed by hand.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return names;
    }
    while (dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        // Copied at once, because the next readdir() may overwrite the entry.
        names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

}  // namespace velnor::platform
