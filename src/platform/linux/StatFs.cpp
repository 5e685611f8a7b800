/*
 * Fills an FsUsage from statvfs for the file system that holds a path, retrying when a signal
 * interrupts the call; any other failure gives nullopt.
 */
#include <sys/statvfs.h>

#include <cerrno>

#include "platform/Volumes.h"

namespace velnor::platform {

std::optional<FsUsage> statFileSystem(const std::string& path) {
    struct statvfs st {};
    int rc;
    do {
        rc = ::statvfs(path.c_str(), &st);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0)
        return std::nullopt;
    FsUsage usage;
    usage.blocks = st.f_blocks;
    usage.freeBlocks = st.f_bfree;
    usage.availableBlocks = st.f_bavail;
    // The block counts are in units of this size.
    usage.fragmentSize = st.f_frsize;
    usage.readOnly = (st.f_flag & ST_RDONLY) != 0;
    return usage;
}

}  // namespace velnor::platform
