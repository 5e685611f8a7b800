/*
 * Opens, examines and lists folders through direct Linux system calls, with plain file descriptors
 * as handles. A caller opens a folder by path or relative to another open one, asks for its status
 * or entries, and must pass the descriptor to close() afterwards, as nothing here closes it
 * otherwise. A listing reports the type the kernel stores beside each name, which saves a status
 * call per entry. The listing buffer belongs to the reader, so one reader can run only one listing
 * at a time, and an entry callback must not start another on it.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/FolderReader.h"

namespace velnor::platform {

namespace {

EntryKind kindOfMode(mode_t mode) {
    if (S_ISREG(mode))
        return EntryKind::file;
    if (S_ISDIR(mode))
        return EntryKind::folder;
    if (S_ISLNK(mode))
        return EntryKind::link;
    return EntryKind::other;
}

EntryKind kindOfType(unsigned char type) {
    switch (type) {
        case DT_REG:
            return EntryKind::file;
        case DT_DIR:
            return EntryKind::folder;
        case DT_LNK:
            return EntryKind::link;
        // Some file systems do not store a type in the listing. The caller can then learn it from
        // statusOf().
        case DT_UNKNOWN:
            return EntryKind::unknown;
        default:
            return EntryKind::other;
    }
}

EntryStatus statusOfStat(const struct stat& st) {
    return {kindOfMode(st.st_mode), static_cast<int64_t>(st.st_size),
            static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
            static_cast<uint64_t>(st.st_nlink)};
}

class LinuxFolderReader final : public FolderReader {
public:
    std::optional<std::string> resolve(const std::string& path) override {
        char resolved[PATH_MAX];
        // realpath follows every link and needs the path to exist; the buffer must hold at least
        // PATH_MAX bytes.
        if (!::realpath(path.c_str(), resolved))
            return std::nullopt;
        return std::string(resolved);
    }

    std::optional<Handle> open(const std::string& path) override {
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return std::nullopt;
        return fd;
    }

    std::optional<Handle> openBelow(Handle folder, const char* relative) override {
        // O_NOFOLLOW refuses a link as the last part of the path, so a folder replaced by a link
        // after it was listed fails to open. Links in earlier parts are still followed.
        const int fd = ::openat(folder, relative, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return std::nullopt;
        return fd;
    }

    std::optional<EntryStatus> status(Handle folder) override {
        struct stat st {};
        if (::fstat(folder, &st) != 0)
            return std::nullopt;
        return statusOfStat(st);
    }

    std::optional<EntryStatus> statusOf(Handle folder, const char* name) override {
        struct stat st {};
        // The status is that of a link itself, not of its target; without this flag
        // EntryKind::link could not come back.
        if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return std::nullopt;
        return statusOfStat(st);
    }

    bool list(Handle folder,
              const std::function<void(std::string_view, EntryKind)>& entry) override {
        // Read from the start whatever the handle's offset, straight from the kernel into one
        // reused buffer.
        if (::lseek(folder, 0, SEEK_SET) != 0)
            return false;
        for (;;) {
            const ssize_t n = ::getdents64(folder, buffer_.data(), buffer_.size());
            if (n < 0)
                return false;
            if (n == 0)
                return true;
            for (ssize_t at = 0; at < n;) {
                const auto* d = reinterpret_cast<const dirent64*>(buffer_.data() + at);
                // Records differ in length, so the step comes from the record, and it is taken
                // before "." and ".." are skipped.
                at += d->d_reclen;
                const std::string_view name(d->d_name);
                if (name == "." || name == "..")
                    continue;
                // The name points into the buffer and holds only during the call; a caller that
                // keeps it must copy it.
                entry(name, kindOfType(d->d_type));
            }
        }
    }

    void close(Handle folder) override { ::close(folder); }

private:
    // Records are read in place, so the buffer needs their alignment.
    alignas(dirent64) std::array<char, 32768> buffer_{};
};

}  // namespace

std::unique_ptr<FolderReader> makeFolderReader() {
    return std::make_unique<LinuxFolderReader>();
}

}  // namespace velnor::platform
