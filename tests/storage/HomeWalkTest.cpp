#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <QDirIterator>
#include <map>
#include <set>

#include "storage/StorageTestSupport.h"
#include "support/FakeFolderTree.h"
#include "support/FakeMountedVolumes.h"

using namespace velnor::storage;
using namespace velnor::test;

namespace {

using Buckets = std::map<QString, std::pair<qint64, qint64>>;  // display -> size, count

Buckets bucketsOf(const ScanSnapshot& s) {
    Buckets out;
    for (auto it = s.cacheBuckets.cbegin(); it != s.cacheBuckets.cend(); ++it)
        out[it->display] = {it->size, it->count};
    return out;
}

// Found files by their raw path below the home folder, in the order met.
std::vector<QByteArray> foundBelow(const ScanSnapshot& s, const QByteArray& home) {
    std::vector<QByteArray> out;
    for (const FoundFile& f : s.found)
        out.push_back(f.rawPath.mid(home.size() + 1));
    return out;
}

}  // namespace

TEST(HomeWalkRules, PruningTest) {
    struct Case {
        const char* path;
        bool skipped;
    };
    const Case cases[] = {
        {"/binaries/x", true},  // a prefix has no folder boundary
        {"/usr", true},
        {"/private/var/folders/ab/c", true},
        {"/home/u/usr", false},
        {"/home/u/work/node_modules", true},
        {"/home/u/work/node_modules/", true},
        {"/home/u/Node_Modules", false},  // names are case-sensitive
        {"/home/u/p/.git", true},
        {"/home/u/p/.gitignore", false},
        {"/home/u/p/git", false},
        {"/home/u/Photos Library.photoslibrary", true},
        {"/home/u/.venv", true},
        {"/home/u/venv2", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isSkipped(std::string_view(c.path)), c.skipped) << c.path;
        EXPECT_EQ(isSkipped(QUrl::fromLocalFile(QString::fromUtf8(c.path))), c.skipped) << c.path;
    }
}

TEST(HomeWalkRules, BucketKeys) {
    const QString home = QStringLiteral("/home/u");
    struct Case {
        QString path;
        std::optional<QString> key;
    };
    const Case cases[] = {
        {"/home/u/Library/Caches/com.example.app/x/y.db", "/home/u/Library/Caches/com.example.app"},
        {"/home/u/Library/Caches/x", "/home/u/Library/Caches/x"},
        {"/home/u/Library/CachesOld/x", std::nullopt},  // a root must be followed by "/"
        {"/home/u/Library/Caches", std::nullopt},
        {"/home/u/Library/Caches/", "/home/u/Library/Caches"},
        {"/home/u/Library/Caches//a/b", "/home/u/Library/Caches/a"},  // empty pieces dropped
        {"/home/u/.Trash/Old Project/a/b", "/home/u/.Trash/Old Project"},
        {"/home/u/.cache/pip/wheels/x.whl", "/home/u/.cache/pip"},
        {"/home/u/.local/share/Trash/files/old.iso", "/home/u/.local/share/Trash/files/old.iso"},
        {"/home/u/.config/Code/CachedExtensionVSIXs/ms-python",
         "/home/u/.config/Code/CachedExtensionVSIXs/ms-python"},
        {"/home/u/Documents/.cache/x", std::nullopt},
        {"/home/other/.cache/x", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cacheBucketKey(c.path, home), c.key) << c.path.toStdString();

    // The table of roots is the caller's; the first root that matches wins.
    const QStringList roots = {QStringLiteral("/a/b"), QStringLiteral("/a")};
    EXPECT_EQ(cacheBucketKey("/h/a/b/c/d", "/h", roots), QString("/h/a/b/c"));
    EXPECT_EQ(cacheBucketKey("/h/a/x/d", "/h", roots), QString("/h/a/x"));
    EXPECT_EQ(cacheBucketKey("/h/.cache/x", "/h", roots), std::nullopt);

    EXPECT_EQ(bucketDisplay("/home/u/.cache/pip", home), QString("~/.cache/pip"));
    EXPECT_EQ(bucketDisplay("/srv/cache/pip", home), QString("/srv/cache/pip"));
}

// One small tree per rule, walked whole: what is counted, totalled, found and put in buckets.
TEST(HomeWalkRules, WalkTable) {
    QTemporaryDir outside;
    const QByteArray bigOutside = QFile::encodeName(outside.filePath("ten-gigabytes"));
    {
        QFile f(outside.filePath("ten-gigabytes"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(10'000'000'000));
    }
    struct Case {
        const char* rule;
        std::function<void(const Tree&)> build;
        qint64 examined;
        qint64 totalSize;
        std::vector<QByteArray> found;
        Buckets buckets;
    };
    const Case cases[] = {
        {"pruned names: counted once, never entered; other cases walked",
         [](const Tree& t) {
             t.file("node_modules/a", 100);
             t.file("node_modules/b/c", 100);
             t.file("p/.git", 100);
             t.file("p/__pycache__/m.pyc", 100);
             t.file("Node_Modules/x", 10);
         },
         6,
         10,
         {},
         {}},
        {"links: counted, never followed or sized",
         [&](const Tree& t) {
             t.link("big", bigOutside);
             t.file("sub/f", 7);
             t.link("to-sub", "sub");
             t.link("loop", ".");
             t.link("dangling", "/nonexistent/velnor");
         },
         6,
         7,
         {},
         {}},
        {"size floor: found from 5,000,000 bytes; empty files add nothing",
         [](const Tree& t) {
             t.file(".cache/app/a", 4'999'999);
             t.file("b", 5'000'000);
             t.file(".cache/empty", 0);
         },
         5,
         9'999'999,
         {"b"},
         {{"~/.cache/app", {4'999'999, 1}}}},
        {"buckets: first item below a root, small files too",
         [](const Tree& t) {
             t.file("Library/Caches/com.example.app/x/y.db", 10);
             t.file("Library/Caches/com.example.app/z", 20);
             t.file("Library/CachesOld/x", 5);
             t.file("Library/Caches/x", 3);
             t.file(".Trash/Old Project/a/b", 4);
             t.file(".local/share/Trash/files/t", 6);
             t.file("Library/Logs/system.log", 2);
         },
         20,
         50,
         {},
         {{"~/Library/Caches/com.example.app", {30, 2}},
          {"~/Library/Caches/x", {3, 1}},
          {"~/.Trash/Old Project", {4, 1}},
          {"~/.local/share/Trash/files/t", {6, 1}},
          {"~/Library/Logs/system.log", {2, 1}}}},
        {"FIFOs and sockets: counted, never opened",
         [](const Tree& t) {
             ASSERT_EQ(mkfifo(QFile::encodeName(t.at("pipe")).constData(), 0600), 0);
             const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
             sockaddr_un addr{};
             addr.sun_family = AF_UNIX;
             const QByteArray p = QFile::encodeName(t.at("sock"));
             ASSERT_LT(p.size(), static_cast<qsizetype>(sizeof addr.sun_path));
             std::memcpy(addr.sun_path, p.constData(), static_cast<size_t>(p.size()));
             ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
             ::close(s);
             t.file("f", 5);
         },
         3,
         5,
         {},
         {}},
        {"names that are not text: bytes kept, sizes read through the folder",
         [](const Tree& t) {
             t.rawFile("line\nbreak", 6'000'000);
             t.rawFile("bad\xff", 7'000'000);
             t.folder(".cache");
             t.rawFile(".cache/caf\xe9", 8);
         },
         4,
         13'000'008,
         {},
         {{QString("~/.cache/caf\uFFFD"), {8, 1}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        Tree tree;
        c.build(tree);
        RecordingSink sink = walk(tree.raw());
        ASSERT_TRUE(sink.finished);
        const ScanSnapshot* done = sink.complete();
        ASSERT_NE(done, nullptr);
        EXPECT_EQ(done->examined, c.examined);
        EXPECT_EQ(done->totalSize, c.totalSize);
        if (!c.found.empty()) {
            EXPECT_EQ(foundBelow(*done, tree.raw()), c.found);
        }
        EXPECT_EQ(bucketsOf(*done), c.buckets);
    }
}

TEST(HomeWalk, KeepsTheBytesOfNamesThatAreNotText) {
    Tree tree;
    tree.rawFile("bad\xff", 7'000'000);
    tree.folder(".cache");
    tree.rawFile(".cache/caf\xe9", 8);
    const ScanSnapshot* done = nullptr;
    RecordingSink sink = walk(tree.raw());
    done = sink.complete();
    ASSERT_NE(done, nullptr);
    ASSERT_EQ(done->found.size(), 1u);
    const FoundFile& f = done->found[0];
    EXPECT_EQ(f.rawPath, tree.raw() + "/bad\xff");
    EXPECT_EQ(f.size, 7'000'000);
    // The text reads back as other bytes: the raw path is what names the file.
    EXPECT_NE(QFile::encodeName(f.url.toLocalFile()), f.rawPath);
    ASSERT_EQ(done->cacheBuckets.size(), 1);
    const CacheBucketValue& b = *done->cacheBuckets.cbegin();
    EXPECT_EQ(b.rawPath, tree.raw() + "/.cache/caf\xe9");
    EXPECT_EQ(b.root, QString("/.cache"));
}

// The total is the sum of the sizes of the distinct files below, as du counts them: a file with
// several names (hard links) counts once.
TEST(HomeWalk, TotalEqualsTheSizesOfEveryUniqueFileBelow) {
    Tree tree;
    qint64 expected = 0;
    for (int d = 0; d < 12; ++d)
        for (int f = 0; f < 9; ++f) {
            const qint64 size = (d * 7919 + f * 104'729) % 9'000'000;
            tree.file(QStringLiteral("d%1/e%2/f%3").arg(d).arg(d % 3).arg(f), size);
            expected += size;
        }
    // Second and third names of some of them, in the same folder and elsewhere.
    for (int d = 0; d < 12; d += 3) {
        const QString first = QStringLiteral("d%1/e%2/f1").arg(d).arg(d % 3);
        tree.hardLink(first, QStringLiteral("d%1/e%2/copy").arg(d).arg(d % 3));
        tree.hardLink(first, QStringLiteral("d%1/again").arg((d + 1) % 12));
    }
    qint64 entries = 0;
    qint64 fromIterator = 0;
    std::set<std::pair<dev_t, ino_t>> seen;
    for (QDirIterator it(tree.path(),
                         QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        it.next();
        ++entries;
        struct stat st {};
        ASSERT_EQ(lstat(QFile::encodeName(it.filePath()).constData(), &st), 0);
        if (S_ISREG(st.st_mode) && seen.insert({st.st_dev, st.st_ino}).second)
            fromIterator += st.st_size;
    }
    ASSERT_EQ(fromIterator, expected);
    RecordingSink sink = walk(tree.raw());
    ASSERT_NE(sink.complete(), nullptr);
    EXPECT_EQ(sink.complete()->totalSize, expected);
    EXPECT_EQ(sink.complete()->examined, entries);  // every name is an entry examined
}

// A large file with two names is found once and adds its size once; files that share content
// but not their inode (copies) count each.
TEST(HomeWalk, AHardLinkedLargeFileIsFoundAndCountedOnce) {
    Tree tree;
    tree.file("Videos/film.mkv", 6'000'000);
    tree.hardLink("Videos/film.mkv", "Backup/film.mkv");
    tree.file("Videos/copy.mkv", 6'000'000);
    RecordingSink sink = walk(tree.raw());
    const ScanSnapshot* done = sink.complete();
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->totalSize, 12'000'000);
    EXPECT_EQ(done->found.size(), 2u);
    std::set<QByteArray> names;
    for (const FoundFile& f : done->found)
        names.insert(f.rawPath.mid(f.rawPath.lastIndexOf('/') + 1));
    EXPECT_EQ(names, (std::set<QByteArray>{"film.mkv", "copy.mkv"}));
    EXPECT_EQ(done->examined, 5);
}

TEST(HomeWalk, ProgressAtMostEveryFourTenthsOfASecondAfterFilesOnly) {
    {
        SCOPED_TRACE("only folders: no progress, one complete snapshot");
        Tree tree;
        for (int i = 0; i < 20; ++i)
            tree.folder(QStringLiteral("a%1/b").arg(i));
        RecordingSink sink =
            walk(tree.raw(), options([](WalkOptions& o) {
                     o.clock = std::make_shared<SteppingClock>(std::chrono::milliseconds(1000));
                 }));
        ASSERT_EQ(sink.snapshots.size(), 1u);
        EXPECT_TRUE(sink.snapshots[0].isComplete);
        EXPECT_EQ(sink.snapshots[0].examined, 40);
        EXPECT_TRUE(sink.finished);
    }
    {
        SCOPED_TRACE("ten files, the clock moving 0.1 s a read: progress after the 4th and 8th");
        Tree tree;
        for (int i = 0; i < 10; ++i)
            tree.file(QStringLiteral("f%1").arg(i), 1000);
        tree.file("big", 6'000'000);
        tree.file(".cache/x/y", 1);
        tree.link("l", "f0");
        auto clock = std::make_shared<SteppingClock>(std::chrono::milliseconds(100));
        RecordingSink sink = walk(tree.raw(), options([&](WalkOptions& o) { o.clock = clock; }));
        ASSERT_GE(sink.snapshots.size(), 3u);
        for (size_t i = 0; i + 1 < sink.snapshots.size(); ++i) {
            const ScanSnapshot& p = sink.snapshots[i];
            EXPECT_FALSE(p.isComplete);
            EXPECT_TRUE(p.found.empty());
            EXPECT_TRUE(p.cacheBuckets.empty());
            EXPECT_GT(p.examined, 0);
        }
        // One read at the start and one per file (12): snapshots after files 4, 8 and 12.
        EXPECT_EQ(clock->reads(), 13);
        EXPECT_EQ(sink.snapshots.size(), 4u);
        const ScanSnapshot& done = sink.snapshots.back();
        EXPECT_TRUE(done.isComplete);
        EXPECT_EQ(done.examined, 15);
        EXPECT_EQ(done.totalSize, 10 * 1000 + 6'000'000 + 1);
    }
}

TEST(HomeWalk, StopsAtTheEntryLimitWithWhatItFound) {
    Tree tree;
    for (int i = 0; i < 30; ++i)
        tree.file(QStringLiteral("f%1").arg(i), 5'000'000 + i);
    RecordingSink sink = walk(tree.raw(), options([](WalkOptions& o) { o.entryLimit = 10; }));
    const ScanSnapshot* done = sink.complete();
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->examined, 11);
    EXPECT_EQ(done->found.size(), 10u);
    qint64 sum = 0;
    for (const FoundFile& f : done->found)
        sum += f.size;
    EXPECT_EQ(done->totalSize, sum);

    // Exactly at the limit the walk ends by itself.
    Tree exact;
    for (int i = 0; i < 10; ++i)
        exact.file(QStringLiteral("f%1").arg(i), 1);
    EXPECT_EQ(
        walk(exact.raw(), options([](WalkOptions& o) { o.entryLimit = 10; })).complete()->examined,
        10);
}

TEST(HomeWalk, CancellingExaminesNothingMoreAndSendsNoResult) {
    Tree tree;
    for (int i = 0; i < 50; ++i)
        tree.file(QStringLiteral("d%1/f").arg(i % 5) + QString::number(i), 10);
    auto clock = std::make_shared<SteppingClock>(std::chrono::milliseconds(100));
    RecordingSink sink;
    sink.onYield = [&](const ScanSnapshot&) { sink.cancelled = true; };
    scanHome(sink, options([&](WalkOptions& o) {
                 o.home = tree.raw();
                 o.clock = clock;
             }));
    ASSERT_EQ(sink.snapshots.size(), 1u);
    EXPECT_FALSE(sink.snapshots[0].isComplete);
    EXPECT_TRUE(sink.finished);
    // The start, then the four files before the snapshot: no entry after it was taken up.
    EXPECT_EQ(clock->reads(), 5);
}

TEST(HomeWalk, NoUsableHomeEndsWithoutSnapshot) {
    Tree tree;
    tree.file("file", 3);
    tree.link("dangling", "/nonexistent/velnor");
    for (const QByteArray& home : {QByteArray("/"), QByteArray("/tmp/../"), tree.raw() + "/file",
                                   tree.raw() + "/missing", tree.raw() + "/dangling"}) {
        SCOPED_TRACE(home.constData());
        RecordingSink sink = walk(home);
        EXPECT_TRUE(sink.snapshots.empty());
        EXPECT_TRUE(sink.finished);
    }
}

// A walk reads only what its caller hands it: with a piece missing it walks nothing, not even
// the home folder that HOME names.
TEST(HomeWalk, WalksNothingWithoutWhatItReads) {
    Tree tree;
    tree.file("mine", 321);
    const QByteArray saved = qgetenv("HOME");
    qputenv("HOME", tree.raw());
    struct Case {
        const char* missing;
        std::function<void(WalkOptions&)> drop;
    };
    const Case cases[] = {
        {"everything", [](WalkOptions& o) { o = WalkOptions{}; }},
        {"the home folder", [](WalkOptions& o) { o.home.clear(); }},
        {"the clock", [](WalkOptions& o) { o.clock.reset(); }},
        {"the folder reader", [](WalkOptions& o) { o.folders.reset(); }},
        {"the mount table", [](WalkOptions& o) { o.mounts.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        WalkOptions o = machineReaders();
        o.home = tree.raw();
        c.drop(o);
        RecordingSink sink;
        scanHome(sink, o);
        EXPECT_TRUE(sink.snapshots.empty());
        EXPECT_TRUE(sink.finished);
    }
    qputenv("HOME", saved);
    // All of it given: the same folder is walked.
    RecordingSink sink = walk(tree.raw());
    ASSERT_NE(sink.complete(), nullptr);
    EXPECT_EQ(sink.complete()->examined, 1);
    EXPECT_EQ(sink.complete()->totalSize, 321);
}

// Deeper than the open-folder limit, and paths far beyond PATH_MAX: every entry is reached
// through the folder handles.
TEST(HomeWalk, DeepTreesBeyondTheFolderLimitAndPathMax) {
    Tree tree;
    const std::string name(200, 'n');
    int fd = ::open(tree.raw().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    constexpr int kDepth = 40;  // 40 * 201 bytes: about twice PATH_MAX
    qint64 expectedTotal = 0;
    for (int level = 0; level < kDepth; ++level) {
        // A file and an empty folder beside the way down, met after coming back up.
        const int f = openat(fd, "file", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(f, 0);
        ASSERT_EQ(ftruncate(f, level + 1), 0);
        ::close(f);
        expectedTotal += level + 1;
        ASSERT_EQ(mkdirat(fd, "side", 0755), 0);
        ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0);
        const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        ASSERT_GE(next, 0);
        fd = next;
    }
    const int last = openat(fd, "deepest", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_EQ(ftruncate(last, 6'000'000), 0);
    ::close(last);
    ::close(fd);
    expectedTotal += 6'000'000;

    for (int limit : {2, 5, 64}) {
        SCOPED_TRACE(limit);
        RecordingSink sink =
            walk(tree.raw(), options([&](WalkOptions& o) { o.openFolderLimit = limit; }));
        const ScanSnapshot* done = sink.complete();
        ASSERT_NE(done, nullptr);
        EXPECT_EQ(done->examined, kDepth * 3 + 1);
        EXPECT_EQ(done->totalSize, expectedTotal);
        ASSERT_EQ(done->found.size(), 1u);
        EXPECT_GT(done->found[0].rawPath.size(), PATH_MAX);
        EXPECT_TRUE(done->found[0].rawPath.endsWith("/deepest"));
    }
}

// The walk stays on the home folder's file system, like du -x.
TEST(HomeWalk, AnotherFileSystemBelowHomeIsCountedOnceNotEntered) {
    Tree tree;
    tree.file("own", 5);
    tree.folder("mnt");
    const QByteArray point = QFile::encodeName(tree.at("mnt"));
    if (mount("velnor-test", point.constData(), "tmpfs", 0, "size=16m") != 0)
        GTEST_SKIP() << "cannot mount here";
    tree.file("mnt/inside", 1000);
    RecordingSink sink = walk(tree.raw());
    umount2(point.constData(), MNT_DETACH);
    ASSERT_NE(sink.complete(), nullptr);
    EXPECT_EQ(sink.complete()->examined, 2);
    EXPECT_EQ(sink.complete()->totalSize, 5);
}

TEST(HomeWalk, UnreadableFoldersArePassedOver) {
    Tree tree;
    tree.file("locked/secret", 100);
    tree.file("listable/a", 10);
    tree.file("listable/b", 20);
    tree.file("listable/inner/c", 40);
    tree.file("open", 1);
    ASSERT_TRUE(QFile::setPermissions(tree.at("locked"), QFileDevice::Permissions()));
    // Readable, not searchable: the names can be listed, nothing below can be sized.
    ASSERT_TRUE(QFile::setPermissions(tree.at("listable"),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    RecordingSink sink;
    {
        WithoutPermissionOverride limited;
        if (!limited.effective()) {
            QFile::setPermissions(tree.at("locked"), QFileDevice::ReadOwner |
                                                         QFileDevice::WriteOwner |
                                                         QFileDevice::ExeOwner);
            QFile::setPermissions(tree.at("listable"), QFileDevice::ReadOwner |
                                                           QFileDevice::WriteOwner |
                                                           QFileDevice::ExeOwner);
            GTEST_SKIP() << "cannot drop the permission override";
        }
        sink = walk(tree.raw());
    }
    const auto all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    QFile::setPermissions(tree.at("locked"), all);
    QFile::setPermissions(tree.at("listable"), all);
    ASSERT_NE(sink.complete(), nullptr);
    // locked, listable, a, b, inner, open
    EXPECT_EQ(sink.complete()->examined, 6);
    EXPECT_EQ(sink.complete()->totalSize, 1);
}

// Folders that vanish while the walk is in them: the walk goes on and ends normally.
TEST(HomeWalk, VanishingFoldersMidWalk) {
    for (int limit : {2, 64}) {
        SCOPED_TRACE(limit);
        Tree tree;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < 3; ++k)
                    tree.file(QStringLiteral("a%1/b%2/c/f%3").arg(i).arg(j).arg(k), 10);
        auto clock = std::make_shared<SteppingClock>(std::chrono::milliseconds(1));
        const QString root = tree.path();
        // After the second file, every folder goes, the ones being walked included.
        clock->onRead = [root](int n) {
            if (n != 2)
                return;
            for (int i = 0; i < 4; ++i)
                QDir(root + QStringLiteral("/a%1").arg(i)).removeRecursively();
        };
        RecordingSink sink = walk(tree.raw(), options([&](WalkOptions& o) {
                                      o.clock = clock;
                                      o.openFolderLimit = limit;
                                  }));
        ASSERT_NE(sink.complete(), nullptr);
        EXPECT_GE(sink.complete()->totalSize, 20);
        EXPECT_LT(sink.complete()->totalSize, 4 * 4 * 3 * 10);
    }
}

namespace {

// A home folder in memory: the walk reads its folders and the mount table through the
// platform's interfaces, here the fakes.
struct ScriptedHome {
    std::shared_ptr<FakeFolderTree> tree = std::make_shared<FakeFolderTree>();
    std::shared_ptr<FakeMountedVolumes> mounts = std::make_shared<FakeMountedVolumes>();

    ScriptedHome() { tree->folder("/home/u"); }

    RecordingSink walk() {
        WalkOptions o;
        o.home = "/home/u";
        o.folders = tree;
        o.mounts = mounts;
        o.clock = std::make_shared<SteppingClock>(std::chrono::milliseconds(0));
        RecordingSink sink;
        scanHome(sink, o);
        return sink;
    }
};

}  // namespace

// A mount point below home is never opened; a folder on another device (a subvolume the mount
// table does not list) is opened to learn that, and never listed. Each counts as one entry.
TEST(HomeWalkScripted, OtherFileSystemsBelowHomeAreCountedOnceNotEntered) {
    ScriptedHome home;
    home.tree->file("/home/u/own", 5);
    home.tree->file("/home/u/share/remote", 1000);
    home.tree->folder("/home/u/sub", 2);
    home.tree->file("/home/u/sub/inside", 2000);
    home.tree->file("/home/u/shared/local", 7);  // a sibling name of the mount point
    home.mounts->table =
        std::vector<velnor::platform::MountEntry>{{8, 1, "/", "/", "ext4", "/dev/sda1"},
                                                  {0, 50, "/", "/home/u/share", "nfs4", "nas:/x"},
                                                  {0, 51, "/", "/home/user2", "ext4", "/dev/sdb1"}};
    RecordingSink sink = home.walk();
    const ScanSnapshot* done = sink.complete();
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->examined, 5);  // own, share, sub, shared, shared/local
    EXPECT_EQ(done->totalSize, 12);
    EXPECT_FALSE(home.tree->opened.contains("/home/u/share"));
    EXPECT_FALSE(home.tree->statusRead.contains("/home/u/share/remote"));
    EXPECT_TRUE(home.tree->opened.contains("/home/u/sub"));
    EXPECT_FALSE(home.tree->statusRead.contains("/home/u/sub/inside"));
    EXPECT_EQ(home.tree->openHandles(), 0);  // every folder closed again

    // Without a mount table the device test alone keeps the walk home.
    home.mounts->table.reset();
    home.tree->folder("/home/u/share")->status.device = 9;
    RecordingSink again = home.walk();
    ASSERT_NE(again.complete(), nullptr);
    EXPECT_EQ(again.complete()->totalSize, 12);
}

// A file with several names counts once per walk, at the first name met: one size in the total,
// one entry in the found list, one file in the bucket of that name. Same inode numbers on two
// devices are two files.
TEST(HomeWalkScripted, AFileWithSeveralNamesCountsOnce) {
    ScriptedHome home;
    auto big = home.tree->file("/home/u/.cache/app/big.bin", 7'000'000, 2);
    home.tree->hardLink("/home/u/Documents/big.bin", big);
    auto small = home.tree->file("/home/u/a", 10, 3);
    home.tree->hardLink("/home/u/b", small);
    home.tree->hardLink("/home/u/c", small);
    home.tree->file("/home/u/lonely", 4, 2);  // its other name lies outside home
    auto x = home.tree->file("/home/u/x", 1, 2);
    auto y = home.tree->file("/home/u/y", 2, 2);
    y->status.inode = x->status.inode;
    y->status.device = 7;
    RecordingSink sink = home.walk();
    const ScanSnapshot* done = sink.complete();
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->examined, 11);  // every name is an entry
    EXPECT_EQ(done->totalSize, 7'000'000 + 10 + 4 + 1 + 2);
    EXPECT_EQ(foundBelow(*done, "/home/u"), (std::vector<QByteArray>{".cache/app/big.bin"}));
    EXPECT_EQ(bucketsOf(*done), (Buckets{{"~/.cache/app", {7'000'000, 1}}}));
}
