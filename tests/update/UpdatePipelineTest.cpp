// The whole update run against the loopback server: download, signature, unpacking, swap,
// relaunch and the installer handed to the user, each case with the phases it went through.

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "QtPrinters.h"
#include "platform/AppIdentity.h"
#include "platform/UserDefaults.h"
#include "support/FakeDesktopServices.h"
#include "support/FaultyInstallFiles.h"
#include "support/Files.h"
#include "support/FolderTrash.h"
#include "support/LoopbackHttpServer.h"
#include "support/TarBuilder.h"
#include "support/TreeSnapshot.h"
#include "support/VirtualTime.h"
#include "update/UpdateService.h"
#include "update/UpdateSignature.h"

namespace velnor::update {
// Without this a failed comparison of phases would print raw bytes. The kind comes out as a
// number, followed by the progress, file and message that tell two phases of the same kind apart.
inline void PrintTo(const UpdatePhase& p, std::ostream* os) {
    *os << "phase " << int(p.kind()) << " " << p.progress() << " "
        << p.file().toString().toStdString() << " \"" << p.message().toStdString() << "\"";
}
}  // namespace velnor::update

using namespace std::chrono_literals;
using namespace velnor;
using test::LoopbackHttpServer;
using test::readFile;
using test::TarEntry;
using test::treeSnapshot;
using update::InstalledApp;
using update::UpdateInfo;
using update::UpdatePhase;
using update::UpdateService;
using Kind = UpdatePhase::Kind;
using Tree = QMap<QString, QByteArray>;

namespace {

// Goes into the offer, the signed message and the new manifest, and matches the "2.0.0" in the
// expected file names.
const QString kVersion = QStringLiteral("2.0.0");

// Every object makes a new random pair, so two of them never vouch for each other's signatures;
// the case signed by another key relies on that.
struct KeyPair {
    // Both buffers have their full size before the constructor body runs, because libsodium writes
    // through the bare pointers and checks no length.
    QByteArray publicKey{crypto_sign_PUBLICKEYBYTES, Qt::Uninitialized};
    QByteArray secretKey{crypto_sign_SECRETKEYBYTES, Qt::Uninitialized};
    KeyPair() {
        // Has to come before any other libsodium call. It returns 1 when the library was already
        // initialized by an earlier test, which is no failure, so the check is for not negative.
        EXPECT_GE(sodium_init(), 0);
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                            reinterpret_cast<unsigned char*>(secretKey.data()));
    }
    // Signs exactly the message the service rebuilds for its check, by calling the same function.
    // Version and digest are both part of it, so changing either one invalidates the signature.
    QString sign(const QString& version, const QString& digest) const {
        const QByteArray message = update::signedUpdateMessage(version, digest);
        QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
        // The null argument is the place for the signature's length, which isn't needed because a
        // detached signature always has crypto_sign_BYTES bytes.
        crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(message.constData()),
                             quint64(message.size()),
                             reinterpret_cast<const unsigned char*>(secretKey.constData()));
        return QString::fromLatin1(signature.toBase64());
    }
};

QByteArray manifest(const QString& id, const QString& version) {
    return QStringLiteral(R"({"id": "%1", "version": "%2"})").arg(id, version).toUtf8();
}

// The explicit chmod makes the modes independent of the umask, which the snapshots need. The
// assertion leaves this helper only, not the test that called it.
void writeFile(const QString& path, const QByteArray& bytes, int mode = 0644) {
    ASSERT_NO_FATAL_FAILURE(test::writeFile(path, bytes));
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
}

// The zero byte inside the literal is why 11 is passed as its length, and the breaks in the
// literal keep the hex escapes from taking in the letters E and A. Header and zeros make 16 bytes
// before the body.
QByteArray appImageBytes(const QByteArray& body) {
    return QByteArray(
               "\x7f"
               "ELF\x02\x01\x01\x00"
               "AI\x02",
               11) +
           QByteArray(5, '\0') + body;
}

// A folder that doesn't exist gives an empty list just like an empty one, so an empty result says
// "nothing left" and not "the folder is there". Dot files are included.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                  QDir::Name);
}

// An installed app folder, an AppImage beside it, the updates folder in a data folder, fake
// Downloads and Trash, a recording file manager and relauncher, and a key pair made for this
// run.
class UpdatePipelineTest : public ::testing::Test {
protected:
    // The order matters in two places: the snapshot follows the last write to the app, and the
    // recorder is connected last, after the service has been set up.
    void SetUp() override {
        writeFile(app() + "/velnor", "#!old build\n", 0755);
        writeFile(app() + "/velnor-bundle.json", manifest(platform::appIdentifier(), "1.0.0"));
        writeFile(image(), appImageBytes("old image"), 0755);
        // Downloads and the temporary folder are made here; the updates folder is not, so a run
        // has to create it.
        QDir().mkpath(downloads());
        QDir().mkpath(temporary());
        oldTree = treeSnapshot(app());
        // The service takes the key it trusts from the defaults, so offers signed with `keys` pass
        // and those of another pair don't.
        defaults.setValue(update::kUpdatePublicKeyKey,
                          QString::fromLatin1(keys.publicKey.toBase64()));
        // Files, Trash and revealer are handed over as pointers to the fixture's members, and the
        // running app as a function. Faults set or `running` changed after SetUp therefore still
        // reach the service.
        service.setInstallEnvironment({.appDataFolder = root() + "/data",
                                       .applicationFolder = app(),
                                       .downloadsFolder = downloads(),
                                       .temporaryFolder = temporary(),
                                       .runningApp = [this] { return running; },
                                       .files = &files,
                                       .trash = &trash,
                                       .revealer = &revealer});
        // Nothing is really started or ended: the command line is recorded and the quit counted.
        // Returning true tells the service that the shell is running.
        service.setRelaunchHooks({[this](const QString& program, const QStringList& arguments) {
                                      relaunched = QStringList{program} + arguments;
                                      return true;
                                  },
                                  [this] { ++quits; }});
        // Progress updates signal the same kind again and again; recording a kind only when it
        // differs from the last keeps a whole download as one entry.
        QObject::connect(&service, &UpdateService::phaseChanged, [this] {
            if (phases.empty() || phases.back() != service.phase().kind())
                phases.push_back(service.phase().kind());
        });
    }

    QString root() const { return dir.path(); }
    QString app() const { return root() + "/apps/velnor"; }
    QString image() const { return root() + "/apps/Velnor.AppImage"; }
    QString downloads() const { return root() + "/Downloads"; }
    QString temporary() const { return root() + "/tmp"; }
    // Never given to the service, which derives it from the data folder, so the name has to match
    // the one it uses.
    QString updates() const { return root() + "/data/Updates"; }

    // A foreign identifier gives an archive that is intact and correctly signed but holds another
    // app.
    std::vector<TarEntry> newApp(const QString& id = platform::appIdentifier()) const {
        return {TarEntry::folder("Velnor-2.0.0"),
                TarEntry::file("Velnor-2.0.0/velnor", "#!new build\n", 0755),
                TarEntry::file("Velnor-2.0.0/velnor-bundle.json", manifest(id, kVersion)),
                TarEntry::file("Velnor-2.0.0/lib/libnew.so", "new library")};
    }
    // Written out by hand and not derived from newApp(), so both have to change together. "lib"
    // appears here as a folder although the archive has no entry for it.
    static Tree newTree() {
        return {{".", "folder 755"},
                {"velnor", "file 755 #!new build\n"},
                {"velnor-bundle.json", "file 644 " + manifest(platform::appIdentifier(), kVersion)},
                {"lib", "folder 755"},
                {"lib/libnew.so", "file 644 new library"}};
    }
    // Goes through a file because the builder writes to a path, then deletes it: the bytes are to
    // reach the service over HTTP and in no other way.
    QByteArray archiveOf(const std::vector<TarEntry>& entries) {
        const QString path = root() + "/built.tar.gz";
        EXPECT_TRUE(test::writeTarGz(path, entries));
        const QByteArray bytes = readFile(path);
        QFile::remove(path);
        return bytes;
    }

    // Serves `body` and offers it, signed for it unless told otherwise.
    UpdateInfo offer(const QByteArray& body, const QString& path = "/get/") {
        // Cases that need a bad answer call offer() first and then replace this reply, so that the
        // offer describes the good body while the server sends something else.
        server.setReply(path, LoopbackHttpServer::Reply{.body = body});
        UpdateInfo info;
        info.version = kVersion;
        info.sizeBytes = body.size();
        info.sha256 =
            QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
        // Computed over the digest set just above, so a case that alters the digest afterwards has
        // to sign again if it wants a valid offer.
        info.signature = keys.sign(kVersion, info.sha256);
        info.downloadURL = server.url(path);
        return info;
    }

    // Runs the pipeline to its end; true when it went ahead.
    bool run(const UpdateInfo& info) {
        // Done before the list is cleared, so whatever this call signals is not taken for a phase
        // of the run.
        service.setAvailable(info);
        phases.clear();
        const bool started = service.downloadAndInstall();
        // Restarting is accepted as an end of its own. The quit hangs on the virtual clock, which
        // nobody advances here, so the service would remain in that phase and the wait would run
        // into its 20 s limit.
        const bool ended = test::processEventsUntil(
            [&] { return !service.phase().isBusy() || service.phase().kind() == Kind::restarting; },
            20'000);
        EXPECT_TRUE(ended);
        // Delivers what was already queued when the end was noticed, so that the checks see the
        // final state.
        QCoreApplication::processEvents();
        // The run changed nothing but the phase.
        EXPECT_EQ(service.available(), info);
        EXPECT_EQ(service.dismissedVersion(), std::nullopt);
        EXPECT_EQ(service.lastChecked(), std::nullopt);
        return started;
    }

    // First of the members, because `trash` and `running` take their paths from it while they are
    // initialized.
    QTemporaryDir dir;
    KeyPair keys;
    LoopbackHttpServer server;
    test::VirtualTime time;
    platform::MemoryUserDefaults defaults;
    test::FaultyInstallFiles files;
    test::FolderTrash trash{dir.path() + "/trash"};
    test::FakeFileRevealer revealer;
    // The folder app by default. Tests assign another value or reset it before a run to choose
    // which way the update goes.
    std::optional<InstalledApp> running = InstalledApp{InstalledApp::Form::folder, app()};
    // Declared after everything it was given by reference or pointer, so it is destroyed before
    // the clock, files and Trash it uses.
    UpdateService service{defaults, time, time};
    Tree oldTree;
    std::vector<Kind> phases;
    QStringList relaunched;
    int quits = 0;
};

// The complete way through: each check passes, the swap succeeds and the relaunch is prepared.
TEST_F(UpdatePipelineTest, AnAppFolderIsReplacedAndRelaunched) {
    ASSERT_TRUE(run(offer(archiveOf(newApp()))));
    EXPECT_EQ(phases, (std::vector{Kind::downloading, Kind::verifying, Kind::installing,
                                   Kind::restarting}));
    EXPECT_EQ(treeSnapshot(app()), newTree());
    ASSERT_EQ(trash.moved.size(), 1u);
    EXPECT_EQ(treeSnapshot(trash.moved[0]), oldTree);
    // The unpacking folder itself stays after a success, since its contents were moved out; the
    // next run or start clears it away.
    EXPECT_EQ(entries(updates()), QStringList{"extract"});  // the archive is gone
    // The script gets this process's own id, because it has to wait for this program to end before
    // it starts the new one.
    EXPECT_EQ(relaunched,
              QStringList{"/bin/sh"} +
                  update::relaunchArguments(QCoreApplication::applicationPid(), app() + "/velnor"));
    // Nothing at 399 ms and one quit at 400 ms, the time the shell is given before the app leaves.
    time.advance(399ms);
    EXPECT_EQ(quits, 0);
    time.advance(1ms);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(service.phase(), UpdatePhase::restarting());
    EXPECT_TRUE(revealer.revealed.isEmpty());

    // Restarting is never left: no new run, no check.
    EXPECT_FALSE(service.downloadAndInstall());
}

TEST_F(UpdatePipelineTest, AnAppImageIsReplacedAndRelaunched) {
    // Works after SetUp because the service asks for the running app through a function.
    running = InstalledApp{InstalledApp::Form::appImage, image()};
    const Tree oldImage = treeSnapshot(image());
    ASSERT_TRUE(run(offer(appImageBytes("new image"))));
    EXPECT_EQ(phases, (std::vector{Kind::downloading, Kind::verifying, Kind::installing,
                                   Kind::restarting}));
    EXPECT_EQ(treeSnapshot(image()), Tree({{".", "file 755 " + appImageBytes("new image")}}));
    ASSERT_EQ(trash.moved.size(), 1u);
    EXPECT_EQ(treeSnapshot(trash.moved[0]), oldImage);
    // Not even "extract" is there, unlike after a folder install: an AppImage is used as
    // downloaded and nothing is unpacked.
    EXPECT_EQ(entries(updates()), QStringList{});
    // The image is launched by its own path, with no program name added as for a folder.
    EXPECT_EQ(relaunched.last(), image());
    time.advance(400ms);
    EXPECT_EQ(quits, 1);
}

// Two gates are tried here: the download with its size and digest, which fails straight from
// downloading, and the signature, which fails from verifying. The expected phases show which gate
// stopped the file.
TEST_F(UpdatePipelineTest, FailuresBeforeAnythingIsUnpacked) {
    // Built once and shared, so the cases differ in nothing but what they change about the offer
    // or the reply.
    const QByteArray body = archiveOf(newApp());
    const KeyPair otherKeys;
    struct Case {
        const char* what;
        // A function and not a finished offer: every case uses the path "/get/", so offers made in
        // advance would overwrite each other's replies and leave only the last one.
        std::function<UpdateInfo()> makeOffer;
        std::vector<Kind> phases;
        QString message;
    };
    // Shared by all signature failures, so the user sees the same text whichever part is missing
    // or wrong.
    const QString signatureText = "The downloaded app failed code-signature verification.";
    const std::vector<Case> cases = {
        {"error status",
         [&] {
             // The offer is complete and signed; only the status differs, so the failure comes
             // from the 404 and from nothing else.
             UpdateInfo o = offer(body);
             server.setReply("/get/", LoopbackHttpServer::json("{}", 404));
             return o;
         },
         {Kind::downloading, Kind::failed},
         "The download failed (HTTP 404)."},
        {"digest mismatch",
         [&] {
             // One byte more than was signed for. The digest was taken from `body`, so it can't
             // match what arrives.
             UpdateInfo o = offer(body);
             server.setReply("/get/", LoopbackHttpServer::Reply{.body = body + "x"});
             return o;
         },
         {Kind::downloading, Kind::failed},
         "The downloaded file failed its integrity check (SHA-256 mismatch). Please try again."},
        {"an HTML page instead of the archive",
         [&] {
             UpdateInfo o = offer(body);
             // Without the digest the page isn't stopped while downloading and gets as far as the
             // signature check; that check must refuse it as well.
             o.sha256.clear();
             server.setReply("/get/", LoopbackHttpServer::Reply{.body = "<html>Sign in</html>"});
             return o;
         },
         {Kind::downloading, Kind::verifying, Kind::failed},
         signatureText},
        {"no digest",
         [&] {
             UpdateInfo o = offer(body);
             // The signature is still attached, but it covers the digest. Without one there is
             // nothing to check it against, and that counts as a failure, not as permission to
             // skip the step.
             o.sha256.clear();
             return o;
         },
         {Kind::downloading, Kind::verifying, Kind::failed},
         signatureText},
        {"no signature",
         [&] {
             UpdateInfo o = offer(body);
             // The digest alone shows that the file arrived intact, not who made it, so a correct
             // digest without a signature isn't enough.
             o.signature.reset();
             return o;
         },
         {Kind::downloading, Kind::verifying, Kind::failed},
         signatureText},
        {"a wrong signature",
         [&] {
             UpdateInfo o = offer(body);
             // A genuine signature by the right key over the right digest, but for version 2.0.1
             // while 2.0.0 is offered. This keeps a signature from being reused for another
             // version.
             o.signature = keys.sign("2.0.1", o.sha256);
             return o;
         },
         {Kind::downloading, Kind::verifying, Kind::failed},
         signatureText},
        {"signed by another key",
         [&] {
             UpdateInfo o = offer(body);
             // Version and digest are right and the signature is well formed; only the key differs
             // from the one stored in the defaults.
             o.signature = otherKeys.sign(kVersion, o.sha256);
             return o;
         },
         {Kind::downloading, Kind::verifying, Kind::failed},
         signatureText},
        {"a connection dropped halfway",
         [&] {
             UpdateInfo o = offer(body);
             LoopbackHttpServer::Reply reply{.body = body};
             reply.delivery = LoopbackHttpServer::Delivery::drop;
             // The connection is dropped after half of the bytes, so the transfer itself fails and
             // no digest is reported.
             reply.cutAt = body.size() / 2;
             server.setReply("/get/", reply);
             return o;
         },
         {Kind::downloading, Kind::failed},
         "Download failed. "},
        {"a body larger than announced",
         [&] {
             UpdateInfo o = offer(body);
             // The offer announces body.size() bytes and the server sends 4096 more. The message
             // is the same as for a wrong digest.
             LoopbackHttpServer::Reply reply{.body = body + QByteArray(4096, 'x')};
             server.setReply("/get/", reply);
             return o;
         },
         {Kind::downloading, Kind::failed},
         "The downloaded file failed its integrity check (SHA-256 mismatch). Please try again."},
    };
    // All cases use one service, each starting from the failed phase of the one before; that works
    // because a failed update may be tried again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(run(c.makeOffer()));
        EXPECT_EQ(phases, c.phases);
        // A row whose message ends in a space gives just the beginning, since the rest is the
        // network layer's own wording.
        if (c.message.endsWith(QLatin1Char(' ')))  // a description from the network follows
            EXPECT_TRUE(service.phase().message().startsWith(c.message))
                << service.phase().message().toStdString();
        else
            EXPECT_EQ(service.phase(), UpdatePhase::failed(c.message));
        // A refused download is gone before the failure shows.
        EXPECT_EQ(entries(updates()), QStringList{});
        EXPECT_EQ(treeSnapshot(app()), oldTree);
        EXPECT_EQ(entries(downloads()), QStringList{});
        EXPECT_TRUE(revealer.revealed.isEmpty());
        EXPECT_TRUE(relaunched.isEmpty());
    }
}

// These archives are correctly signed, so they pass the signature check and are refused for what
// they contain.
TEST_F(UpdatePipelineTest, RejectedAppsFailAndLeaveTheRunningAppAlone) {
    std::vector<TarEntry> unsafe = newApp();
    // Added behind the valid entries, so the bad path comes up when the app's own files have
    // already been listed before it.
    unsafe.push_back(TarEntry::file("Velnor-2.0.0/../../apps/velnor/velnor", "pwned"));
    struct Case {
        const char* what;
        std::vector<TarEntry> entries;
        QString message;
    };
    const std::vector<Case> cases = {
        {"another manifest identifier", newApp("org.example.Other"),
         "The downloaded app isn't Velnor."},
        {"an unsafe archive", unsafe,
         "Update failed. Velnor-2.0.0/../../apps/velnor/velnor: the path leaves the archive's "
         "folder."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(run(offer(archiveOf(c.entries))));
        // No installing phase: it begins when the contents have been accepted, and here they
        // aren't.
        EXPECT_EQ(phases, (std::vector{Kind::downloading, Kind::verifying, Kind::failed}));
        EXPECT_EQ(service.phase(), UpdatePhase::failed(c.message));
        EXPECT_EQ(treeSnapshot(app()), oldTree);
        EXPECT_TRUE(trash.moved.empty());
        // Unlike after a failed swap, the file isn't handed to the user: a download that was
        // refused for its contents must not end up in Downloads.
        EXPECT_EQ(entries(downloads()), QStringList{});
        // Neither the download nor what was unpacked of it is left.
        EXPECT_EQ(entries(updates()), QStringList{});
    }
}

TEST_F(UpdatePipelineTest, AnAppThatCannotBeReplacedGetsTheInstallerInDownloads) {
    running.reset();  // a build tree or a system package
    // Takes the name the installer would get, so the service has to find another one and leave
    // this file as it is.
    writeFile(downloads() + "/Velnor-2.0.0.tar.gz", "someone else's file");
    const QByteArray body = archiveOf(newApp());
    ASSERT_TRUE(run(offer(body)));
    // Goes from verifying straight to readyToOpen. Without an app to replace there is nothing to
    // install, so that phase is left out.
    EXPECT_EQ(phases, (std::vector{Kind::downloading, Kind::verifying, Kind::readyToOpen}));
    // The counter goes before the last extension.
    const QString handed = downloads() + "/Velnor-2.0.0.tar-2.gz";
    EXPECT_EQ(service.phase(), UpdatePhase::readyToOpen(QUrl::fromLocalFile(handed)));
    EXPECT_EQ(readFile(handed), body);
    EXPECT_EQ(readFile(downloads() + "/Velnor-2.0.0.tar.gz"), "someone else's file");
    EXPECT_EQ(revealer.revealed, QStringList{handed});
    EXPECT_FALSE(QFileInfo::exists(updates() + "/extract"));  // nothing was unpacked
    EXPECT_EQ(treeSnapshot(app()), oldTree);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(handed).constData(), &st), 0);
    // Tests the execute bits of owner, group and others at once.
    EXPECT_EQ(st.st_mode & 0111, 0u);  // never made executable
}

TEST_F(UpdatePipelineTest, ASwapFailureKeepsTheOldAppAndHandsOverTheInstaller) {
    // EACCES is not among the errors that lead to the two moves, so this one fault is enough to
    // make the swap fail.
    files.faults.push_back({.op = "exchange", .error = EACCES});
    const QByteArray body = archiveOf(newApp());
    ASSERT_TRUE(run(offer(body)));
    EXPECT_EQ(phases, (std::vector{Kind::downloading, Kind::verifying, Kind::installing,
                                   Kind::readyToOpen}));
    // Downloads is empty here, so the name needs no counter.
    const QString handed = downloads() + "/Velnor-2.0.0.tar.gz";
    EXPECT_EQ(service.phase(), UpdatePhase::readyToOpen(QUrl::fromLocalFile(handed)));
    EXPECT_EQ(readFile(handed), body);
    EXPECT_EQ(treeSnapshot(app()), oldTree);
    EXPECT_EQ(revealer.revealed, QStringList{handed});
    // The old app keeps running; a relaunch would only start the same version again.
    EXPECT_TRUE(relaunched.isEmpty());
    EXPECT_EQ(entries(updates()), QStringList{});  // the unpacked app went with the run
}

// Two separate matters: the clean-up at start removes everything in the updates folder, and a run
// requested during it waits until it is done.
TEST_F(UpdatePipelineTest, StartUpRemovesWhatACrashLeftAndARunWaitsForIt) {
    // A run killed halfway: a partial download, an unpacking and a staged app.
    writeFile(updates() + "/Velnor-2.0.0.tar.gz", QByteArray(1 << 20, 'x'));
    writeFile(updates() + "/extract/Velnor-2.0.0/velnor", "#!half\n", 0755);
    writeFile(updates() + "/extract/Velnor-2.0.0/lib/libnew.so", "half");
    service.removeLeftovers();
    // True right after the call, so the removal goes on in the background while the event loop
    // runs.
    EXPECT_TRUE(service.isRemovingLeftovers());
    ASSERT_TRUE(test::processEventsUntil([&] { return !service.isRemovingLeftovers(); }, 20'000));
    // The folder itself is gone, not just its contents; a later run creates it again.
    EXPECT_FALSE(QFileInfo::exists(updates()));
    EXPECT_EQ(treeSnapshot(app()), oldTree);

    // A run asked for while the removal goes on starts after it, from its own files.
    writeFile(updates() + "/extract/leftover", "crash");
    // No wait follows this time, so the run below is requested while the removal may still be at
    // work. If it didn't wait, the removal could take away its new download.
    service.removeLeftovers();
    ASSERT_TRUE(run(offer(archiveOf(newApp()))));
    EXPECT_EQ(service.phase(), UpdatePhase::restarting());
    EXPECT_EQ(treeSnapshot(app()), newTree());
    EXPECT_FALSE(QFileInfo::exists(updates() + "/extract/leftover"));
}

// The updates folder is emptied at the next start: the installer is never handed over there.
TEST_F(UpdatePipelineTest, AnInstallerDownloadsCannotTakeGoesToTheTemporaryFolderOrIsRefused) {
    running.reset();
    // Downloads exists but is reported as not writable, which sends the installer on to the
    // temporary folder.
    files.unwritable = {downloads()};
    const QByteArray body = archiveOf(newApp());
    ASSERT_TRUE(run(offer(body)));
    const QString inTemporary = temporary() + "/Velnor-2.0.0.tar.gz";
    EXPECT_EQ(service.phase(), UpdatePhase::readyToOpen(QUrl::fromLocalFile(inTemporary)));
    EXPECT_EQ(readFile(inTemporary), body);
    EXPECT_EQ(revealer.revealed, QStringList{inTemporary});
    EXPECT_EQ(entries(updates()), QStringList{});
    // Taken away so that the later check for an empty temporary folder sees only what the next run
    // leaves.
    QFile::remove(inTemporary);

    // Neither folder can take it: a failure that says so, and nothing left behind.
    files.unwritable = {downloads(), temporary()};
    ASSERT_TRUE(run(offer(body)));
    EXPECT_EQ(phases, (std::vector{Kind::downloading, Kind::verifying, Kind::failed}));
    EXPECT_EQ(service.phase(), UpdatePhase::failed("Couldn't save the update file."));
    // Still the single entry from the first run: a file that couldn't be saved is not revealed.
    EXPECT_EQ(revealer.revealed, QStringList{inTemporary});
    EXPECT_EQ(entries(updates()), QStringList{});
    EXPECT_EQ(entries(downloads()), QStringList{});
    EXPECT_EQ(entries(temporary()), QStringList{});

    // Another file system: copied to a new file only, then removed here.
    files.unwritable.clear();
    // EXDEV is what a rename reports when source and target are on different file systems; the
    // service then has to copy and delete.
    files.faults = {{.op = "moveNoReplace", .error = EXDEV}};
    ASSERT_TRUE(run(offer(body)));
    const QString handed = downloads() + "/Velnor-2.0.0.tar.gz";
    EXPECT_EQ(service.phase(), UpdatePhase::readyToOpen(QUrl::fromLocalFile(handed)));
    EXPECT_EQ(readFile(handed), body);
    // After a copy the original would still exist, so its removal is a step of its own and is
    // checked here.
    EXPECT_EQ(entries(updates()), QStringList{});
}

TEST_F(UpdatePipelineTest, OneRunAtATimeAndANewRunStartsFromAnEmptiedFolder) {
    // A second press in the same turn of the event loop is refused.
    const UpdateInfo info = offer(archiveOf(newApp("org.example.Other")));
    service.setAvailable(info);
    EXPECT_TRUE(service.downloadAndInstall());
    // Refused by the first call's effect alone, as no events have been processed in between: the
    // service has to be busy from the moment the first call returns.
    EXPECT_FALSE(service.downloadAndInstall());
    // A check that replaces the offer meanwhile changes nothing of the run.
    UpdateInfo later = info;
    // The later offer keeps the same address, so a second download would show up in the request
    // count below.
    later.version = "9.9.9";
    service.setAvailable(later);
    // Waits here and not through run(), which would set the offer again and require it to be
    // unchanged.
    ASSERT_TRUE(test::processEventsUntil([&] { return !service.phase().isBusy(); }, 20'000));
    // The archive holds another identifier on purpose: the run has to end as failed, which is
    // where the next part starts.
    EXPECT_EQ(service.phase(), UpdatePhase::failed("The downloaded app isn't Velnor."));
    EXPECT_EQ(server.requestCount("/get/"), 1);

    // From failed: the updates folder is emptied first.
    writeFile(updates() + "/leftover", "old run");
    // Without an app to replace the run ends in readyToOpen, the starting point for the last part.
    running.reset();
    ASSERT_TRUE(run(offer(archiveOf(newApp()))));
    EXPECT_EQ(service.phase().kind(), Kind::readyToOpen);
    EXPECT_FALSE(QFileInfo::exists(updates() + "/leftover"));

    // From readyToOpen, the same.
    writeFile(updates() + "/leftover", "old run");
    running = InstalledApp{InstalledApp::Form::folder, app()};
    ASSERT_TRUE(run(offer(archiveOf(newApp()))));
    EXPECT_EQ(service.phase(), UpdatePhase::restarting());
    EXPECT_FALSE(QFileInfo::exists(updates() + "/leftover"));
    EXPECT_EQ(treeSnapshot(app()), newTree());
}

TEST_F(UpdatePipelineTest, AShellThatCannotStartLeavesTheAppRunningWithAMessage) {
    // Replaces the hooks from SetUp: the start always fails, and quits are still counted.
    service.setRelaunchHooks(
        {[](const QString&, const QStringList&) { return false; }, [this] { ++quits; }});
    ASSERT_TRUE(run(offer(archiveOf(newApp()))));
    // The swap is finished before the relaunch is tried, so restarting appears first and failed
    // after it.
    EXPECT_EQ(phases, (std::vector{Kind::downloading, Kind::verifying, Kind::installing,
                                   Kind::restarting, Kind::failed}));
    EXPECT_EQ(service.phase(), UpdatePhase::failed(update::kRestartFailedMessage));
    // The swap isn't undone. The new version stays in place and is used when the user starts the
    // app the next time.
    EXPECT_EQ(treeSnapshot(app()), newTree());
    // Well past the 400 ms after which a successful relaunch would quit.
    time.advance(10s);
    EXPECT_EQ(quits, 0);
}

// The moves share one Downloads folder, so the names add up: no counter, then 3 after 2 was taken
// by the rival file, then 4.
TEST(UpdateFallbackMove, TheInstallerGoesToAFreeNameAndNeverReplacesAFile) {
    QTemporaryDir dir;
    const QString updates = dir.path() + "/updates";
    const QString downloads = dir.path() + "/Downloads";
    const QString temporary = dir.path() + "/tmp";
    QDir().mkpath(downloads);
    test::FaultyInstallFiles files;
    // Makes the file anew for each move, since a successful one takes it away. Mode 0755 is given
    // so that the last check can show the execute bits being dropped.
    const auto download = [&] {
        writeFile(updates + "/Velnor-2.0.0.tar.gz", "archive", 0755);
        return updates + "/Velnor-2.0.0.tar.gz";
    };

    EXPECT_EQ(UpdateService::moveToDownloads(download(), downloads, temporary, files),
              downloads + "/Velnor-2.0.0.tar.gz");
    // A file that appears under the chosen name just before the move: the next free one.
    struct Racing : test::FaultyInstallFiles {
        // Steps in between the choice of a name and the move: the file is created at the chosen
        // target, so the real move finds it taken and has to fail without replacing it.
        int moveNoReplace(const QString& from, const QString& to) override {
            if (!raced) {
                raced = true;
                writeFile(to, "appeared meanwhile");
            }
            return FaultyInstallFiles::moveNoReplace(from, to);
        }
        // Limits the interference to the first attempt. Otherwise every new name would be taken
        // too and the search would not end.
        bool raced = false;
    } racing;
    // The plain name was used by the first move, "-2" is chosen and lost to the rival file, so
    // "-3" is the first that works.
    EXPECT_EQ(UpdateService::moveToDownloads(download(), downloads, temporary, racing),
              downloads + "/Velnor-2.0.0.tar-3.gz");
    EXPECT_EQ(readFile(downloads + "/Velnor-2.0.0.tar-2.gz"), "appeared meanwhile");
    // Across file systems: a copy to a new file, and the original removed.
    files.faults = {{.op = "moveNoReplace", .error = EXDEV}};
    const QString copied = UpdateService::moveToDownloads(download(), downloads, temporary, files);
    EXPECT_EQ(copied, downloads + "/Velnor-2.0.0.tar-4.gz");
    EXPECT_EQ(readFile(copied), "archive");
    EXPECT_FALSE(QFileInfo::exists(updates + "/Velnor-2.0.0.tar.gz"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(copied).constData(), &st), 0);
    // The mask takes in the setuid, setgid and sticky bits as well, so the mode must be exactly
    // 0644 although the source had 0755.
    EXPECT_EQ(st.st_mode & 07777, 0644u);  // never made executable
}

// Wherever the download folder points, the installer ends in a folder outside the updates
// folder (which the next start empties), or nowhere; the path returned is where it really lies.
TEST(UpdateFallbackMove, TheInstallerNeverStaysWhereTheNextStartRemovesIt) {
    // The four possible ends of a move. The system's temporary folder is kept apart from the given
    // one because a relative TMPDIR must lead to it.
    enum class Lands { downloads, temporary, systemTemporary, nowhere };
    // A relative download folder, as user-dirs.dirs can give it, and a relative TMPDIR (an
    // existing folder, here the working one's): never the working folder.
    const QString relative =
        QStringLiteral("velnor-relative-downloads-%1").arg(QCoreApplication::applicationPid());
    // The process id keeps test runs that share a working folder from meeting each other's
    // folders.
    const QString relativeTmp =
        QStringLiteral("velnor-relative-tmp-%1").arg(QCoreApplication::applicationPid());
    struct Paths {
        QString root, updates, temporary;
    };
    using Folder = std::function<QString(const Paths&, test::FaultyInstallFiles&)>;
    // Besides the real mode the folder is listed as unwritable in the file layer, because root may
    // write to a folder with mode 0555 and the test would then depend on who runs it.
    const auto readOnly = [](const Paths& p, test::FaultyInstallFiles& files) {
        const QString folder = p.root + "/ReadOnly";
        QDir().mkpath(folder);
        ::chmod(QFile::encodeName(folder).constData(), 0555);
        files.unwritable << folder;
        return folder;
    };
    // The temporary folder of a relative TMPDIR.
    const auto relativeTemporary = [&](const Paths&, test::FaultyInstallFiles&) {
        // The folder really exists, so it must be refused for being relative and not for being
        // absent.
        QDir().mkpath(relativeTmp);
        return UpdateService::temporaryFolderFor(relativeTmp);
    };
    // The folders are functions, so each row can prepare files, links and faults under its own
    // root before it names the path.
    struct Case {
        const char* what;
        Folder downloads;
        Lands lands;
        Folder temporary = {};  // none: a usable temporary folder
    };
    const Case cases[] = {
        {"an existing folder this user cannot write (mode 0555)", readOnly, Lands::temporary},
        {"the root folder",
         [](const Paths&, test::FaultyInstallFiles& files) {
             // Marked as unwritable so that the row also holds for a user who could really write
             // there.
             files.unwritable << "/";
             return QStringLiteral("/");
         },
         Lands::temporary},
        {"a relative path", [&](const Paths&, test::FaultyInstallFiles&) { return relative; },
         Lands::temporary},
        {"a missing folder, made",
         [](const Paths& p, test::FaultyInstallFiles&) { return p.root + "/Get/Here"; },
         Lands::downloads},
        {"a file in the folder's place",
         [](const Paths& p, test::FaultyInstallFiles&) {
             // The path exists but can't hold a file, and making a folder of that name fails too.
             writeFile(p.root + "/NotAFolder", "file");
             return p.root + "/NotAFolder";
         },
         Lands::temporary},
        {"none known", [](const Paths&, test::FaultyInstallFiles&) { return QString(); },
         Lands::temporary},
        {"the updates folder itself",
         [](const Paths& p, test::FaultyInstallFiles&) { return p.updates; }, Lands::temporary},
        {"a folder inside the updates folder",
         [](const Paths& p, test::FaultyInstallFiles&) { return p.updates + "/Downloads"; },
         Lands::temporary},
        {"a link to the updates folder",
         [](const Paths& p, test::FaultyInstallFiles&) {
             // The path differs from that of the updates folder, so comparing the text isn't
             // enough: the link has to be resolved to see that both are the same place.
             QFile::link(p.updates, p.root + "/Linked");
             return p.root + "/Linked";
         },
         Lands::temporary},
        {"a move refused though the folder looks writable",
         [](const Paths& p, test::FaultyInstallFiles& files) {
             QDir().mkpath(p.root + "/Downloads");
             // Limited to targets below Downloads. Without the filter the move to the temporary
             // folder would fail as well and the row would end nowhere.
             files.faults = {{.op = "moveNoReplace", .toContains = "/Downloads/", .error = EPERM}};
             return p.root + "/Downloads";
         },
         Lands::temporary},
        {"neither folder writable",
         [](const Paths& p, test::FaultyInstallFiles& files) {
             QDir().mkpath(p.root + "/Downloads");
             files.unwritable << p.root + "/Downloads" << p.temporary;
             return p.root + "/Downloads";
         },
         Lands::nowhere},
        // A relative TMPDIR counts as none: the system's temporary folder.
        {"a relative TMPDIR", readOnly, Lands::systemTemporary, relativeTemporary},
        {"a relative TMPDIR, the download folder usable",
         [](const Paths& p, test::FaultyInstallFiles&) { return p.root + "/Downloads"; },
         Lands::downloads, relativeTemporary},
        {"a relative TMPDIR, the system's temporary folder not writable", readOnly, Lands::nowhere,
         [&](const Paths& p, test::FaultyInstallFiles& files) {
             // The relative TMPDIR already leads to /tmp; closing that too leaves no folder that
             // can take the file.
             files.unwritable << QStringLiteral("/tmp");
             return relativeTemporary(p, files);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const Paths paths{dir.path(), dir.path() + "/data/Updates", dir.path() + "/tmp"};
        QDir().mkpath(paths.temporary);
        const QString file = paths.updates + "/Velnor-2.0.0.tar.gz";
        // Written before the row's folder functions run; the link row needs the updates folder to
        // exist by then.
        writeFile(file, "archive");
        test::FaultyInstallFiles files;
        const QString downloads = c.downloads(paths, files);
        // An empty std::function tests as false, so rows that name no temporary folder get the
        // usable one made above.
        const QString temporary = c.temporary ? c.temporary(paths, files) : paths.temporary;

        const QString result = UpdateService::moveToDownloads(file, downloads, temporary, files);
        switch (c.lands) {
            case Lands::downloads:
                // Equal to the path the row gave, which also means that a missing folder such as
                // "Get/Here" was created on the way.
                EXPECT_EQ(result, downloads + "/Velnor-2.0.0.tar.gz");
                break;
            case Lands::temporary:
                EXPECT_EQ(result, paths.temporary + "/Velnor-2.0.0.tar.gz");
                break;
            case Lands::systemTemporary:
                // Under a free name: other files may lie there.
                EXPECT_EQ(QFileInfo(result).absolutePath(), "/tmp");
                EXPECT_TRUE(QFileInfo(result).fileName().startsWith("Velnor-2.0.0.tar"));
                break;
            case Lands::nowhere:
                // The empty string is the sign that no folder took the file.
                EXPECT_EQ(result, QString());
                break;
        }
        if (c.lands == Lands::nowhere) {
            EXPECT_EQ(readFile(file), "archive");  // the caller decides what becomes of it
        } else {
            EXPECT_EQ(readFile(result), "archive");
            // The snapshot covers subfolders too, so the installer may not be anywhere below the
            // updates folder, neither left behind nor copied into a folder inside it.
            EXPECT_EQ(test::treeSnapshot(paths.updates).keys().filter("Velnor"), QStringList{});
        }
        // A relative download folder would be created in the working folder, so it must not even
        // exist after any row.
        EXPECT_FALSE(QFileInfo::exists(relative));
        // The relative temporary folder may exist, because the test made it, but nothing may have
        // been put into it.
        EXPECT_TRUE(!QFileInfo::exists(relativeTmp) || QDir(relativeTmp).isEmpty());
        // What a faulty move would have left, and what was handed over in the system's folder.
        QDir(relative).removeRecursively();
        // These lie in the working folder, outside the temporary directory that cleans up after
        // itself, and the next row must not find them.
        QDir(relativeTmp).removeRecursively();
        // A file handed over in /tmp would outlive the test. The path is checked first, so a wrong
        // result doesn't delete a file somewhere else.
        if (c.lands == Lands::systemTemporary && result.startsWith("/tmp/"))
            QFile::remove(result);
    }
}

}  // namespace
