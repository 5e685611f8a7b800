#pragma once

#include <QString>
#include <chrono>

namespace velnor::platform {

// An exclusive flock on a lock file, held from construction until destruction, between
// processes that take the same file. The file is made when missing and left in place (taking a
// lock on a file that a releasing process could delete would let two hold "the" lock).
// A holder that never lets go is waited for at most `patience`; then, as on a file system
// without locks, the work goes ahead unlocked (isHeld() false) rather than not at all.
class FileLock {
public:
    explicit FileLock(const QString& path,
                      std::chrono::milliseconds patience = std::chrono::seconds(5));
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool isHeld() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace velnor::platform
