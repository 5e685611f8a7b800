#pragma once

#include <QString>

namespace velnor::update {

// The file operations of an installation, one call each, so tests can make any of them fail.
// Failures return the errno value; 0 is success. No operation follows a link it meets: a link
// is moved, copied or removed as the link itself.
class InstallFiles {
public:
    virtual ~InstallFiles() = default;

    // rename(2): replaces nothing but an empty folder or a file at `to`.
    virtual int move(const QString& from, const QString& to);
    // renameat2(RENAME_NOREPLACE): EEXIST when anything is at `to`; where the file system
    // cannot do it, EINVAL.
    virtual int moveNoReplace(const QString& from, const QString& to);
    // renameat2(RENAME_EXCHANGE): swaps the two entries in one step.
    virtual int exchange(const QString& a, const QString& b);
    // Copies a file, folder tree or link to `to`, which must not exist yet (modes are kept,
    // owners are not). A failed copy leaves nothing at `to`.
    virtual int copy(const QString& from, const QString& to);
    // Removes a file, link or whole folder tree; 0 also when nothing was there.
    virtual int remove(const QString& path);
    // Whether this user may create and remove entries in `folder`.
    virtual bool isWritableFolder(const QString& folder);
    // Makes the file at `path` 0755 and flushes it to the disk.
    virtual int makeExecutableAndSync(const QString& path);
};

// The real file system.
InstallFiles& systemInstallFiles();

}  // namespace velnor::update
