#pragma once

// Folder reads for walks over the user's files: folders are opened by handle and everything
// below an open folder is reached by name relative to it, so a walk never depends on path
// lengths and never follows a link it did not mean to. One interface so a walk can run over a
// fake tree in tests; the Linux implementation works on file descriptors (openat, fstatat,
// getdents64).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velnor::platform {

// What an entry is, as a listing or a status read tells it.
enum class EntryKind : uint8_t {
    unknown,  // the listing did not say: read its status
    file,
    folder,
    link,
    other,  // FIFOs, sockets, device nodes
};

// The status of one entry, a link's own and never its target's.
struct EntryStatus {
    EntryKind kind = EntryKind::unknown;
    int64_t size = 0;  // logical size in bytes
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t links = 1;  // names the file has
    bool operator==(const EntryStatus&) const = default;
};

// Handles belong to the caller until it closes them. A reader is used by one thread at a time.
class FolderReader {
public:
    using Handle = int;

    virtual ~FolderReader() = default;

    // The absolute path with every link resolved; nullopt when it names nothing.
    virtual std::optional<std::string> resolve(const std::string& path) = 0;
    // Opens the folder at an absolute path.
    virtual std::optional<Handle> open(const std::string& path) = 0;
    // Opens a folder below an open one by a relative path; the last step is never a link.
    virtual std::optional<Handle> openBelow(Handle folder, const char* relative) = 0;
    // The status of an open folder.
    virtual std::optional<EntryStatus> status(Handle folder) = 0;
    // The status of the entry `name` of an open folder.
    virtual std::optional<EntryStatus> statusOf(Handle folder, const char* name) = 0;
    // Calls `entry` for every entry of an open folder but "." and "..", in the folder's order;
    // false when the folder could not be listed (what was listed before the failure stays).
    virtual bool list(Handle folder,
                      const std::function<void(std::string_view name, EntryKind kind)>& entry) = 0;
    virtual void close(Handle folder) = 0;
};

// This machine's folders.
std::unique_ptr<FolderReader> makeFolderReader();

}  // namespace velnor::platform
