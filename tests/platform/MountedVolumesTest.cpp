#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/MountedVolumes.h"

using velnor::platform::makeMountedVolumes;
using velnor::platform::MountEntry;

namespace {

// A root holding nothing but a mount table, one line per mount point of the given type.
struct MountTableRoot {
    QTemporaryDir dir;
    explicit MountTableRoot(const QByteArray& mountinfo) {
        QDir(dir.path()).mkpath(QStringLiteral("proc/self"));
        QFile file(dir.filePath(QStringLiteral("proc/self/mountinfo")));
        if (file.open(QIODevice::WriteOnly))
            file.write(mountinfo);
    }
};

QByteArray mountLine(int minor, const char* mountPoint, const char* type) {
    return QByteArray::number(20 + minor) + " 1 8:" + QByteArray::number(minor) + " / " +
           mountPoint + " rw,relatime shared:1 - " + type + " src rw\n";
}

}  // namespace

// The reader says which mounts are volumes: pseudo and helper file systems anywhere, and the
// system's own folders, are not; removable media under /run/media and an overlay root are.
TEST(MountedVolumes, UserVolumesByTypeAndFolder) {
    struct Case {
        const char* mountPoint;
        const char* type;
        bool volume;
    };
    const Case cases[] = {
        {"/", "ext4", true},
        {"/proc", "proc", false},
        {"/data/proc", "proc", false},  // pseudo type anywhere
        {"/tmp", "tmpfs", false},
        {"/snap/core/1", "squashfs", false},
        {"/var/lib/docker/overlay2/x/merged", "overlay", false},
        {"/home/me/.cache/doc", "fuse.portal", false},
        {"/home/me/gvfs", "fuse.gvfsd-fuse", false},
        {"/mnt/remote", "fuse.sshfs", true},
        {"/run/media/me/STICK", "vfat", true},  // removable media under /run
        {"/run/mount/disk", "ext4", false},
        {"/running", "ext4", true},  // a sibling of /run, not below it
        {"/boot", "ext4", true},
        {"/boot/efi", "vfat", false},
        {"/efi", "vfat", false},
        {"/snapshots", "btrfs", true},
        {"/sys/fs/whatever", "ext4", false},
        {"/dev/mapper", "ext4", false},
        {"/mnt/MSDOS", "MSDOS", true},  // types compare exactly
        {"/mnt/tmpfsx", "tmpfsx", true},
    };
    QByteArray table;
    int minor = 1;
    for (const Case& c : cases)
        table += mountLine(minor++, c.mountPoint, c.type);
    MountTableRoot root(table);
    auto volumes = makeMountedVolumes(root.dir.path());

    const auto mounts = volumes->mounts();
    ASSERT_TRUE(mounts);
    ASSERT_EQ(mounts->size(), std::size(cases));  // the table itself keeps every mount
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ((*mounts)[i].mountPoint, cases[i].mountPoint);
        EXPECT_EQ(volumes->isUserVolume((*mounts)[i]), cases[i].volume)
            << cases[i].mountPoint << " (" << cases[i].type << ")";
    }
}

TEST(MountedVolumes, AnOverlayRootIsStillTheStartUpVolume) {
    auto volumes = makeMountedVolumes(QStringLiteral("/nonexistent"));
    EXPECT_TRUE(volumes->isUserVolume(MountEntry{0, 31, "/", "/", "overlay", "overlay"}));
    EXPECT_FALSE(volumes->isUserVolume(MountEntry{0, 32, "/", "/", "tmpfs", "tmpfs"}));
    EXPECT_FALSE(volumes->mounts());  // no table to read
}
