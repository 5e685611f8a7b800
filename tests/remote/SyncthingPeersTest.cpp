#include <gtest/gtest.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/linux/LinuxProcessSource.h"
#include "platform/linux/LinuxSyncthing.h"
#include "remote/RemotePeerProcess.h"

using namespace std::chrono_literals;
using velnor::test::RemotePeerProcess;

namespace {

const QString kFolderID = QStringLiteral("velnor-sync");

quint16 freePort() {
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}

// One Syncthing daemon with its own home, joined to one other daemon over loopback.
class SyncthingDaemon {
public:
    // `watcherDelay`: the folder's watcher delay in seconds. Without it the folder entry names no
    // delay, which Syncthing takes as its watcher being off: only rescans find changes then.
    SyncthingDaemon(QString binary, QString home, QString folder,
                    std::optional<int> watcherDelay = std::nullopt)
        : binary_(std::move(binary)),
          home_(std::move(home)),
          folder_(std::move(folder)),
          watcherDelay_(watcherDelay) {}
    ~SyncthingDaemon() { end(); }

    // Makes the home and reads the device id; false when either fails.
    bool generate() {
        QProcess p;
        p.start(binary_, {"generate", "--home=" + home_, "--no-default-folder"});
        if (!p.waitForFinished(30'000) || p.exitCode() != 0)
            return false;
        p.start(binary_, {"--home=" + home_, "--device-id"});
        if (!p.waitForFinished(30'000) || p.exitCode() != 0)
            return false;
        deviceID_ = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        listenPort_ = freePort();
        guiPort_ = freePort();
        return !deviceID_.isEmpty() && listenPort_ && guiPort_;
    }

    // Loopback only, nothing announced or reported, one shared folder with the other daemon.
    bool configure(const SyncthingDaemon& other) {
        QFile file(home_ + "/config.xml");
        if (!file.open(QIODevice::ReadOnly))
            return false;
        QString xml = QString::fromUtf8(file.readAll());
        file.close();
        auto setElement = [&](const QString& name, const QString& value) {
            xml.replace(QRegularExpression("<" + name + ">[^<]*</" + name + ">"),
                        "<" + name + ">" + value + "</" + name + ">");
        };
        setElement("listenAddress", QStringLiteral("tcp://127.0.0.1:%1").arg(listenPort_));
        for (const char* off : {"globalAnnounceEnabled", "localAnnounceEnabled", "relaysEnabled",
                                "natEnabled", "crashReportingEnabled", "startBrowser"})
            setElement(off, "false");
        setElement("urAccepted", "-1");
        setElement("autoUpgradeIntervalH", "0");
        setElement("reconnectionIntervalS", "1");
        // The GUI's own address (the device entries' addresses stay as they are).
        xml.replace(QRegularExpression(R"((<gui[^>]*>\s*)<address>[^<]*</address>)"),
                    QStringLiteral("\\1<address>127.0.0.1:%1</address>").arg(guiPort_));
        setElement("apikey", "velnor-test-" + deviceID_.left(7));
        // The folder as Syncthing makes it, only the watcher delay set when asked for.
        const QString delay = watcherDelay_
                                  ? QStringLiteral(R"( fsWatcherDelayS="%1")").arg(*watcherDelay_)
                                  : QString();
        const QString joined =
            QStringLiteral(R"(<folder id="%1" label="%1" path="%2" type="sendreceive")"
                           R"( rescanIntervalS="3600" fsWatcherEnabled="true"%6)"
                           R"( ignorePerms="false" autoNormalize="true">)"
                           R"(<filesystemType>basic</filesystemType>)"
                           R"(<device id="%3" introducedBy=""></device>)"
                           R"(<device id="%4" introducedBy=""></device>)"
                           R"(<minDiskFree unit="%">1</minDiskFree>)"
                           R"(<markerName>.stfolder</markerName></folder>)"
                           R"(<device id="%4" name="other" compression="metadata")"
                           R"( introducer="false"><address>tcp://127.0.0.1:%5</address>)"
                           R"(<paused>false</paused><autoAcceptFolders>false</autoAcceptFolders>)"
                           R"(</device>)")
                .arg(kFolderID, folder_.toHtmlEscaped(), deviceID_, other.deviceID_)
                .arg(other.listenPort_)
                .arg(delay);
        const qsizetype gui = xml.indexOf("<gui ");
        if (gui < 0)
            return false;
        xml.insert(gui, joined);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        file.write(xml.toUtf8());
        return QDir().mkpath(folder_ + "/.stfolder");
    }

    bool start() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("STNOUPGRADE", "1");
        env.insert("HOME", home_);
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.setStandardOutputFile(home_ + "/daemon.log");
        process_.start(
            binary_, {"serve", "--home=" + home_, "--no-browser", "--no-restart", "--no-upgrade"});
        return process_.waitForStarted(10'000);
    }

    // An answer of the daemon's REST interface as JSON; empty when none came.
    QJsonObject ask(const QByteArray& target) const {
        const velnor::platform::SyncthingAddress api{"127.0.0.1", guiPort_, {}, apiKey()};
        const auto answer =
            velnor::platform::SyncthingRestApi::exchange(api, "GET", target, 2s, 1 << 20);
        return answer.status == 200 ? QJsonDocument::fromJson(answer.body).object() : QJsonObject();
    }
    // Whether the daemon is connected to `other`, and whether the shared folder is idle (scanned,
    // nothing left to pull), as it says itself.
    bool connectedTo(const SyncthingDaemon& other) const {
        return ask("/rest/system/connections")
            .value("connections")
            .toObject()
            .value(other.deviceID_)
            .toObject()
            .value("connected")
            .toBool();
    }
    // Idle here, and known to be shared by `other` (their folder lists were exchanged).
    bool folderIdle(const SyncthingDaemon& other) const {
        if (ask("/rest/db/status?folder=" + kFolderID.toUtf8()).value("state").toString() !=
            u"idle")
            return false;
        const QJsonObject completion = ask("/rest/db/completion?folder=" + kFolderID.toUtf8() +
                                           "&device=" + other.deviceID_.toUtf8());
        return !completion.isEmpty() &&
               completion.value("remoteState").toString(QStringLiteral("valid")) == u"valid";
    }

    // What the daemon complained of (a folder it stopped syncing, a full disk), for failure
    // messages.
    std::string problems() const {
        QFile log(home_ + "/daemon.log");
        if (!log.open(QIODevice::ReadOnly))
            return {};
        QByteArray out;
        for (const QByteArray& line : log.readAll().split('\n')) {
            if ((line.contains("WARNING") || line.contains("Error on folder")) &&
                !line.contains("privileged"))
                out += line + '\n';
        }
        return out.right(2000).toStdString();
    }

    // SIGTERM to the parent ends its child too.
    void end() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(10'000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

private:
    QByteArray apiKey() const { return ("velnor-test-" + deviceID_.left(7)).toUtf8(); }

    QString binary_, home_, folder_, deviceID_;
    std::optional<int> watcherDelay_;
    quint16 listenPort_ = 0, guiPort_ = 0;
    QProcess process_;
};

// Makes both daemons' homes, joins them and starts them; false when a step fails.
bool startJoined(SyncthingDaemon& a, SyncthingDaemon& b) {
    return a.generate() && b.generate() && a.configure(b) && b.configure(a) && a.start() &&
           b.start();
}

// How long Syncthing itself may take to be ready: on a busy machine two daemons have been seen to
// take over a minute to connect. Only after that does any clock that measures the app start.
constexpr std::chrono::minutes kSyncthingReadiness{5};

// Waits until both daemons say they are connected to each other and the shared folder is idle
// on both; an empty text then, else what was still missing at the limit. Prints how long it took.
std::string waitUntilReady(const SyncthingDaemon& a, const SyncthingDaemon& b) {
    QElapsedTimer waited;
    waited.start();
    QElapsedTimer sinceAsked;
    bool asked = false;
    bool aSeesB = false, bSeesA = false, idle = false;
    const bool ready = QTest::qWaitFor(
        [&] {
            // Asked four times a second, not at every turn of the event loop.
            if (asked && sinceAsked.elapsed() < 250)
                return false;
            asked = true;
            sinceAsked.start();
            aSeesB = aSeesB || a.connectedTo(b);
            bSeesA = bSeesA || b.connectedTo(a);
            idle = aSeesB && bSeesA && a.folderIdle(b) && b.folderIdle(a);
            return idle;
        },
        int(std::chrono::milliseconds(kSyncthingReadiness).count()));
    if (ready) {
        std::printf(
            "[ figures  ] Syncthing ready (both daemons connected, folder idle) after "
            "%.1f s\n",
            double(waited.elapsed()) / 1000);
        std::fflush(stdout);
        return {};
    }
    const long limit = long(kSyncthingReadiness.count());
    if (!aSeesB || !bSeesA)
        return QStringLiteral(
                   "the two Syncthing daemons did not connect to each other within %1 "
                   "minutes (the first sees the second: %2, the second sees the "
                   "first: %3); Syncthing itself is not ready, not the app\n")
                   .arg(limit)
                   .arg(aSeesB ? "yes" : "no", bSeesA ? "yes" : "no")
                   .toStdString() +
               a.problems() + b.problems();
    return QStringLiteral(
               "the shared folder did not become idle in both Syncthing daemons "
               "within %1 minutes\n")
               .arg(limit)
               .toStdString() +
           a.problems() + b.problems();
}

// The same two peers, each on a folder of its own, with two Syncthing daemons joining the
// folders over loopback.
TEST(SyncthingPeers, TwoPeersOnFoldersJoinedBySyncthingListEachOther) {
    const QString binary = QStandardPaths::findExecutable("syncthing");
    if (binary.isEmpty())
        GTEST_SKIP() << "the syncthing program is not installed (tools/setup-deps.sh installs it)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folderA = dir.filePath("folder-a"), folderB = dir.filePath("folder-b");
    SyncthingDaemon daemonA(binary, dir.filePath("home-a"), folderA, 1);
    SyncthingDaemon daemonB(binary, dir.filePath("home-b"), folderB, 1);
    ASSERT_TRUE(startJoined(daemonA, daemonB));
    const std::string notReady = waitUntilReady(daemonA, daemonB);
    ASSERT_TRUE(notReady.empty()) << notReady;

    const QDeadlineTimer deadline(60s);
    RemotePeerProcess a({folderA, dir.filePath("a"), "PEER-A", "Peer A", "Test Model", "cpu=0.25"});
    ASSERT_TRUE(a.started());
    ASSERT_TRUE(a.waitFor(RemotePeerProcess::event("signed-in"), deadline)) << a.transcript();
    // Two first sign-ins would make two accounts: B waits for A's to arrive.
    const bool arrived = QTest::qWaitFor([&] { return QFile::exists(folderB + "/account.json"); },
                                         int(deadline.remainingTime()));
    ASSERT_TRUE(arrived) << "the account file did not reach the second folder";
    RemotePeerProcess b({folderB, dir.filePath("b"), "PEER-B", "Peer B", "Test Model", "cpu=0.75"});
    ASSERT_TRUE(b.started());

    EXPECT_TRUE(b.waitFor(RemotePeerProcess::lists("PEER-A", true), deadline)) << b.transcript();
    EXPECT_TRUE(a.waitFor(RemotePeerProcess::lists("PEER-B", true), deadline)) << a.transcript();
    EXPECT_TRUE(b.waitFor(RemotePeerProcess::polled("PEER-A", 0.25), deadline)) << b.transcript();

    a.end();
    b.end();
    daemonA.end();
    daemonB.end();
}

}  // namespace

namespace {

// CPU time of a process so far, all its threads (ended ones too), in seconds.
double cpuSeconds(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = file.readAll();
    const auto stat =
        velnor::platform::parseProcStat(std::string_view(text.constData(), size_t(text.size())));
    if (!stat || !stat->complete)
        return 0;
    return double(stat->utimeTicks + stat->stimeTicks) / double(::sysconf(_SC_CLK_TCK));
}

double secondsNow() {
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// The value below which `share` of the samples lie.
double percentile(std::vector<double> samples, double share) {
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, size_t(share * double(samples.size())))];
}

}  // namespace

// Two devices on folders joined by two Syncthing daemons at Syncthing's default folder settings,
// but with no watcher (see SyncthingDaemon): a file reaches the other side only when the device
// that wrote it tells its Syncthing, so a write left untold (the account file of the first
// sign-in, say) never arrives. The devices tell their Syncthing of every write, so: each lists
// the other within 15 s of the second sign-in, the selected device's figures are at most 8 s old
// (95th percentile over two minutes), a sign-out is seen within 10 s, and telling Syncthing costs
// under 1 % of a core.
TEST(SyncthingPeers, AtSyncthingsDefaultsFiguresStayFreshAndSignOutsTravel) {
    const QString binary = QStandardPaths::findExecutable("syncthing");
    if (binary.isEmpty())
        GTEST_SKIP() << "the syncthing program is not installed (tools/setup-deps.sh installs it)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folderA = dir.filePath("folder-a"), folderB = dir.filePath("folder-b");
    // Each daemon's home is where its device's peer looks for the user's Syncthing settings.
    const QString configA = dir.filePath("a"), configB = dir.filePath("b");
    SyncthingDaemon daemonA(binary, configA + "/xdg-config/syncthing", folderA);
    SyncthingDaemon daemonB(binary, configB + "/xdg-config/syncthing", folderB);
    ASSERT_TRUE(startJoined(daemonA, daemonB));
    const std::string notReady = waitUntilReady(daemonA, daemonB);
    ASSERT_TRUE(notReady.empty()) << notReady;

    // Times come from the peers' own lines ("at"), so a line read late still counts when it
    // happened.
    const auto at = [](const QJsonObject& o) { return o.value("at").toDouble(); };
    QDeadlineTimer deadline(60s);
    RemotePeerProcess a({folderA, configA, "PEER-A", "Peer A", "Test Model", "cpu=0.25"});
    ASSERT_TRUE(a.started());
    const auto aSignedIn = a.waitFor(RemotePeerProcess::event("signed-in"), deadline);
    ASSERT_TRUE(aSignedIn) << a.transcript();
    const bool arrived = QTest::qWaitFor([&] { return QFile::exists(folderB + "/account.json"); },
                                         int(deadline.remainingTime()));
    ASSERT_TRUE(arrived) << "the account file did not reach the second folder";
    std::printf("[ figures  ] account file on the other side %.1f s after the first sign-in\n",
                secondsNow() - at(*aSignedIn));
    RemotePeerProcess b({folderB, configB, "PEER-B", "Peer B", "Test Model", "cpu=0.75"});
    ASSERT_TRUE(b.started());
    // B may list A with its sign-in already.
    std::optional<double> bListsA;
    const auto bSignedIn = b.waitFor(
        [&](const QJsonObject& o) {
            if (!bListsA && RemotePeerProcess::lists("PEER-A", true)(o))
                bListsA = at(o);
            return RemotePeerProcess::event("signed-in")(o);
        },
        deadline);
    ASSERT_TRUE(bSignedIn) << b.transcript();

    // Listed within 15 s of the second sign-in, both ways.
    deadline = QDeadlineTimer(15s);
    if (!bListsA) {
        const auto listed = b.waitFor(RemotePeerProcess::lists("PEER-A", true), deadline);
        ASSERT_TRUE(listed) << b.transcript() << daemonB.problems();
        bListsA = at(*listed);
    }
    const auto aListsB = a.waitFor(RemotePeerProcess::lists("PEER-B", true), deadline);
    ASSERT_TRUE(aListsB) << a.transcript() << daemonA.problems();
    const double secondSignIn = at(*bSignedIn);
    std::printf(
        "[ figures  ] listed after the second sign-in: B lists A %.1f s, A lists B %.1f s\n",
        std::max(0.0, *bListsA - secondSignIn), at(*aListsB) - secondSignIn);
    EXPECT_LE(*bListsA - secondSignIn, 15.0);
    EXPECT_LE(at(*aListsB) - secondSignIn, 15.0);

    // B polls A: over two minutes, how old the figures on B's page are, sampled every 250 ms
    // from the polls as they came.
    struct Poll {
        double at;
        double timestamp;
    };
    std::vector<Poll> polls;
    const auto gather = [&](std::chrono::milliseconds span) {
        const QDeadlineTimer until(span);
        b.waitFor(
            [&](const QJsonObject& o) {
                if (o.value("event").toString() == u"stats" &&
                    o.value("id").toString() == u"PEER-A")
                    polls.push_back({at(o), o.value("timestamp").toDouble()});
                return false;
            },
            until);
    };
    // The share of a core each peer used while gathering for `span`, and when that was.
    double start = 0, end = 0;
    const auto cpuWhileGathering = [&](std::chrono::milliseconds span) {
        const double a0 = cpuSeconds(a.pid()), b0 = cpuSeconds(b.pid());
        start = secondsNow();
        gather(span);
        end = secondsNow();
        return (cpuSeconds(a.pid()) - a0 + cpuSeconds(b.pid()) - b0) / 2 / (end - start);
    };
    // The first polls settle in: B polls figures of A's newer than the first it polled, so a
    // record has travelled since B began polling.
    std::optional<double> firstPolled;
    const auto settled = b.waitFor(
        [&](const QJsonObject& o) {
            if (!RemotePeerProcess::event("stats")(o) || o.value("id").toString() != u"PEER-A")
                return false;
            const double timestamp = o.value("timestamp").toDouble();
            if (!firstPolled)
                firstPolled = timestamp;
            return timestamp > *firstPolled;
        },
        QDeadlineTimer(30s));
    ASSERT_TRUE(settled) << b.transcript() << daemonA.problems() << daemonB.problems();
    const double cpuOn = cpuWhileGathering(120s);
    ASSERT_FALSE(polls.empty()) << b.transcript();
    std::vector<double> ages;
    size_t next = 0;
    double latest = 0;
    for (double t = start + 0.25; t < end; t += 0.25) {
        while (next < polls.size() && polls[next].at <= t)
            latest = polls[next++].timestamp;
        if (latest > 0)
            ages.push_back(t - latest);
    }
    const double p95 = percentile(ages, 0.95);
    std::printf(
        "[ figures  ] age of the figures on the selected device's page: median %.1f s, "
        "95th percentile %.1f s, oldest %.1f s (%zu polls)\n",
        percentile(ages, 0.5), p95, percentile(ages, 1.0), polls.size());
    EXPECT_LE(p95, 8.0) << daemonA.problems() << daemonB.problems();
    EXPECT_GT(ages.size(), 400u);

    // The same work without telling Syncthing: what the requests cost, measured from when both
    // peers have stopped telling it.
    const auto toldSyncthing = [](RemotePeerProcess& peer, bool told) {
        return peer.waitFor(
            [told](const QJsonObject& o) {
                return RemotePeerProcess::event("syncthing")(o) && o.value("told").toBool() == told;
            },
            QDeadlineTimer(5s));
    };
    a.send("syncthing off");
    b.send("syncthing off");
    ASSERT_TRUE(toldSyncthing(a, false)) << a.transcript();
    ASSERT_TRUE(toldSyncthing(b, false)) << b.transcript();
    const double cpuOff = cpuWhileGathering(30s);
    std::printf(
        "[ figures  ] CPU per peer: %.2f %% of a core telling Syncthing, %.2f %% without; "
        "the requests cost %.2f %%\n",
        cpuOn * 100, cpuOff * 100, (cpuOn - cpuOff) * 100);
    EXPECT_LT(cpuOn - cpuOff, 0.01);

    // A signs out telling Syncthing again (B has polled figures A wrote since it was told to):
    // B drops it within 10 s.
    a.send("syncthing on");
    b.send("syncthing on");
    const auto aTells = toldSyncthing(a, true);
    ASSERT_TRUE(aTells) << a.transcript();
    ASSERT_TRUE(toldSyncthing(b, true)) << b.transcript();
    const auto toldAgain = b.waitFor(
        [&](const QJsonObject& o) {
            return RemotePeerProcess::event("stats")(o) && o.value("id").toString() == u"PEER-A" &&
                   o.value("timestamp").toDouble() > at(*aTells);
        },
        QDeadlineTimer(30s));
    ASSERT_TRUE(toldAgain) << b.transcript() << daemonA.problems() << daemonB.problems();
    a.send("sign-out");
    const auto signedOut = a.waitFor(RemotePeerProcess::event("signed-out"), QDeadlineTimer(5s));
    ASSERT_TRUE(signedOut) << a.transcript();
    const auto dropped = b.waitFor(RemotePeerProcess::lists("PEER-A", false), QDeadlineTimer(10s));
    ASSERT_TRUE(dropped) << b.transcript() << daemonB.problems();
    std::printf("[ figures  ] sign-out seen on the other device after %.1f s\n",
                at(*dropped) - at(*signedOut));
    EXPECT_LE(at(*dropped) - at(*signedOut), 10.0);
    std::fflush(stdout);

    a.end();
    b.end();
    daemonA.end();
    daemonB.end();
}
