#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velnor::platform {

// Reads small text files under a root folder ("/" on a live machine, a fixture tree in tests).
// Every path is relative to the root and opened with openat() on one directory handle, read
// into a reused buffer and closed at once. Not thread-safe: one reader per sampler.
class RootFs {
public:
    explicit RootFs(const QString& root = QStringLiteral("/"));
    ~RootFs();
    RootFs(const RootFs&) = delete;
    RootFs& operator=(const RootFs&) = delete;

    const QString& root() const { return root_; }
    bool isOpen() const { return dirFd_ >= 0; }

    // Reads the whole file (up to maxBytes) and returns a view into the internal buffer, valid
    // until the next read. A file that cannot be opened or read gives std::nullopt.
    std::optional<std::string_view> read(std::string_view relPath, size_t maxBytes = 1 << 20);
    // Same as read(), copying into `out`; returns false when the file cannot be read.
    bool readInto(std::string_view relPath, std::string& out, size_t maxBytes = 1 << 20);
    // The first line of a file without the line break, trimmed of white space.
    std::optional<std::string> readLine(std::string_view relPath);
    // The first line parsed as an integer (C locale); nullopt when absent or malformed.
    std::optional<long long> readInt(std::string_view relPath);
    std::optional<std::string> readLink(std::string_view relPath);
    bool exists(std::string_view relPath) const;
    // Names of the entries of a folder, without "." and "..", in no particular order.
    std::vector<std::string> listDir(std::string_view relPath) const;

    // The absolute path of a relative one (for calls that need a real path, such as statvfs).
    std::string absolute(std::string_view relPath) const;

private:
    std::string relative(std::string_view relPath) const;

    QString root_;
    int dirFd_ = -1;
    std::string buffer_;
};

}  // namespace velnor::platform
