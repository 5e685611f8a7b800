/*
 * Moves, swaps, copies and deletes installed files and folder trees with direct system calls,
 * handing back errno values. Copying and removing recurse through open folder descriptors, so
 * below the starting path each entry is reached by its bare name and not by a path that is
 * resolved again. Folders are told from links without following them, which keeps the recursion
 * inside the tree. The public methods convert the paths and pass them to these helpers or to a
 * rename call.
 */
#include "update/InstallFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFile>
#include <memory>

namespace velnor::update {

namespace {

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// Calls the kernel by number, so no C library wrapper for renameat2 is needed. The flags choose
// between refusing an occupied target and swapping both entries.
int renameWithFlags(const QString& from, const QString& to, unsigned flags) {
    if (::syscall(SYS_renameat2, AT_FDCWD, native(from).constData(), AT_FDCWD,
                  native(to).constData(), flags) == 0)
        return 0;
    return errno;
}

int copyFile(int fromDir, const char* fromName, int toDir, const char* toName, mode_t mode) {
    const int in = ::openat(fromDir, fromName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return errno;
    // O_EXCL makes an existing target fail with EEXIST, so the cleanup further down only ever
    // unlinks a file created here.
    const int out =
        ::openat(toDir, toName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0777);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = 0;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            break;
        }
        if (n == 0)
            break;
        // A write may take fewer bytes than asked. If 65536 are read and 40000 written, the next
        // round sends the remaining 26576 from offset 40000.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0) {
                error = errno;
                break;
            }
            done += w;
        }
        if (error)
            break;
    }
    // The mode given at creation was trimmed by the umask: 0775 under umask 022 becomes 0755.
    // Setting it again on the descriptor restores the source's permission bits.
    if (!error && ::fchmod(out, mode & 0777) != 0)
        error = errno;
    // Closing can be the first call to report a failed write, so its result counts, but an earlier
    // error is kept as the cause.
    if (::close(out) != 0 && !error)
        error = errno;
    ::close(in);
    if (error)
        ::unlinkat(toDir, toName, 0);
    return error;
}

int removeAt(int dir, const char* name);

int removeContents(int folder) {
    // closedir also closes the descriptor its stream was built on. The duplicate is given to the
    // stream, and the caller's own stays usable for removing the children.
    const int listFd = ::dup(folder);
    if (listFd < 0)
        return errno;
    std::unique_ptr<DIR, int (*)(DIR*)> list(::fdopendir(listFd), &::closedir);
    if (!list) {
        ::close(listFd);
        return errno;
    }
    int error = 0;
    while (dirent* item = ::readdir(list.get())) {
        if (!strcmp(item->d_name, ".") || !strcmp(item->d_name, ".."))
            continue;
        // Goes on after a failure so as much as possible is removed, and reports the first error.
        if (int e = removeAt(folder, item->d_name); e && !error)
            error = e;
    }
    return error;
}

int removeAt(int dir, const char* name) {
    struct stat st {};
    // An entry that is already gone counts as removed.
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(dir, name, 0) == 0 ? 0 : errno;
    const int child = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child < 0)
        return errno;
    const int error = removeContents(child);
    ::close(child);
    if (error)
        return error;
    return ::unlinkat(dir, name, AT_REMOVEDIR) == 0 ? 0 : errno;
}

int copyAt(int fromDir, const char* fromName, int toDir, const char* toName) {
    struct stat st {};
    if (::fstatat(fromDir, fromName, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (S_ISREG(st.st_mode))
        return copyFile(fromDir, fromName, toDir, toName, st.st_mode);
    if (S_ISLNK(st.st_mode)) {
        char target[4096];
        const ssize_t n = ::readlinkat(fromDir, fromName, target, sizeof target - 1);
        if (n < 0)
            return errno;
        target[n] = 0;
        return ::symlinkat(target, toDir, toName) == 0 ? 0 : errno;
    }
    if (!S_ISDIR(st.st_mode))
        return EINVAL;
    // Created with owner access so it can be filled even if the source folder is read-only; the
    // real mode is set once the children are in.
    if (::mkdirat(toDir, toName, 0700) != 0)
        return errno;
    const int from = ::openat(fromDir, fromName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int to = ::openat(toDir, toName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int error = from < 0 || to < 0 ? errno : 0;
    if (!error) {
        const int listFd = ::dup(from);
        std::unique_ptr<DIR, int (*)(DIR*)> list(listFd < 0 ? nullptr : ::fdopendir(listFd),
                                                 &::closedir);
        if (!list) {
            error = errno;
            if (listFd >= 0)
                ::close(listFd);
        }
        while (!error && list) {
            dirent* item = ::readdir(list.get());
            if (!item)
                break;
            if (!strcmp(item->d_name, ".") || !strcmp(item->d_name, ".."))
                continue;
            error = copyAt(from, item->d_name, to, item->d_name);
        }
        if (!error && ::fchmod(to, st.st_mode & 0777) != 0)
            error = errno;
    }
    if (from >= 0)
        ::close(from);
    if (to >= 0)
        ::close(to);
    return error;
}

}  // namespace

int InstallFiles::move(const QString& from, const QString& to) {
    return ::rename(native(from).constData(), native(to).constData()) == 0 ? 0 : errno;
}

int InstallFiles::moveNoReplace(const QString& from, const QString& to) {
    return renameWithFlags(from, to, RENAME_NOREPLACE);
}

int InstallFiles::exchange(const QString& a, const QString& b) {
    return renameWithFlags(a, b, RENAME_EXCHANGE);
}

int InstallFiles::copy(const QString& from, const QString& to) {
    const int error = copyAt(AT_FDCWD, native(from).constData(), AT_FDCWD, native(to).constData());
    // EEXIST can mean that an entry stood at `to` before the copy began, so nothing is removed
    // then.
    if (error && error != EEXIST)
        removeAt(AT_FDCWD, native(to).constData());
    return error;
}

int InstallFiles::remove(const QString& path) {
    return removeAt(AT_FDCWD, native(path).constData());
}

bool InstallFiles::isWritableFolder(const QString& folder) {
    struct stat st {};
    // Adding or removing a name in a folder takes both write and search permission on it.
    return ::stat(native(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(native(folder).constData(), W_OK | X_OK) == 0;
}

int InstallFiles::makeExecutableAndSync(const QString& path) {
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = 0;
    // The mode is changed before the flush so that fsync covers it too.
    if (::fchmod(fd, 0755) != 0 || ::fsync(fd) != 0)
        error = errno;
    ::close(fd);
    return error;
}

InstallFiles& systemInstallFiles() {
    // Built on the first call and shared by all callers afterwards; the returned reference must
    // not be deleted.
    static InstallFiles files;
    return files;
}

}  // namespace velnor::update
