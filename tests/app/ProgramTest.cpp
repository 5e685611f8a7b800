// The program itself (tests/support/app-harness) run as child processes on a home folder of the
// test's own: a polite signal from the system is a clean quit, and one home folder has one
// instance across sessions.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cstdio>

#include "app/MainWindow.h"
#include "app/RootView.h"
#include "app/VelnorApp.h"
#include "platform/DeviceIdentity.h"
#include "platform/SyncFolder.h"
#include "platform/UserDefaults.h"
#include "remote/RemoteMonitorService.h"
#include "remote/RemoteScreenRules.h"
#include "support/FakeStatusNotifierWatcher.h"
#include "support/PrivateBus.h"
#include "support/StalledMount.h"

using namespace velnor;

namespace {

constexpr int kStartMs = 60'000;

// A signal the program sends itself during start-up: at the harness's moment `when` (the name
// of its variable), none without one.
struct StartSignal {
    const char* when = nullptr;
    int number = 0;
};
constexpr const char* kBeforeTheWindow = "VELNOR_HARNESS_SIGNAL_AT_START";
constexpr const char* kInTheWindowsBuild = "VELNOR_HARNESS_SIGNAL_IN_BUILD";

// One run of the program on `home`, with its own runtime folder and session bus; with a latency,
// every piece of work on the sync folder's files starts that much late; with a start signal, the
// program sends itself that signal once the app is built (before its window is built, or from
// inside the window's build).
class Program {
public:
    Program(const QString& home, const QString& runtime, const QString& bus,
            std::chrono::milliseconds syncLatency = {}, StartSignal startSignal = {}) {
        QDir().mkpath(runtime);
        ::chmod(QFile::encodeName(runtime).constData(), 0700);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/.config");
        env.insert("XDG_DATA_HOME", home + "/.local/share");
        env.insert("XDG_CACHE_HOME", home + "/.cache");
        env.insert("XDG_STATE_HOME", home + "/.local/state");
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        if (syncLatency.count() > 0)
            env.insert("VELNOR_HARNESS_SYNC_LATENCY_MS", QString::number(syncLatency.count()));
        if (startSignal.when)
            env.insert(startSignal.when, QString::number(startSignal.number));
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(VELNOR_APP_HARNESS), {});
    }
    ~Program() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10'000);
        }
    }

    // Waits for a line of output that starts with `prefix`; the line, or an empty text.
    QString waitFor(const QString& prefix, int ms = kStartMs) {
        QDeadlineTimer deadline(ms);
        for (;;) {
            while (process.canReadLine()) {
                const QString line = QString::fromUtf8(process.readLine()).trimmed();
                lines << line;
                if (line.startsWith(prefix))
                    return line;
            }
            if (deadline.hasExpired() || process.state() == QProcess::NotRunning)
                return {};
            process.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 500)));
        }
    }
    // Takes the lines already out, without waiting for more: whether one of them is `line`.
    bool hasSaid(const QString& line) {
        while (process.canReadLine())
            lines << QString::fromUtf8(process.readLine()).trimmed();
        return lines.contains(line);
    }
    void command(const QByteArray& line) {
        process.write(line + '\n');
        ASSERT_EQ(waitFor("done", 10'000), "done") << line.constData();
    }
    // Ends normally within the time: the exit status, or -1.
    int exitCode(int ms = 30'000) {
        if (!process.waitForFinished(ms) || process.exitStatus() != QProcess::NormalExit)
            return -1;
        while (process.canReadLine())
            lines << QString::fromUtf8(process.readLine()).trimmed();
        return process.exitCode();
    }
    // Signals the running program. One that has ended fails the test instead: its pid is 0
    // then, and kill(0) would signal this test's own process group.
    void signal(int number) {
        const qint64 pid = process.processId();
        ASSERT_EQ(process.state(), QProcess::Running) << lines.join('\n').toStdString();
        ASSERT_GT(pid, 0);
        ::kill(pid_t(pid), number);
    }
    // Sends SIGTERM and waits for a clean end; prints and returns the milliseconds it took.
    qint64 quitOnSigterm(const char* circumstance) {
        QElapsedTimer quitting;
        quitting.start();
        signal(SIGTERM);
        EXPECT_EQ(exitCode(10'000), 0) << lines.join('\n').toStdString();
        std::printf("[ figures  ] quit %.2f s after SIGTERM %s\n",
                    double(quitting.elapsed()) / 1000, circumstance);
        return quitting.elapsed();
    }

    QProcess process;
    QStringList lines;
};

QByteArray sharedFiles(const QString& home) {
    QByteArray all;
    QDirIterator files(home + "/.local/share/velnor/cloud", {"*.json"}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            all += file.readAll();
    }
    return all;
}

// Everything the key-value files of a sync folder hold.
QByteArray keyValueFiles(const QString& folder) {
    QByteArray all;
    for (const QFileInfo& file : QDir(folder + "/keyvalue").entryInfoList({"*.json"})) {
        QFile f(file.filePath());
        if (f.open(QIODevice::ReadOnly))
            all += f.readAll();
    }
    return all;
}

// A home folder whose settings name `folder` as the sync folder, the welcome already seen. The
// folder was signed in to then: its account file is there.
void chooseSyncFolder(const QString& home, const QString& folder) {
    QFile account(folder + "/account.json");
    ASSERT_TRUE(account.open(QIODevice::WriteOnly));
    account.write(R"({"format":1,"accountID":"6F9619FF-8B86-D011-B42D-00C04FC964FF"})");
    account.close();
    platform::SettingsUserDefaults settings(home + "/.config/velnor/velnor.ini");
    settings.setValue(platform::SyncFolder::kSettingKey, folder);
    settings.setValue(ui::RootView::kOnboardingKey, true);
}

}  // namespace

TEST(ProgramTest, APoliteSignalIsTheSameCleanQuitAsTheWindowsQuit) {
    velnor::test::PrivateBus bus;
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        QTemporaryDir home;
        Program app(home.path(), home.filePath("run"), bus.address());
        ASSERT_EQ(app.waitFor("started"), "started");
        EXPECT_TRUE(app.lines.contains("shown"));
        // A setting and an entry of the shared store (written out only half a second later),
        // just before the signal.
        app.command("set velnor.test.written yes");
        app.command("share velnor.test.shared yes");
        app.signal(number);
        ASSERT_EQ(app.exitCode(), 0) << app.lines.join('\n').toStdString();

        platform::SettingsUserDefaults settings(home.path() + "/.config/velnor/velnor.ini");
        EXPECT_TRUE(ui::WindowFrame::fromText(settings.stringValue(ui::MainWindow::kFrameKey)));
        EXPECT_EQ(settings.stringValue("velnor.test.written"), "yes");
        EXPECT_TRUE(sharedFiles(home.path()).contains("velnor.test.shared"));
    }
}

// A polite signal during start-up, before the window is built or while it is being built, quits
// without the window ever being shown, the same clean quit otherwise: what the start wrote into
// the settings is saved.
TEST(ProgramTest, APoliteSignalDuringStartUpQuitsWithoutTheWindow) {
    velnor::test::PrivateBus bus;
    for (const char* when : {kBeforeTheWindow, kInTheWindowsBuild}) {
        SCOPED_TRACE(when);
        QTemporaryDir home;
        Program app(home.path(), home.filePath("run"), bus.address(), {}, {when, SIGTERM});
        ASSERT_EQ(app.exitCode(), 0) << app.lines.join('\n').toStdString();
        EXPECT_FALSE(app.lines.contains("shown")) << app.lines.join('\n').toStdString();
        EXPECT_FALSE(app.lines.contains("started"));

        platform::SettingsUserDefaults settings(home.path() + "/.config/velnor/velnor.ini");
        // A window that was shown would have saved its frame at the quit.
        EXPECT_FALSE(settings.contains(ui::MainWindow::kFrameKey));
        EXPECT_FALSE(settings.stringValue(platform::kDeviceIDKey).isEmpty());
    }
}

// A session bus that stops answering (its daemon stopped where it is) holds up no quit: the tray
// item's name and the instance's name are given up with a moment's wait each, and what the app
// wrote is saved as ever.
TEST(ProgramTest, ASessionBusThatStoppedAnsweringHoldsUpNoQuit) {
    const QString panelName = QStringLiteral("program-test-panel");
    velnor::test::PrivateBus bus({panelName});
    QDBusConnection panel = QDBusConnection::connectToBus(bus.address(), panelName);
    ASSERT_TRUE(panel.isConnected());
    velnor::test::FakeStatusNotifierWatcher watcher(panel);
    ASSERT_TRUE(watcher.start(true));
    QTemporaryDir home;
    {
        platform::SettingsUserDefaults settings(home.path() + "/.config/velnor/velnor.ini");
        settings.setValue(ui::VelnorApp::kMenuBarEnabledKey, true);
        settings.setValue(ui::RootView::kOnboardingKey, true);
    }
    Program app(home.path(), home.filePath("run"), bus.address());
    // The watcher answers from this test's event loop, which runs meanwhile.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.hasSaid("started"); }, kStartMs))
        << app.lines.join('\n').toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.items().size() == 1; }, 10'000));
    app.command("set velnor.test.written yes");

    bus.pause();
    const qint64 quitMs = app.quitOnSigterm("with the session bus stopped");
    bus.resume();
    EXPECT_LT(quitMs, 2'000);
    platform::SettingsUserDefaults settings(home.path() + "/.config/velnor/velnor.ini");
    EXPECT_EQ(settings.stringValue("velnor.test.written"), "yes");
}

// Started with SIGHUP ignored (nohup velnor &), the app outlives the terminal's hang-up; the
// other polite signals still quit it cleanly.
TEST(ProgramTest, ASignalIgnoredAtLaunchStaysIgnored) {
    velnor::test::PrivateBus bus;
    QTemporaryDir home;
    // The child inherits the ignored disposition, as it would from nohup.
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGHUP, &ignore, &previous);
    Program app(home.path(), home.filePath("run"), bus.address());
    ::sigaction(SIGHUP, &previous, nullptr);
    ASSERT_EQ(app.waitFor("started"), "started");
    app.signal(SIGHUP);
    // Two round trips through its event loop: a hang-up taken as a quit would have ended it.
    app.command("set velnor.test.after hangup");
    app.command("set velnor.test.again hangup");
    EXPECT_EQ(app.process.state(), QProcess::Running);
    app.signal(SIGTERM);
    EXPECT_EQ(app.exitCode(), 0);
}

TEST(ProgramTest, OneHomeFolderHasOneInstanceAcrossSessions) {
    velnor::test::PrivateBus firstSession;
    velnor::test::PrivateBus otherSession;
    ASSERT_FALSE(firstSession.address().isEmpty());
    QTemporaryDir home;
    Program first(home.path(), home.filePath("run-1"), firstSession.address());
    ASSERT_EQ(first.waitFor("started"), "started");

    // A second launch in the same session (another runtime folder, the same bus) hands over.
    Program again(home.path(), home.filePath("run-2"), firstSession.address());
    EXPECT_EQ(again.exitCode(), 0);
    EXPECT_FALSE(again.lines.contains("started")) << again.lines.join('\n').toStdString();
    EXPECT_EQ(first.waitFor("activated", 10'000), "activated");

    // A launch in another session, or on another machine of the same home folder, says why it
    // does not open, and quits once the message is closed.
    Program elsewhere(home.path(), home.filePath("run-3"), otherSession.address());
    EXPECT_EQ(elsewhere.waitFor("message"),
              "message Velnor is already open in another session. Quit it there to open Velnor "
              "here.");
    elsewhere.process.write("ok\n");
    EXPECT_EQ(elsewhere.exitCode(), 0);
    EXPECT_FALSE(elsewhere.lines.contains("started"));

    // While that message is shown, a polite signal quits too (a logout is not held up by it).
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        Program waiting(home.path(), home.filePath("run-3"), otherSession.address());
        ASSERT_TRUE(waiting.waitFor("message").startsWith("message"));
        waiting.signal(number);
        EXPECT_EQ(waiting.exitCode(), 0);
        EXPECT_FALSE(waiting.lines.contains("started"));
    }

    // Once the first has quit, that session's launch is the instance.
    first.signal(SIGTERM);
    EXPECT_EQ(first.exitCode(), 0);
    Program next(home.path(), home.filePath("run-3"), otherSession.address());
    EXPECT_EQ(next.waitFor("started"), "started");
    next.signal(SIGTERM);
    EXPECT_EQ(next.exitCode(), 0);
}

// A sync folder on a mount that stopped answering (a network share, a disk gone away) holds up
// nothing: the window opens, the samplers sample, the Remote Monitor says that the folder does
// not answer, and a polite signal quits at once.
TEST(ProgramTest, ASyncFolderThatStoppedAnsweringHoldsUpNothing) {
    QTemporaryDir home;
    velnor::test::StalledMount mount(home.filePath("share"));
    if (!mount.mounted())
        GTEST_SKIP() << mount.why().toStdString();
    {
        // Signed in on that folder in an earlier session.
        platform::SettingsUserDefaults settings(home.path() + "/.config/velnor/velnor.ini");
        settings.setValue(platform::SyncFolder::kSettingKey, home.filePath("share/Sync"));
        settings.setValue(remote::RemoteMonitorService::kEnabledKey, true);
        settings.setValue(remote::RemoteMonitorService::kUserIDKey,
                          "icloud.6F9619FF-8B86-D011-B42D-00C04FC964FF");
        settings.setValue(ui::RootView::kOnboardingKey, true);
    }
    velnor::test::PrivateBus bus;
    Program app(home.path(), home.filePath("run"), bus.address());
    ASSERT_EQ(app.waitFor("started"), "started") << app.lines.join('\n').toStdString();
    app.command("sample");
    EXPECT_EQ(app.waitFor("sampled", 20'000), "sampled");
    app.command("show remote");
    app.process.write("text thisDeviceText does_not_answer\n");
    EXPECT_EQ(app.waitFor("text", 30'000), "text " + remote::monitorscreen::kFolderDoesNotAnswer)
        << app.lines.join('\n').toStdString();
    EXPECT_LT(app.quitOnSigterm("with the sync folder not answering"), 5'000);
}

// A sync folder that answered until a moment ago and then stopped (the share's server went
// away) does not hold up the quit either: it ends within half a second of the signal, with a
// write still to go out.
TEST(ProgramTest, QuitsAtOnceWhenTheSyncFolderStoppedAnsweringJustBefore) {
    QTemporaryDir home;
    velnor::test::StalledMount mount(home.filePath("share"),
                                     velnor::test::StalledMount::Stall::later);
    if (!mount.ready())
        GTEST_SKIP() << mount.why().toStdString();
    const QString folder = home.filePath("share/Sync");
    ASSERT_TRUE(QDir().mkpath(folder));
    chooseSyncFolder(home.path(), folder);
    velnor::test::PrivateBus bus;
    Program app(home.path(), home.filePath("run"), bus.address());
    ASSERT_EQ(app.waitFor("started"), "started") << app.lines.join('\n').toStdString();
    const auto written = [&] { return keyValueFiles(folder); };
    app.command("share velnor.test.before answered");
    QDeadlineTimer deadline(10'000);
    while (!written().contains("velnor.test.before") && !deadline.hasExpired())
        app.process.waitForReadyRead(20);
    ASSERT_TRUE(written().contains("velnor.test.before"));

    ASSERT_TRUE(mount.stall()) << mount.why().toStdString();
    // A write still to go out when the signal comes.
    app.command("share velnor.test.after stalled");
    EXPECT_LT(app.quitOnSigterm("with the sync folder stalled just before"), 500);
}

// A sync folder that answers slowly (each piece of work 200 ms late, more than a quit waits for
// the last write): a change made just before the quit is not held up and not lost either; the
// next start writes it to the folder.
TEST(ProgramTest, AChangeJustBeforeTheQuitReachesASlowSyncFolderAtTheNextStart) {
    constexpr std::chrono::milliseconds kSlow{200};
    QTemporaryDir home;
    const QString folder = home.filePath("share/Sync");
    ASSERT_TRUE(QDir().mkpath(folder));
    chooseSyncFolder(home.path(), folder);
    velnor::test::PrivateBus bus;
    {
        Program app(home.path(), home.filePath("run"), bus.address(), kSlow);
        ASSERT_EQ(app.waitFor("started"), "started") << app.lines.join('\n').toStdString();
        app.command("share velnor.test.last beforeTheQuit");
        EXPECT_LT(app.quitOnSigterm("with a slow sync folder"), 500);
    }
    Program again(home.path(), home.filePath("run"), bus.address(), kSlow);
    ASSERT_EQ(again.waitFor("started"), "started") << again.lines.join('\n').toStdString();
    QDeadlineTimer deadline(20'000);
    while (!keyValueFiles(folder).contains("beforeTheQuit") && !deadline.hasExpired())
        again.process.waitForReadyRead(50);
    EXPECT_TRUE(keyValueFiles(folder).contains("beforeTheQuit"));
    again.signal(SIGTERM);
    EXPECT_EQ(again.exitCode(10'000), 0);
}
