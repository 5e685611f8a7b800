/*
 * Checks how a disk monitor turns a Linux mount table and per-mount usage figures into a sorted
 * list of volumes with names, sizes and flags. Most tests point the monitor at a directory tree
 * holding a mountinfo file, give a fake statfs its answers, call sample() and compare the result.
 * The fake must know a path before the sample that asks for it, since an unknown path counts as a
 * failed call. Skip periods run on a virtual clock that tests advance by hand. Sorting and escape
 * decoding are also called directly, and the last test replaces the file tree with an in-memory
 * source.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/DiskMonitor.h"
#include "platform/linux/MountTable.h"
#include "support/FakeMountedVolumes.h"
#include "support/FakeStatFs.h"
#include "support/Fixtures.h"
#include "support/VirtualTime.h"

using namespace velnor;
using engine::DiskMonitor;
using engine::DiskVolume;
using platform::FsUsage;
using test::fixture;

namespace {

// 4 KiB fragments: total = blocks * 4096, free = available * 4096.
FsUsage usage(uint64_t blocks, uint64_t freeBlocks, uint64_t available, bool readOnly = false) {
    return FsUsage{blocks, freeBlocks, available, 4096, readOnly};
}

// A scratch root holding a mount table and nothing else.
class ScratchRoot {
public:
    explicit ScratchRoot(const std::string& mountinfo) {
        // An ofstream does not create directories, so the folder has to exist first. The temporary
        // stream closes at the end of its statement, which puts the whole table on disk before a
        // monitor reads it.
        std::filesystem::create_directories(path() + "/proc/self");
        std::ofstream(path() + "/proc/self/mountinfo") << mountinfo;
    }
    std::string path() const { return dir_.path().toStdString(); }
    QString root() const { return dir_.path(); }

private:
    // Deletes the tree when destroyed, so a ScratchRoot has to outlive the last sample() that
    // reads from it.
    QTemporaryDir dir_;
};

// Builds one mountinfo row: mountLine(1, "8:1", "/a", "ext4") gives "1 1 8:1 / /a rw,relatime
// shared:1 - ext4 src rw". Nothing is escaped here, so a mount point with a space must be passed
// with its octal escape already written. A root other than "/" stands for a bind of a folder or a
// subvolume.
std::string mountLine(int id, const std::string& device, const std::string& mountPoint,
                      const std::string& type, const std::string& source = "src",
                      const std::string& root = "/") {
    return std::to_string(id) + " 1 " + device + " " + root + " " + mountPoint +
           " rw,relatime shared:1 - " + type + " " + source + " rw\n";
}

// Keeps the order of the volumes, so comparing against a list checks the sorting as well as the
// selection.
std::vector<QString> mountPoints(const engine::DiskStats& stats) {
    std::vector<QString> out;
    for (const auto& v : stats.volumes)
        out.push_back(v.mountPoint);
    return out;
}

class DiskMonitorTest : public ::testing::Test {
protected:
    // Volume names sort by locale rules, so a fixed locale keeps the expected orders the same on
    // every machine. TearDown puts the system locale back for tests that run later in the process.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
    test::VirtualTime time;
    test::FakeStatFs statFs;
};

// The recorded calls are compared as a whole list, so a single query to a mount that should have
// been filtered out fails the test, even if that mount never reached the result.
TEST_F(DiskMonitorTest, LaptopListsUserVolumesOnlyAndNeverAsksPseudoMounts) {
    statFs.set("/", usage(120'000'000, 50'000'000, 44'000'000));
    statFs.set("/home/ana/Cloud Drive", usage(3'750'000, 1'000'000, 1'000'000));
    statFs.set("/media/ana/KINGSTON", usage(7'800'000, 7'000'000, 7'000'000));
    statFs.set("/media/ana/Photos 2024", usage(15'600'000, 600'000, 600'000));
    DiskMonitor monitor(fixture("laptop"), statFs.function(), time);

    const auto stats = monitor.sample();

    // System mounts, snaps, container layers, the ESP and desktop helper mounts are left out
    // before anything is asked of them.
    EXPECT_EQ(statFs.calls(),
              (std::vector<std::string>{"/", "/home/ana/Cloud Drive", "/media/ana/KINGSTON",
                                        "/media/ana/Photos 2024"}));
    struct Expected {
        const char* mountPoint;
        const char* name;
        bool removable;
    };
    const Expected expected[] = {
        {"/", "ana-thinkpad", false},  // no label: the machine's name
        {"/home/ana/Cloud Drive", "Cloud Drive", false},
        {"/media/ana/KINGSTON", "KINGSTON", true},        // USB stick
        {"/media/ana/Photos 2024", "Photos 2024", true},  // SD card, removable flag 0 in sysfs
    };
    // Stops the test on a wrong count, because the loop below indexes the volumes by the size of
    // the expected table.
    ASSERT_EQ(stats.volumes.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].mountPoint);
        EXPECT_EQ(stats.volumes[i].mountPoint, QString::fromUtf8(expected[i].mountPoint));
        EXPECT_EQ(stats.volumes[i].name, QString::fromUtf8(expected[i].name));
        EXPECT_EQ(stats.volumes[i].isRemovable, expected[i].removable);
        EXPECT_FALSE(stats.volumes[i].isReadOnly);
    }
    const DiskVolume& root = stats.volumes[0];
    EXPECT_EQ(root.totalBytes, 120'000'000ull * 4096);
    // Free space follows the available blocks, not the free ones: 50M blocks are free but only 44M
    // are open to ordinary users. Used is then 120M - 44M = 76M blocks, where counting from the
    // free blocks would give 70M.
    EXPECT_EQ(root.freeBytes, 44'000'000ull * 4096);  // what a user may still fill
    // The 6M blocks reserved for root count as used: used + free = total.
    EXPECT_EQ(root.usedBytes, 76'000'000ull * 4096);
    EXPECT_EQ(root.usedBytes + root.freeBytes, root.totalBytes);
}

TEST_F(DiskMonitorTest, DesktopKeepsOneEntryPerDeviceAndDecodesEscapedMountPoints) {
    // /home and /srv/share get usage figures too, so their absence below comes from the
    // one-entry-per-device rule and not from a failed query.
    for (const char* path : {"/", "/home", "/boot", "/mnt/data", "/srv/share", "/mnt/nas",
                             "/mnt/backup share", "/run/media/me/odd\nname"})
        statFs.set(path, usage(1000, 500, 400));
    statFs.set("/run/media/me/Archive", usage(300'000, 0, 0, /*readOnly=*/true));
    DiskMonitor monitor(fixture("desktop"), statFs.function(), time);

    const auto stats = monitor.sample();

    // btrfs "/" and its /home subvolume are one device; /srv/share is a bind of a folder of the
    // disk mounted at /mnt/data.
    EXPECT_EQ(mountPoints(stats),
              (std::vector<QString>{"/", "/run/media/me/Archive", "/mnt/backup share", "/boot",
                                    "/mnt/data", "/mnt/nas", "/run/media/me/odd\nname"}));
    // Names follow the same order as the mount points: root first, then by name without regard to
    // case. That is why "Archive 2019" leads the rest and "boot" stands before "Data". The decoded
    // newline stays in the last name.
    std::vector<QString> names;
    for (const auto& v : stats.volumes)
        names.push_back(v.name);
    EXPECT_EQ(names, (std::vector<QString>{"fedora", "Archive 2019", "backup share", "boot", "Data",
                                           "nas", "odd\nname"}));
    // The fixed indices here and below rely on the order checked above: 1 is Archive, 4 is
    // /mnt/data, 5 is /mnt/nas and 6 is the USB disk.
    const auto& archive = stats.volumes[1];
    EXPECT_TRUE(archive.isReadOnly);
    EXPECT_TRUE(archive.isRemovable);  // whole-disk medium flagged removable
    EXPECT_EQ(archive.usedBytes, archive.totalBytes);
    EXPECT_EQ(archive.freeBytes, 0u);
    EXPECT_TRUE(stats.volumes[6].isRemovable);   // USB disk whose removable flag is 0
    EXPECT_FALSE(stats.volumes[4].isRemovable);  // SATA disk
    EXPECT_FALSE(stats.volumes[5].isRemovable);  // network share
}

// A file system drops out either because it reports zero blocks or because its query fails, and
// neither case disturbs the volumes around it.
TEST_F(DiskMonitorTest, VmLeavesOutEmptyAndUnreadableFileSystems) {
    statFs.set("/", usage(2'500'000, 1'000'000, 900'000));
    statFs.set("/mnt/host", usage(10'000'000, 1'000'000, 1'000'000));
    statFs.set("/var/lib/nfs/rpc_pipefs", usage(0, 0, 0));  // no blocks: nothing to show
    // /mnt/empty is not in the fake: statvfs fails
    DiskMonitor monitor(fixture("vm"), statFs.function(), time);

    const auto stats = monitor.sample();

    EXPECT_EQ(mountPoints(stats), (std::vector<QString>{"/", "/mnt/host"}));
    EXPECT_EQ(stats.volumes[0].name, "debian-vm");
    EXPECT_EQ(stats.volumes[1].name, "host");
}

TEST_F(DiskMonitorTest, DuplicateDevicesKeepTheWholeMountOrTheFirst) {
    // For 8:1 the second row wins: it shows the disk's own root, which beats the earlier bind of
    // /www, and it comes before the equal third row. For 0:40 both rows are equal, so the first
    // stays. For 0:41 neither row shows the file system's root, and the mount at "/" is kept
    // although /home is listed first.
    ScratchRoot root(
        mountLine(1, "8:1", "/srv/www", "ext4", "/dev/sda1", "/www") +  // bind of a folder
        mountLine(2, "8:1", "/mnt/disk", "ext4", "/dev/sda1") +         // the disk itself
        mountLine(3, "8:1", "/mnt/again", "ext4", "/dev/sda1") +
        mountLine(4, "0:40", "/mnt/nfs", "nfs4", "srv:/x") +
        mountLine(5, "0:40", "/mnt/nfs-bind", "nfs4", "srv:/x") +
        mountLine(6, "0:41", "/home", "btrfs", "/dev/nvme0n1p2", "/@home") +
        mountLine(7, "0:41", "/", "btrfs", "/dev/nvme0n1p2", "/@"));
    // All seven paths can be read, so the four missing from the result were dropped as duplicates.
    for (const char* p :
         {"/srv/www", "/mnt/disk", "/mnt/again", "/mnt/nfs", "/mnt/nfs-bind", "/home", "/"})
        statFs.set(p, usage(100, 50, 50));
    DiskMonitor monitor(root.root(), statFs.function(), time);

    EXPECT_EQ(mountPoints(monitor.sample()), (std::vector<QString>{"/", "/mnt/disk", "/mnt/nfs"}));
}

TEST_F(DiskMonitorTest, SizesFromFragmentsAndUsedNeverWraps) {
    ScratchRoot root(mountLine(1, "8:1", "/a", "ext4") + mountLine(2, "8:2", "/b", "ext4") +
                     mountLine(3, "8:3", "/c", "xfs"));
    // Uses a fragment size other than 4096 to show that it is taken from the answer: 1000 * 1024 =
    // 1,024,000 total, 250 * 1024 = 256,000 free, and the difference of 768,000 is used.
    statFs.set("/a", FsUsage{1000, 300, 250, 1024, false});
    statFs.set("/b", FsUsage{1000, 1200, 1100, 4096, false});  // more free than total
    // Half of the 64-bit range times 4096 does not fit in 64 bits, so the multiplication has to be
    // capped.
    statFs.set("/c", FsUsage{UINT64_MAX / 2, 0, 0, 4096, false});
    DiskMonitor monitor(root.root(), statFs.function(), time);

    const auto stats = monitor.sample();
    ASSERT_EQ(stats.volumes.size(), 3u);
    EXPECT_EQ(stats.volumes[0].totalBytes, 1'024'000u);
    EXPECT_EQ(stats.volumes[0].freeBytes, 256'000u);
    EXPECT_EQ(stats.volumes[0].usedBytes, 768'000u);
    // 1000 - 1100 would wrap to a huge unsigned number, so used stops at 0. The free figure is
    // passed on as reported, even though it exceeds the total.
    EXPECT_EQ(stats.volumes[1].usedBytes, 0u);
    EXPECT_EQ(stats.volumes[1].freeBytes, 1100u * 4096);
    EXPECT_EQ(stats.volumes[2].totalBytes, UINT64_MAX);  // saturates instead of wrapping
}

TEST_F(DiskMonitorTest, BrokenTableLinesAreSkippedOneByOne) {
    // Each bad row has its own fault: too few fields, no "-" separator, a device without a colon,
    // a relative mount point, nothing after the separator, and a last row cut off in its options
    // without a newline. Good rows stand before and between them, so a parser that gave up at the
    // first fault would lose "/also good".
    ScratchRoot root(mountLine(1, "8:1", "/good", "ext4") +
                     "garbage without fields\n"
                     "2 1 8:2 / /nodash rw,relatime shared:1 ext4 /dev/sda2 rw\n"  // no separator
                     "3 1 8x3 / /badnumbers rw - ext4 /dev/sda3 rw\n"
                     "4 1 8:4 / relative rw - ext4 /dev/sda4 rw\n"
                     "5 1 8:5 / /truncated rw -\n" +
                     mountLine(6, "8:6", "/also\\040good", "ext4") + "7 1 8:7 / /last rw,rel");
    // The broken rows' paths have usage figures as well, so only the parser can be what keeps them
    // out.
    for (const char* p :
         {"/good", "/nodash", "/badnumbers", "relative", "/truncated", "/also good", "/last"})
        statFs.set(p, usage(100, 50, 50));
    DiskMonitor monitor(root.root(), statFs.function(), time);

    EXPECT_EQ(mountPoints(monitor.sample()), (std::vector<QString>{"/also good", "/good"}));
}

// One monitor sees the table missing, then empty, then with one row. The clock is not advanced in
// between, so an earlier empty result must not be held back for reuse.
TEST_F(DiskMonitorTest, MissingOrEmptyTableGivesNoVolumesAndTheNextCallReadsAgain) {
    QTemporaryDir dir;
    DiskMonitor monitor(dir.path(), statFs.function(), time);
    EXPECT_TRUE(monitor.sample().volumes.empty());

    std::filesystem::create_directories(dir.path().toStdString() + "/proc/self");
    std::ofstream(dir.path().toStdString() + "/proc/self/mountinfo") << "";
    EXPECT_TRUE(monitor.sample().volumes.empty());

    std::ofstream(dir.path().toStdString() + "/proc/self/mountinfo")
        << mountLine(1, "8:1", "/", "ext4");
    statFs.set("/", usage(100, 50, 50));
    EXPECT_EQ(mountPoints(monitor.sample()), (std::vector<QString>{"/"}));
}

// Long enough that a mount which answers at once is never taken for a dead one on a loaded
// machine; a blocked mount costs it once per test.
constexpr std::chrono::milliseconds kStatDeadline{1000};

TEST_F(DiskMonitorTest, DeadMountTimesOutIsSkippedAndIsNeverAskedTwiceWhileStuck) {
    ScratchRoot root(mountLine(1, "8:1", "/", "ext4") +
                     mountLine(2, "0:50", "/mnt/nas", "nfs4", "nas:/x") +
                     mountLine(3, "8:17", "/mnt/usb", "vfat"));
    for (const char* p : {"/", "/mnt/nas", "/mnt/usb"})
        statFs.set(p, usage(100, 50, 50));
    // From here a query for this path does not return until release() is called, as with a network
    // share whose server is gone.
    statFs.block("/mnt/nas");
    DiskMonitor monitor(root.root(), statFs.function(), time,
                        {kStatDeadline, std::chrono::milliseconds(60'000)});

    // The mount behind the dead one is still read, by a fresh helper.
    EXPECT_EQ(mountPoints(monitor.sample()), (std::vector<QString>{"/", "/mnt/usb"}));
    EXPECT_EQ(monitor.skippedMountPoints(), (std::vector<QString>{"/mnt/nas"}));

    // The skip period is 60 s on the virtual clock: at 30 s it still runs, and the next step
    // brings it to 61 s.
    time.advance(std::chrono::seconds(30));
    EXPECT_EQ(mountPoints(monitor.sample()), (std::vector<QString>{"/", "/mnt/usb"}));
    time.advance(std::chrono::seconds(31));
    // Past the 60 s, but the first call has not come back: asking again would strand a thread.
    EXPECT_EQ(mountPoints(monitor.sample()), (std::vector<QString>{"/", "/mnt/usb"}));
    // Three samples have run by now, yet the blocked path was queried only in the first.
    const auto calls = statFs.calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "/mnt/nas"), 1);

    statFs.release("/mnt/nas");
    // The released call finishes on another thread, so the test polls until the monitor lets go of
    // the entry. The 60 s are already over, so the returning call is the last thing it waits for.
    while (!monitor.skippedMountPoints().empty())
        std::this_thread::yield();
    EXPECT_EQ(mountPoints(monitor.sample()), (std::vector<QString>{"/", "/mnt/nas", "/mnt/usb"}));
}

TEST_F(DiskMonitorTest, TimedOutMountComesBackAfterTheSkipPeriodOnceItAnswers) {
    ScratchRoot root(mountLine(1, "8:1", "/", "ext4") +
                     mountLine(2, "0:50", "/mnt/nas", "nfs4", "nas:/x"));
    for (const char* p : {"/", "/mnt/nas"})
        statFs.set(p, usage(100, 50, 50));
    statFs.block("/mnt/nas");
    DiskMonitor monitor(root.root(), statFs.function(), time,
                        {kStatDeadline, std::chrono::milliseconds(60'000)});
    EXPECT_EQ(mountPoints(monitor.sample()), (std::vector<QString>{"/"}));

    statFs.release("/mnt/nas");
    // The first sample made two calls, one for "/" and one for the share. A count of two therefore
    // means that the blocked call has returned, which leaves only the skip period to keep the
    // share out.
    while (statFs.finishedCalls() < 2)
        std::this_thread::yield();
    time.advance(std::chrono::seconds(59));
    EXPECT_EQ(mountPoints(monitor.sample()), (std::vector<QString>{"/"}));  // still within the 60 s
    // Now 61 s have passed and no call is pending, so both conditions for asking the share again
    // are met.
    time.advance(std::chrono::seconds(2));
    EXPECT_EQ(mountPoints(monitor.sample()), (std::vector<QString>{"/", "/mnt/nas"}));
}

TEST_F(DiskMonitorTest, SortPutsRootFirstThenLocaleOrderAndKeepsTiesInPlace) {
    auto volume = [](const char* name, const char* mountPoint) {
        DiskVolume v;
        v.name = QString::fromUtf8(name);
        v.mountPoint = QString::fromUtf8(mountPoint);
        return v;
    };
    // Plain byte order would put "Data" before "backup" and "Élan" after "Photos"; locale order
    // does neither. The two "Data" entries compare equal and must keep their input order, /mnt/one
    // before /mnt/two.
    std::vector<DiskVolume> volumes = {
        volume("Photos", "/Volumes/Photos"), volume("backup", "/Volumes/backup"),
        volume("Data", "/mnt/one"),          volume("Macintosh HD", "/"),
        volume("Data", "/mnt/two"),          volume("Élan", "/mnt/elan")};
    DiskMonitor::sortVolumes(volumes);
    EXPECT_EQ(mountPoints(engine::DiskStats{volumes}),
              (std::vector<QString>{"/", "/Volumes/backup", "/mnt/one", "/mnt/two", "/mnt/elan",
                                    "/Volumes/Photos"}));

    // With nothing mounted at "/", the first place is decided by name alone.
    std::vector<DiskVolume> noRoot = {volume("b", "/b"), volume("A", "/a")};
    DiskMonitor::sortVolumes(noRoot);
    EXPECT_EQ(noRoot[0].mountPoint, "/a");
}

TEST(MountTable, OctalEscapes) {
    struct Case {
        const char* raw;
        const char* decoded;
    };
    // An escape is a backslash and three octal digits giving one byte: 040 is 32, a space, while
    // 400 would be 256 and does not fit. Anything that does not qualify stays unchanged. The last
    // case decodes two escapes into the two UTF-8 bytes of one letter.
    const Case cases[] = {
        {"/media/My\\040Disk", "/media/My Disk"},
        {"/a\\011b", "/a\tb"},
        {"/odd\\012name", "/odd\nname"},
        {"/back\\134slash", "/back\\slash"},
        {"/end\\04", "/end\\04"},    // cut short: kept as written
        {"/big\\400", "/big\\400"},  // beyond one byte
        {"/not\\08x", "/not\\08x"},  // not octal
        {"/caf\\303\\251", "/caf\xc3\xa9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::decodeMountEscapes(c.raw), c.decoded) << c.raw;
    // This form takes exactly two hex digits, so \x20 becomes a space and the 2024 after it stays
    // text.
    EXPECT_EQ(platform::decodeUdevEscapes("Photos\\x202024"), "Photos 2024");
    EXPECT_EQ(platform::decodeUdevEscapes("bad\\xZZ"), "bad\\xZZ");
}

}  // namespace

TEST_F(DiskMonitorTest, NamesComeFromTheLabelTheHostNameOrTheFolder) {
    auto owned = std::make_unique<test::FakeMountedVolumes>();
    // The monitor takes ownership below, but this reference still reaches the same object, which
    // lets the test change the source between samples. It is valid only while the monitor lives.
    test::FakeMountedVolumes& volumes = *owned;
    volumes.table = std::vector<platform::MountEntry>{
        {8, 2, "/", "/", "ext4", "/dev/sda2"},
        {8, 17, "/", "/media/usb", "vfat", "/dev/sdb1"},
        {8, 33, "/", "/srv/data", "xfs", "/dev/sdc1"},
        {8, 49, "/", "/srv/gone", "xfs", "/dev/sdd1"},  // its usage cannot be read
        {0, 22, "/", "/run/user/1000", "tmpfs", "tmpfs"}};
    volumes.notVolumes = {"/run/user/1000"};  // the reader's rules leave it out
    volumes.host = "workstation";
    volumes.labels["/media/usb"] = "PHOTOS";
    volumes.removable = {"/media/usb"};
    // /run/user/1000 has figures, so only the notVolumes rule can remove it; /srv/gone has none
    // and drops out as unreadable. That leaves three of the five rows.
    for (const char* path : {"/", "/media/usb", "/srv/data", "/run/user/1000"})
        volumes.usages[path] = platform::FsUsage{1000, 300, 250, 4096, false};
    DiskMonitor monitor(std::move(owned), {}, time);

    const auto stats = monitor.sample();
    ASSERT_EQ(stats.volumes.size(), 3u);
    EXPECT_EQ(stats.volumes[0].mountPoint, QStringLiteral("/"));
    EXPECT_EQ(stats.volumes[0].name, QStringLiteral("workstation"));
    EXPECT_EQ(stats.volumes[0].totalBytes, 4'096'000u);
    EXPECT_EQ(stats.volumes[0].freeBytes, 1'024'000u);
    // Looking the other volumes up by mount point keeps these name checks independent of the sort
    // order.
    std::map<QString, std::pair<QString, bool>> byMount;
    for (const auto& v : stats.volumes)
        byMount[v.mountPoint] = {v.name, v.isRemovable};
    EXPECT_EQ(byMount[QStringLiteral("/media/usb")],
              std::make_pair(QStringLiteral("PHOTOS"), true));
    EXPECT_EQ(byMount[QStringLiteral("/srv/data")], std::make_pair(QStringLiteral("data"), false));

    // Without a host name the unlabelled root goes by its device; without a table, no volumes.
    volumes.host.reset();
    // The label comes first, then the host name for the root, then the device. This also shows
    // that the host name is read again for each sample and not kept from the first.
    EXPECT_EQ(monitor.sample().volumes[0].name, QStringLiteral("/dev/sda2"));
    volumes.table.reset();
    EXPECT_TRUE(monitor.sample().volumes.empty());
}
