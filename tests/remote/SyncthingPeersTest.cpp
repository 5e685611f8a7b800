#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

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
    SyncthingDaemon(QString binary, QString home, QString folder)
        : binary_(std::move(binary)), home_(std::move(home)), folder_(std::move(folder)) {}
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
        const QString joined =
            QStringLiteral(R"(<folder id="%1" label="%1" path="%2" type="sendreceive")"
                           R"( rescanIntervalS="3600" fsWatcherEnabled="true" fsWatcherDelayS="1")"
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
                .arg(other.listenPort_);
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
    QString binary_, home_, folder_, deviceID_;
    quint16 listenPort_ = 0, guiPort_ = 0;
    QProcess process_;
};

// The same two peers, each on a folder of its own, with two Syncthing daemons joining the
// folders over loopback.
TEST(SyncthingPeers, TwoPeersOnFoldersJoinedBySyncthingListEachOther) {
    const QString binary = QStandardPaths::findExecutable("syncthing");
    if (binary.isEmpty())
        GTEST_SKIP() << "the syncthing program is not installed (tools/setup-deps.sh installs it)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folderA = dir.filePath("folder-a"), folderB = dir.filePath("folder-b");
    SyncthingDaemon daemonA(binary, dir.filePath("home-a"), folderA);
    SyncthingDaemon daemonB(binary, dir.filePath("home-b"), folderB);
    ASSERT_TRUE(daemonA.generate());
    ASSERT_TRUE(daemonB.generate());
    ASSERT_TRUE(daemonA.configure(daemonB));
    ASSERT_TRUE(daemonB.configure(daemonA));
    ASSERT_TRUE(daemonA.start());
    ASSERT_TRUE(daemonB.start());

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
