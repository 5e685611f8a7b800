#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velnor::platform {

// A /proc or /sys file read again and again: it stays open and each read starts over at offset 0
// (the kernel writes the text afresh), which saves the path walk, the open and the close of every
// pass. A read that fails closes the file, and the next read opens it again, so a device that went
// away and came back is found anew. Not thread-safe.
class KeptFile {
public:
    KeptFile() = default;
    explicit KeptFile(std::string absolutePath) : path_(std::move(absolutePath)) {}
    ~KeptFile();
    KeptFile(KeptFile&& other) noexcept;
    KeptFile& operator=(KeptFile&& other) noexcept;
    KeptFile(const KeptFile&) = delete;
    KeptFile& operator=(const KeptFile&) = delete;

    // The whole text (up to maxBytes) in `buffer`, or nullopt when the file cannot be read.
    std::optional<std::string_view> read(std::string& buffer, size_t maxBytes = 1 << 20);

private:
    bool readOnce(std::string& buffer, size_t maxBytes);
    void close();

    std::string path_;
    int fd_ = -1;
};

}  // namespace velnor::platform
