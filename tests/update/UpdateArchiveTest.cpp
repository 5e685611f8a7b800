/*
 * Builds tar archives on the spot and checks what the updater's unpacking, payload detection,
 * manifest reading and app lookup make of them. Each fixture test gets a fresh temporary folder;
 * unpack() writes its entries to one fixed archive path and extracts them into "extract", giving
 * back no value on success and a message on refusal. Refusals are judged by that message and by a
 * snapshot of everything beside "extract", good archives by a snapshot of "extract" itself. Both
 * paths are reused when a test unpacks twice, so a test that needs an empty target clears it in
 * between.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "QtPrinters.h"
#include "support/TarBuilder.h"
#include "support/TreeSnapshot.h"
#include "update/UpdateArchive.h"

using namespace velnor;
using test::TarEntry;
using test::treeSnapshot;
using update::ArchiveLimits;
using update::extractTarGz;
using update::PayloadKind;

namespace {

using Type = TarEntry::Type;

// The manifest test compares the parsed result with this id and version written out again, so a
// change here has to be repeated there.
const QByteArray kManifest = R"({"id": "app.velnor.Velnor", "version": "2.0.0"})";

// A tree that findApp accepts: a top folder with an executable "velnor" and a manifest beside it.
// Another `top` lets one archive hold several apps.
std::vector<TarEntry> appEntries(const QString& top = QStringLiteral("Velnor")) {
    return {TarEntry::folder(top), TarEntry::file(top + "/velnor", "#!new build\n", 0755),
            TarEntry::file(top + "/velnor-bundle.json", kManifest)};
}

// A work folder with the archive, an empty "extract" and a bystander folder beside it: an
// unpacking must never write outside "extract".
class UpdateArchiveTest : public ::testing::Test {
protected:
    // The bystander file has known content because the snapshots record content too: an
    // overwritten "keep" shows up just as a new or missing file does.
    void SetUp() override {
        ASSERT_TRUE(QDir(work.path()).mkpath("extract"));
        ASSERT_TRUE(QDir(work.path()).mkpath("outside"));
        QFile keep(work.path() + "/outside/keep");
        ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
        keep.write("untouched");
    }

    QString archive() const { return work.path() + "/update.tar.gz"; }
    QString extract() const { return work.path() + "/extract"; }

    // Replaces the archive of an earlier call. The write is checked with EXPECT, since the fatal
    // ASSERT macros work only in functions that return void.
    std::optional<QString> unpack(const std::vector<TarEntry>& entries,
                                  const ArchiveLimits& limits = {}) {
        EXPECT_TRUE(test::writeTarGz(archive(), entries));
        return extractTarGz(archive(), extract(), limits);
    }

    // Everything in the work folder but "extract".
    QMap<QString, QByteArray> outsideExtract() const {
        QMap<QString, QByteArray> tree = treeSnapshot(work.path());
        // The prefix drops the folder together with its contents, but also any sibling whose name
        // starts with "extract", so bystanders need other names. The loop goes on from what
        // erase() returns, as the erased iterator is no longer valid.
        for (auto it = tree.begin(); it != tree.end();)
            it = it.key().startsWith("extract") ? tree.erase(it) : std::next(it);
        return tree;
    }

    QTemporaryDir work;
};

TEST_F(UpdateArchiveTest, HostileEntriesAreRefusedBeforeAnythingLeavesTheFolder) {
    struct Case {
        const char* what;
        // Added behind the good app entries, so a refusal can only be due to these.
        std::vector<TarEntry> extra;
        QString entry;   // the name the message starts with
        QString reason;  // part of the message
    };
    // Link targets count from the folder that holds the link: "../outside" in Velnor/up lands
    // beside Velnor, and "lib/../../outside" goes one down and two up to the same place. A link at
    // the top has no top-level folder around it, so even the target "Velnor" is refused. The named
    // entry is the one that must stop the unpacking. With "/etc" that is the link itself; the link
    // "." stays inside and passes, so the file written through it is named instead.
    const std::vector<Case> cases = {
        {"absolute path",
         {TarEntry::file("/tmp/velnor-escape", "x")},
         "/tmp/velnor-escape",
         "absolute"},
        {"dot-dot inside",
         {TarEntry::file("Velnor/../../outside/x", "x")},
         "Velnor/../../outside/x",
         "leaves"},
        {"dot-dot first",
         {TarEntry::file("../outside/keep", "overwritten")},
         "../outside/keep",
         "leaves"},
        {"hard link",
         {TarEntry::of("Velnor/passwd", Type::hardLink, "Velnor/velnor")},
         "Velnor/passwd",
         "hard links"},
        {"character device",
         {TarEntry::of("Velnor/null", Type::charDevice)},
         "Velnor/null",
         "device"},
        {"block device", {TarEntry::of("Velnor/disk", Type::blockDevice)}, "Velnor/disk", "device"},
        {"FIFO", {TarEntry::of("Velnor/pipe", Type::fifo)}, "Velnor/pipe", "FIFO"},
        {"absolute link", {TarEntry::link("Velnor/etc", "/etc")}, "Velnor/etc", "absolute"},
        {"link to /etc, then a file through it",
         {TarEntry::link("Velnor/etc", "/etc"), TarEntry::file("Velnor/etc/velnor-pwned", "x")},
         "Velnor/etc",
         "absolute"},
        {"link out of its folder",
         {TarEntry::link("Velnor/up", "../outside")},
         "Velnor/up",
         "leaves its top-level folder"},
        {"link up after going down",
         {TarEntry::link("Velnor/x", "lib/../../outside")},
         "Velnor/x",
         "leaves its top-level folder"},
        {"link at the top",
         {TarEntry::link("Other", "Velnor")},
         "Other",
         "leaves its top-level folder"},
        {"file written through an inside link",
         {TarEntry::link("Velnor/self", "."), TarEntry::file("Velnor/self/x", "x")},
         "Velnor/self/x",
         "behind a link"},
        {"link replacing a folder",
         {TarEntry::file("Velnor/lib/a", "x"), TarEntry::link("Velnor/lib", "../..")},
         "Velnor/lib",
         "leaves"},
        {"folder later replaced by an inside link",
         {TarEntry::file("Velnor/lib/a", "x"), TarEntry::link("Velnor/lib", ".")},
         "Velnor/lib",
         "replace a folder"},
        {"entry twice", {TarEntry::file("Velnor/velnor", "second")}, "Velnor/velnor", "twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Files left by the previous case could otherwise set off the "twice" or "replace a
        // folder" refusal in this one.
        QDir(extract()).removeRecursively();
        QDir().mkpath(extract());
        const auto before = outsideExtract();
        std::vector<TarEntry> entries = appEntries();
        entries.insert(entries.end(), c.extra.begin(), c.extra.end());
        const std::optional<QString> problem = unpack(entries);
        // Has to be fatal, because the next lines dereference the message.
        ASSERT_TRUE(problem.has_value());
        // The colon pins the whole name: "Velnor/etc: " does not match a message about
        // "Velnor/etc/velnor-pwned".
        EXPECT_TRUE(problem->startsWith(c.entry + ": ")) << problem->toStdString();
        EXPECT_TRUE(problem->contains(c.reason)) << problem->toStdString();
        // `before` was taken while no archive existed, so the archive must go before the
        // comparison or it would count as a change.
        QFile::remove(archive());
        EXPECT_EQ(outsideExtract(), before);
        // These two targets lie outside the work folder, where the snapshot cannot see them.
        EXPECT_FALSE(QFileInfo::exists("/tmp/velnor-escape"));
        EXPECT_FALSE(QFileInfo::exists("/etc/velnor-pwned"));
    }
}

TEST_F(UpdateArchiveTest, SizeCountAndSparseLimits) {
    ArchiveLimits small;
    small.maxEntries = 5;
    small.maxBytes = 1 << 20;

    std::vector<TarEntry> many = appEntries();
    // Three app entries and three more make six, one above the limit of five.
    for (int i = 0; i < 3; ++i)
        many.push_back(TarEntry::file(QStringLiteral("Velnor/f%1").arg(i), "x"));
    EXPECT_TRUE(unpack(many, small)->contains("more than 5 entries"));

    std::vector<TarEntry> huge = appEntries();
    // One byte more than the 1,048,576 allowed, in only four entries, so the count limit cannot be
    // what refuses it.
    huge.push_back(TarEntry::file("Velnor/huge", QByteArray((1 << 20) + 1, 'z')));
    const std::optional<QString> tooLarge = unpack(huge, small);
    ASSERT_TRUE(tooLarge);
    EXPECT_TRUE(tooLarge->startsWith("Velnor/huge: the archive unpacks to more than"));
    // The entry that breaks the limit must not leave even a partial file.
    EXPECT_FALSE(QFileInfo::exists(extract() + "/Velnor/huge"));

    // Many files that are small each, but too much together.
    std::vector<TarEntry> together = appEntries();
    // Each file has 614,400 bytes: the first fits under the limit, the second brings the sum to
    // 1,228,800. The message therefore has to name Velnor/b, which shows that the sizes are added
    // up across entries.
    together.push_back(TarEntry::file("Velnor/a", QByteArray(600 << 10, 'a')));
    together.push_back(TarEntry::file("Velnor/b", QByteArray(600 << 10, 'b')));
    EXPECT_TRUE(unpack(together, small)->startsWith("Velnor/b: "));

    std::vector<TarEntry> sparse = appEntries();
    TarEntry holes = TarEntry::file("Velnor/holes", QByteArray(4096, 'h'));
    // Unpacked with the default limits, not with `small`, and compared with the full message, so
    // only the sparse mark can explain the refusal.
    holes.sparse = true;
    sparse.push_back(holes);
    EXPECT_EQ(unpack(sparse), QStringLiteral("Velnor/holes: sparse files are not allowed."));
}

TEST_F(UpdateArchiveTest, GoodArchiveUnpacksExactlyWithMaskedModesAndNoOwners) {
    // Names with and without "./" must end up in one tree. The late entry for Velnor/lib meets a
    // folder that already exists and must be accepted, not refused as a duplicate.
    std::vector<TarEntry> entries = {
        TarEntry::folder("./"),
        TarEntry::folder("./Velnor", 0700),
        TarEntry::file("./Velnor/velnor", "#!new build\n", 06755),  // setuid and setgid
        TarEntry::file("./Velnor/velnor-bundle.json", kManifest, 0600),
        TarEntry::file("Velnor/lib/libthing.so.1", "elf", 01777),  // parent made on the way
        TarEntry::link("Velnor/lib/libthing.so", "libthing.so.1"),
        TarEntry::link("Velnor/bin", "./lib/"),
        TarEntry::link("Velnor/lib/up", "../velnor"),
        TarEntry::folder("Velnor/lib", 0777),  // the folder's own entry comes after its file
    };
    ASSERT_EQ(unpack(entries), std::nullopt);
    // Stored modes come out as one of two: 06755 and 01777 become 755 for files, 0600 becomes 644,
    // and the folders stored as 0700 and 0777 both become 755. Link targets keep their exact text,
    // such as "./lib/" with its slash.
    const QMap<QString, QByteArray> expected = {
        {".", "folder 755"},
        {"Velnor", "folder 755"},
        {"Velnor/velnor", "file 755 #!new build\n"},
        {"Velnor/velnor-bundle.json", "file 644 " + kManifest},
        {"Velnor/lib", "folder 755"},
        {"Velnor/lib/libthing.so.1", "file 755 elf"},
        {"Velnor/lib/libthing.so", "link libthing.so.1"},
        {"Velnor/bin", "link ./lib/"},
        {"Velnor/lib/up", "link ../velnor"},
    };
    EXPECT_EQ(treeSnapshot(extract()), expected);
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(extract() + "/Velnor/velnor").constData(), &st), 0);
    EXPECT_EQ(st.st_uid, ::getuid());  // the archive's owner 4242 is not restored
    EXPECT_EQ(update::findApp(extract()), extract() + "/Velnor");
}

TEST_F(UpdateArchiveTest, DamagedOrForeignArchivesFailWithAReason) {
    ASSERT_TRUE(test::writeTarGz(archive(), appEntries()));
    QFile file(archive());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray whole = file.readAll();
    // Half of the file still begins as a proper gzip, so the failure has to come from the missing
    // rest.
    file.resize(whole.size() / 2);
    file.close();
    std::optional<QString> problem = extractTarGz(archive(), extract());
    ASSERT_TRUE(problem);
    EXPECT_TRUE(problem->contains("damaged")) << problem->toStdString();

    // A gzip of something that is not a tar.
    QFile plain(archive());
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly | QIODevice::Truncate));
    plain.write(QByteArray::fromHex("1f8b0800000000000003cb48cdc9c9570400b1c3d3b906000000"));
    plain.close();
    problem = extractTarGz(archive(), extract());
    ASSERT_TRUE(problem);
    EXPECT_TRUE(problem->startsWith("The archive is damaged")) << problem->toStdString();

    // An archive that cannot be opened must give a message too; its wording is left open here.
    EXPECT_TRUE(extractTarGz(work.path() + "/missing.tar.gz", extract()).has_value());
}

TEST(UpdatePayload, KindComesFromTheContentNeverTheName) {
    // The explicit length keeps the final zero byte, where the constructor would otherwise stop.
    // The literal is split because E is a hex digit and would be read as part of the \x7f escape.
    const QByteArray elf = QByteArray(
        "\x7f"
        "ELF\x02\x01\x01\x00",
        8);
    struct Case {
        QByteArray head;
        PayloadKind kind;
    };
    // The AppImage mark is expected at byte 8, right behind `elf`: "AI" and then the type, where 2
    // counts and 1 does not. An empty head is a valid question and gives `other`.
    const Case cases[] = {
        {QByteArray::fromHex("1f8b0800"), PayloadKind::gzipTar},
        {elf + QByteArray("AI\x02", 3) + QByteArray(5, '\0'), PayloadKind::appImage},
        {elf + QByteArray("AI\x01", 3), PayloadKind::other},  // type 1 is an ISO image
        {elf + QByteArray(8, '\0'), PayloadKind::other},      // a plain program
        {"PK\x03\x04", PayloadKind::other},
        {"<html>", PayloadKind::other},
        {{}, PayloadKind::other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(update::payloadKind(c.head), c.kind) << c.head.toHex().toStdString();
}

TEST(UpdateManifest, OnlyASmallObjectWithBothTextsIsAManifest) {
    struct Case {
        QByteArray bytes;
        bool valid;
    };
    // Unknown extra fields are accepted, while an id that is a number or empty is not. The last
    // row is well-formed and has both texts, so only its size of over 1 MiB can rule it out.
    const Case cases[] = {
        {kManifest, true},
        {R"({"id": "app.velnor.Velnor", "version": "2", "extra": [1]})", true},
        {"not json", false},
        {R"(["app.velnor.Velnor", "2"])", false},
        {R"({"id": "app.velnor.Velnor"})", false},
        {R"({"id": 7, "version": "2"})", false},
        {R"({"id": "", "version": "2"})", false},
        {R"({"id": "app.velnor.Velnor", "version": "2", "pad": ")" + QByteArray(1 << 20, 'x') +
             "\"}",
         false},
    };
    // The output is cut to 60 bytes so that a failure of the padded row does not print a megabyte.
    for (const Case& c : cases)
        EXPECT_EQ(update::parseManifest(c.bytes).has_value(), c.valid) << c.bytes.left(60).data();

    QTemporaryDir dir;
    QFile real(dir.path() + "/real.json");
    ASSERT_TRUE(real.open(QIODevice::WriteOnly));
    real.write(kManifest);
    real.close();
    // A manifest that is a link is not read.
    ASSERT_TRUE(QFile::link(real.fileName(), dir.path() + "/velnor-bundle.json"));
    // The link points at a valid manifest, so being a link is the only ground for refusing it.
    EXPECT_FALSE(update::readManifest(dir.path()));
    // QFile::copy does not overwrite, so the link has to free the name first. The same bytes are
    // then read from a regular file.
    QFile::remove(dir.path() + "/velnor-bundle.json");
    ASSERT_TRUE(QFile::copy(real.fileName(), dir.path() + "/velnor-bundle.json"));
    EXPECT_EQ(update::readManifest(dir.path()),
              (update::BundleManifest{"app.velnor.Velnor", "2.0.0"}));
}

TEST_F(UpdateArchiveTest, TheAppIsTheFirstTopFolderByNameThatHoldsOne) {
    std::vector<TarEntry> entries = {
        TarEntry::file("README", "loose file"),
        TarEntry::folder("A-docs"),  // no app inside
        TarEntry::file("A-docs/velnor-bundle.json", kManifest),
    };
    // Velnor-2 goes into the archive before Velnor-1, so the expected answer shows that the name
    // decides and not the archive order. A-docs sorts before both and even has a manifest, but no
    // "velnor" program.
    for (const TarEntry& e : appEntries("Velnor-2"))
        entries.push_back(e);
    for (const TarEntry& e : appEntries("Velnor-1"))
        entries.push_back(e);
    ASSERT_EQ(unpack(entries), std::nullopt);
    EXPECT_EQ(update::findApp(extract()), extract() + "/Velnor-1");

    // Without this the apps unpacked above would still be found.
    QDir(extract()).removeRecursively();
    QDir().mkpath(extract());
    // The same two files directly at the top unpack without complaint, yet findApp accepts an app
    // only inside a folder.
    ASSERT_EQ(
        unpack({TarEntry::file("velnor", "x"), TarEntry::file("velnor-bundle.json", kManifest)}),
        std::nullopt);
    EXPECT_EQ(update::findApp(extract()), std::nullopt);
}

}  // namespace
