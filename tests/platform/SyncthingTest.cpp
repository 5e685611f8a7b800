#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <cerrno>
#include <memory>
#include <thread>
#include <vector>

#include "platform/SyncFolder.h"
#include "platform/Syncthing.h"
#include "platform/UserDefaults.h"
#include "platform/linux/LinuxSyncthing.h"
#include "platform/linux/SyncFolderKeyValueStore.h"
#include "platform/linux/SyncFolderRecordStore.h"
#include "support/Files.h"
#include "support/LoopbackHttpServer.h"
#include "support/VirtualTime.h"

using namespace velnor::platform;
using velnor::test::LoopbackHttpServer;
using velnor::test::processEventsUntil;
using velnor::test::writeFile;
using namespace std::chrono_literals;

namespace {

// A config.xml as Syncthing writes it, trimmed to what is read.
QByteArray config(const QByteArray& gui, const QByteArray& folders = {}) {
    return R"(<configuration version="35">)" + folders +
           R"(<device id="AAAAAAA" name="desk"><address>dynamic</address></device>)" + gui +
           R"(<options><listenAddress>default</listenAddress></options></configuration>)";
}

QByteArray gui(const QByteArray& address, const QByteArray& key = "k3y-Abc",
               const QByteArray& attributes = R"(enabled="true" tls="false")") {
    return "<gui " + attributes + "><address>" + address + "</address><apikey>" + key +
           "</apikey><theme>default</theme></gui>";
}

const QByteArray kFolders =
    R"(<folder id="sync-1" label="Sync" path="~/Sync" type="sendreceive"><device id="AAAAAAA"></device></folder>)"
    R"(<folder id="deep" path="/srv/data/velnor/"></folder>)"
    R"(<folder id="relative" path="data"></folder>)";

// Runs a blocking call on a thread of its own while the test's event loop serves the server.
template <typename Call>
auto offThread(Call call) {
    using Result = decltype(call());
    std::optional<Result> result;
    std::thread worker([&] { result = call(); });
    processEventsUntil([&] { return result.has_value(); }, 10'000);
    worker.join();
    return *result;
}

}  // namespace

TEST(SyncthingSettings, FoldersAndTheInterfaceFromConfigXml) {
    const auto settings =
        syncthing::parseConfig(config(gui("127.0.0.1:8384"), kFolders), "/home/ada");
    ASSERT_TRUE(settings);
    // "~" is the home folder; a relative path names no folder here.
    ASSERT_EQ(settings->folders.size(), 2u);
    EXPECT_EQ(settings->folders[0], (SyncthingSettings::Folder{"sync-1", "/home/ada/Sync"}));
    EXPECT_EQ(settings->folders[1], (SyncthingSettings::Folder{"deep", "/srv/data/velnor"}));
    ASSERT_TRUE(settings->api);
    EXPECT_EQ(settings->api->host, "127.0.0.1");
    EXPECT_EQ(settings->api->port, 8384);
    EXPECT_EQ(settings->api->apiKey, "k3y-Abc");

    // The interface is used only when it is on, plain HTTP and keyed with a key that fits a
    // header line.
    struct Case {
        const char* what;
        QByteArray gui;
        bool usable;
    };
    const Case cases[] = {
        {"defaults", gui("127.0.0.1:8384", "key", ""), true},
        {"switched off", gui("127.0.0.1:8384", "key", R"(enabled="false")"), false},
        {"HTTPS only", gui("127.0.0.1:8384", "key", R"(tls="true")"), false},
        {"no key", gui("127.0.0.1:8384", ""), false},
        {"a key with a line break", gui("127.0.0.1:8384", "a&#10;X-Other: 1"), false},
        {"no interface at all", "", false},
        {"on every interface", gui("0.0.0.0:8384"), false},
        {"on the network", gui("192.168.1.20:8384"), false},
    };
    for (const Case& c : cases) {
        const auto parsed = syncthing::parseConfig(config(c.gui, kFolders), "/home/ada");
        ASSERT_TRUE(parsed) << c.what;
        EXPECT_EQ(parsed->api.has_value(), c.usable) << c.what;
        EXPECT_EQ(parsed->folders.size(), 2u) << c.what;
    }

    // Files that are not whole Syncthing settings give nothing at all.
    const QByteArray whole = config(gui("127.0.0.1:8384"), kFolders);
    const QByteArray bad[] = {
        "",
        "not xml",
        whole.left(whole.size() / 2),                      // cut short
        R"(<config><folder id="x" path="/x"/></config>)",  // not Syncthing's
        whole + "<trailing/>",
        R"(<configuration><folder id="x" path="/x"></configuration>)",
        QByteArray(syncthing::kMaxConfigBytes + 1, ' ') + whole,
    };
    for (const QByteArray& xml : bad)
        EXPECT_FALSE(syncthing::parseConfig(xml, "/home/ada")) << xml.left(60).toStdString();
}

// The key is sent only to an address on this machine: a loopback address (the name
// "localhost" standing for it, never looked up) or a Unix socket.
TEST(SyncthingSettings, OnlyAddressesOnThisMachineAreUsed) {
    struct Case {
        QString address;
        QString host;  // empty with `socket` empty: refused
        quint16 port;
        QString socket;
    };
    const Case cases[] = {
        {"127.0.0.1:8384", "127.0.0.1", 8384, {}},
        {"127.3.2.1:1", "127.3.2.1", 1, {}},
        {"[::1]:8384", "::1", 8384, {}},
        {"localhost:9090", "127.0.0.1", 9090, {}},
        {"LocalHost:9090", "127.0.0.1", 9090, {}},
        {"/run/user/1000/syncthing.sock", {}, 0, "/run/user/1000/syncthing.sock"},
        {"unix:///run/syncthing//gui.sock", {}, 0, "/run/syncthing/gui.sock"},
        {"0.0.0.0:8384", {}, 0, {}},
        {":8384", {}, 0, {}},
        {"[::]:8384", {}, 0, {}},
        {"10.0.0.2:8384", {}, 0, {}},
        {"syncthing.example.org:8384", {}, 0, {}},
        {"localhost.example.org:8384", {}, 0, {}},
        {"128.0.0.1:8384", {}, 0, {}},
        {"::1:8384", {}, 0, {}},
        {"127.0.0.1", {}, 0, {}},
        {"127.0.0.1:0", {}, 0, {}},
        {"127.0.0.1:65536", {}, 0, {}},
        {"127.0.0.1:+80", {}, 0, {}},
        {"unix://relative.sock", {}, 0, {}},
        {"", {}, 0, {}},
    };
    for (const Case& c : cases) {
        const auto address = syncthing::localAddress(c.address);
        const bool usable = !c.host.isEmpty() || !c.socket.isEmpty();
        ASSERT_EQ(address.has_value(), usable) << c.address.toStdString();
        if (!address)
            continue;
        EXPECT_EQ(address->host, c.host) << c.address.toStdString();
        EXPECT_EQ(address->port, c.port) << c.address.toStdString();
        EXPECT_EQ(address->socketPath, c.socket) << c.address.toStdString();
    }
}

TEST(SyncthingSettings, TheDeepestFolderHoldingThePathAndThePathInsideIt) {
    SyncthingSettings settings;
    settings.folders = {{"home", "/home/ada"}, {"sync", "/home/ada/Sync"}, {"all", "/"}};
    settings.api = SyncthingAddress{"127.0.0.1", 8384, {}, "key"};
    struct Case {
        QString path;
        QString id;
        QString subPath;
    };
    const Case cases[] = {
        {"/home/ada/Sync/velnor", "sync", "velnor"},
        {"/home/ada/Sync", "sync", ""},
        {"/home/ada/Syncthing/velnor", "home", "Syncthing/velnor"},
        {"/home/ada/Sync/a/b", "sync", "a/b"},
        {"/srv/velnor", "all", "srv/velnor"},
    };
    for (const Case& c : cases) {
        const auto folder = syncthing::folderHolding(settings, c.path);
        ASSERT_TRUE(folder) << c.path.toStdString();
        EXPECT_EQ(folder->id, c.id) << c.path.toStdString();
        EXPECT_EQ(folder->subPath, c.subPath) << c.path.toStdString();
        EXPECT_EQ(folder->api, settings.api);
    }
    settings.folders.pop_back();
    EXPECT_FALSE(syncthing::folderHolding(settings, "/srv/velnor"));
}

TEST(SyncthingSettingsFiles, TheStateFolderThenTheConfigFolder) {
    EXPECT_EQ(SyncthingConfigFiles::userFiles({}, {}, "/home/ada"),
              QStringList({"/home/ada/.local/state/syncthing/config.xml",
                           "/home/ada/.config/syncthing/config.xml"}));
    EXPECT_EQ(SyncthingConfigFiles::userFiles("/xdg/state/", "/xdg/config", "/home/ada"),
              QStringList({"/xdg/state/syncthing/config.xml", "/xdg/config/syncthing/config.xml"}));
    // Relative XDG values are ignored, as the XDG rules say.
    EXPECT_EQ(SyncthingConfigFiles::userFiles("state", "config", "/home/ada"),
              SyncthingConfigFiles::userFiles({}, {}, "/home/ada"));
}

// The first readable settings file with a folder holding the path answers; a file that is too
// large or malformed is passed over, and a link on either side is looked through.
TEST(SyncthingSettingsFiles, ReadsEachFileWhenAskedAndSkipsBadOnes) {
    QTemporaryDir dir;
    const QString home = dir.path();
    const QString state = home + "/state/syncthing/config.xml";
    const QString conf = home + "/config/syncthing/config.xml";
    const QByteArray folders =
        "<folder id=\"shared\" path=\"" + home.toUtf8() + "/Sync\"></folder>";
    QDir().mkpath(home + "/Sync/velnor");
    SyncthingConfigFiles files({state, conf}, home);

    EXPECT_FALSE(files.folderHolding(home + "/Sync/velnor"));  // no settings yet
    writeFile(conf, config(gui("127.0.0.1:8384"), folders));
    auto found = files.folderHolding(home + "/Sync/velnor");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, "shared");
    EXPECT_EQ(found->subPath, "velnor");

    // Read again at each question: a broken or oversized state file is passed over.
    writeFile(state, "<configuration><folder");
    EXPECT_TRUE(files.folderHolding(home + "/Sync/velnor"));
    writeFile(state,
              QByteArray(syncthing::kMaxConfigBytes, ' ') + config(gui("127.0.0.1:1"), folders));
    EXPECT_EQ(files.folderHolding(home + "/Sync/velnor")->api->port, 8384);
    writeFile(state, config(gui("127.0.0.1:1"), folders));
    EXPECT_EQ(files.folderHolding(home + "/Sync/velnor")->api->port, 1);

    // Reached through a link: the same folder.
    ASSERT_TRUE(QFile::link(home + "/Sync", home + "/Link"));
    found = files.folderHolding(home + "/Link/velnor");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->subPath, "velnor");
    EXPECT_FALSE(files.folderHolding(home + "/Elsewhere"));
}

// One plain HTTP request per question, keyed, to the loopback address; the answer counts only
// when it is whole within the time and size limits.
TEST(SyncthingRestApi, AsksForARescanOfOnePathWithTheKey) {
    LoopbackHttpServer server;
    server.setReply("/rest/db/scan", LoopbackHttpServer::json({}));
    SyncthingRestApi api;
    const SyncthingAddress address{"127.0.0.1", server.port(), {}, "s3cret-KEY"};
    EXPECT_TRUE(offThread([&] {
        return api.rescan(address, "velnor sync", "Sync/zones/Velnor Devices/A%2FB.json");
    }));
    ASSERT_EQ(server.requests().size(), 1u);
    const auto& r = server.requests()[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/rest/db/scan");
    EXPECT_EQ(r.query.queryItemValue("folder", QUrl::FullyDecoded), "velnor sync");
    EXPECT_EQ(r.query.queryItemValue("sub", QUrl::FullyDecoded),
              "Sync/zones/Velnor Devices/A%2FB.json");
    EXPECT_EQ(r.headers.value("x-api-key"), "s3cret-KEY");
    EXPECT_EQ(r.headers.value("host"), "127.0.0.1:" + QByteArray::number(server.port()));

    // Refused or failed: false, nothing more.
    server.setReply("/rest/db/scan", LoopbackHttpServer::json("no such folder", 500));
    EXPECT_FALSE(offThread([&] { return api.rescan(address, "gone", "x"); }));
    const SyncthingAddress closed{"127.0.0.1", 1, {}, "key"};
    EXPECT_FALSE(offThread([&] { return api.rescan(closed, "x", "y"); }));
}

TEST(SyncthingRestApi, GivesUpOnSlowOrHugeAnswers) {
    LoopbackHttpServer server;
    const SyncthingAddress address{"127.0.0.1", server.port(), {}, "key"};
    SyncthingRestApi api;
    LoopbackHttpServer::Reply slow = LoopbackHttpServer::json({});
    slow.delay = 5s;
    server.setReply("/rest/db/scan", slow);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(offThread([&] { return api.rescan(address, "f", "x"); }));
    EXPECT_GE(timer.elapsed(), 1900);
    EXPECT_LT(timer.elapsed(), 4000);

    // A stalled body is abandoned too; a body past the cap is not read to its end.
    LoopbackHttpServer::Reply stalled = LoopbackHttpServer::json(QByteArray(1000, ' '));
    stalled.delivery = LoopbackHttpServer::Delivery::stall;
    stalled.cutAt = 10;
    server.setReply("/rest/system/status", stalled);
    const auto answer = offThread(
        [&] { return SyncthingRestApi::exchange(address, "GET", "/rest/system/status"); });
    EXPECT_EQ(answer.status, 0);
    LoopbackHttpServer::Reply huge = LoopbackHttpServer::json({});
    huge.generatedSize = 8 << 20;
    huge.fill = [](qint64, char* out, qint64 size) { std::fill_n(out, size, ' '); };
    server.setReply("/rest/config/folders/f", huge);
    timer.restart();
    EXPECT_EQ(
        offThread([&] {
            return SyncthingRestApi::exchange(address, "GET", "/rest/config/folders/f").status;
        }),
        0);
    EXPECT_LT(timer.elapsed(), 1900);
}

TEST(SyncthingRestApi, CountsTheOtherDevicesOfAFolder) {
    using Reply = SyncthingApi::Devices::Reply;
    LoopbackHttpServer server;
    const SyncthingAddress address{"127.0.0.1", server.port(), {}, "key"};
    SyncthingRestApi api;
    server.setReply("/rest/config/folders/velnor",
                    LoopbackHttpServer::json(R"({"id":"velnor","devices":[{"deviceID":"ME"},)"
                                             R"({"deviceID":"LAPTOP"},{"deviceID":"DESK"}]})"));
    server.setReply("/rest/system/status", LoopbackHttpServer::json(R"({"myID":"ME"})"));
    EXPECT_EQ(offThread([&] { return api.otherDevices(address, "velnor"); }),
              (SyncthingApi::Devices{Reply::counted, 2}));
    for (const auto& r : server.requests())
        EXPECT_EQ(r.method, "GET");

    // An unknown folder or an answer that is not the expected JSON: it cannot tell.
    EXPECT_EQ(offThread([&] { return api.otherDevices(address, "unknown"); }).reply,
              Reply::cannotTell);
    server.setReply("/rest/system/status", LoopbackHttpServer::json("[]"));
    EXPECT_EQ(offThread([&] { return api.otherDevices(address, "velnor"); }).reply,
              Reply::cannotTell);
}

// The folder check tells a Syncthing that runs from one that does not (nothing listens at its
// interface) and from one whose answer is of no use (slow, huge, malformed), always within two
// seconds.
TEST(SyncthingRestApi, TheFolderCheckTellsWhetherSyncthingRuns) {
    using Reply = SyncthingApi::Devices::Reply;
    using Delivery = LoopbackHttpServer::Delivery;
    const QByteArray folder = R"({"id":"velnor","devices":[{"deviceID":"ME"},{"deviceID":"B"}]})";
    const QByteArray status = R"({"myID":"ME"})";
    struct Case {
        const char* what;
        std::function<void(LoopbackHttpServer&)> script;  // none: nothing listens
        Reply reply;
    };
    const auto answers = [=](LoopbackHttpServer::Reply folderReply,
                             LoopbackHttpServer::Reply statusReply) {
        return [=](LoopbackHttpServer& server) {
            server.setReply("/rest/config/folders/velnor", folderReply);
            server.setReply("/rest/system/status", statusReply);
        };
    };
    const auto slowly = [](LoopbackHttpServer::Reply reply) {
        reply.delay = 5s;
        return reply;
    };
    const auto stalling = [](LoopbackHttpServer::Reply reply) {
        reply.delivery = Delivery::stall;
        reply.cutAt = 5;
        return reply;
    };
    LoopbackHttpServer::Reply huge = LoopbackHttpServer::json({});
    huge.generatedSize = 8 << 20;
    huge.fill = [](qint64, char* out, qint64 size) { std::fill_n(out, size, '['); };
    LoopbackHttpServer::Reply notHttp;
    notHttp.raw = "SSH-2.0-OpenSSH_9.2\r\n";
    const Case cases[] = {
        {"good", answers(LoopbackHttpServer::json(folder), LoopbackHttpServer::json(status)),
         Reply::counted},
        {"not answering", {}, Reply::notRunning},
        {"slow",
         answers(slowly(LoopbackHttpServer::json(folder)), LoopbackHttpServer::json(status)),
         Reply::cannotTell},
        {"slow second answer",
         answers(LoopbackHttpServer::json(folder), slowly(LoopbackHttpServer::json(status))),
         Reply::cannotTell},
        {"stalled body",
         answers(stalling(LoopbackHttpServer::json(folder)), LoopbackHttpServer::json(status)),
         Reply::cannotTell},
        {"huge", answers(huge, LoopbackHttpServer::json(status)), Reply::cannotTell},
        {"malformed JSON",
         answers(LoopbackHttpServer::json(R"({"id":"velnor","devices":[{"dev)"),
                 LoopbackHttpServer::json(status)),
         Reply::cannotTell},
        {"not HTTP", answers(notHttp, notHttp), Reply::cannotTell},
        {"an error status", answers(LoopbackHttpServer::json("CSRF Error", 403), notHttp),
         Reply::cannotTell},
    };
    SyncthingRestApi api;
    for (const Case& c : cases) {
        LoopbackHttpServer server;
        SyncthingAddress address{"127.0.0.1", server.port(), {}, "key"};
        if (c.script) {
            c.script(server);
        } else {
            // A port that was just free: nothing listens there now.
            QTcpServer closed;
            ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
            address.port = closed.serverPort();
        }
        QElapsedTimer timer;
        timer.start();
        const SyncthingApi::Devices devices =
            offThread([&] { return api.otherDevices(address, "velnor"); });
        EXPECT_EQ(devices.reply, c.reply) << c.what;
        EXPECT_LT(timer.elapsed(), 2000) << c.what;
        if (c.reply == Reply::counted) {
            EXPECT_EQ(devices.others, 1);
        }
    }
    // Over a Unix socket: a socket file with no Syncthing behind it is not running either.
    QTemporaryDir dir;
    EXPECT_EQ(api.otherDevices({{}, 0, dir.filePath("gui.sock"), "key"}, "velnor").reply,
              Reply::notRunning);
}

// Whatever address is handed in, only this machine is ever contacted.
TEST(SyncthingRestApi, NeverLeavesThisMachine) {
    SyncthingRestApi api;
    QElapsedTimer timer;
    timer.start();
    for (const char* host : {"192.0.2.1", "0.0.0.0", "::", "example.org", ""})
        EXPECT_EQ(
            SyncthingRestApi::exchange(SyncthingAddress{host, 80, {}, "key"}, "GET", "/").status, 0)
            << host;
    EXPECT_LT(timer.elapsed(), 500);  // refused at once, not timed out
}

TEST(SyncthingRestApi, SpeaksOverAUnixSocket) {
    QTemporaryDir dir;
    QLocalServer server;
    const QString path = dir.filePath("gui.sock");
    ASSERT_TRUE(server.listen(path));
    QByteArray received;
    QObject::connect(&server, &QLocalServer::newConnection, [&] {
        QLocalSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QLocalSocket::readyRead, [&, socket] {
            received += socket->readAll();
            if (received.contains("\r\n\r\n")) {
                socket->write("HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n");
                socket->disconnectFromServer();
            }
        });
    });
    SyncthingRestApi api;
    EXPECT_TRUE(offThread([&] { return api.rescan({{}, 0, path, "key"}, "f", "x"); }));
    EXPECT_TRUE(received.contains("Host: localhost\r\n"));
    EXPECT_TRUE(received.startsWith("POST /rest/db/scan?folder=f&sub=x HTTP/1.0\r\n"));
}

namespace {

// A Syncthing that takes every connection and never answers: a loopback port listening, whose
// connections wait in the kernel's queue until the test takes them.
class SilentSyncthing {
public:
    SilentSyncthing() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
    }
    ~SilentSyncthing() {
        for (const int fd : taken_)
            ::close(fd);
        if (fd_ >= 0)
            ::close(fd_);
    }
    SilentSyncthing(const SilentSyncthing&) = delete;
    SilentSyncthing& operator=(const SilentSyncthing&) = delete;

    quint16 port() const { return port_; }
    // A connection is waiting to be taken.
    bool called() const {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    }
    // Takes the waiting connection; -1 when none waits.
    int take() {
        const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0)
            taken_.push_back(fd);
        return fd;
    }
    // Whether the caller hung up on a taken connection within `ms` (its request read meanwhile).
    static bool hungUp(int fd, int ms) {
        QDeadlineTimer deadline(ms);
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n == 0)
                return true;
            if (n > 0)
                continue;
            pollfd p{fd, POLLIN, 0};
            if (errno != EAGAIN || deadline.hasExpired() ||
                ::poll(&p, 1, int(std::max<qint64>(1, deadline.remainingTime()))) < 0)
                return false;
        }
    }

private:
    int fd_ = -1;
    quint16 port_ = 0;
    std::vector<int> taken_;
};

}  // namespace

// Quitting while Syncthing holds a request: the link and its thread go away at once, the
// request still out ends on its own, and the requests waiting behind it are never sent (they
// would use the settings reader and the REST client that went with the link).
TEST(UserSyncthing, GoesAwayAtOnceWhileSyncthingHoldsARequest) {
    struct Case {
        const char* what;
        std::function<void(SyncthingLink& link, const QString& root, QObject& context)> ask;
    };
    const Case cases[] = {
        {"files written",
         [](SyncthingLink& link, const QString& root, QObject&) {
             link.setActive(true);
             for (const char* file : {"/keyvalue/ME.json", "/account.json", "/zones/Z/ME.json"})
                 link.fileChanged(root + file);
         }},
        {"folder checks",
         [](SyncthingLink& link, const QString& root, QObject& context) {
             for (int i = 0; i < 3; ++i)
                 link.lookUp(root, &context, [](FolderSharing) {});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        SilentSyncthing syncthing;
        ASSERT_NE(syncthing.port(), 0);
        const QString root = dir.filePath("Sync");
        QDir().mkpath(root);
        const QString settings = dir.filePath("config.xml");
        writeFile(settings,
                  config(gui("127.0.0.1:" + QByteArray::number(syncthing.port())),
                         "<folder id=\"velnor\" path=\"" + root.toUtf8() + "\"></folder>"));
        velnor::test::VirtualTime time;
        MemoryUserDefaults defaults;
        defaults.setValue(SyncFolder::kSettingKey, root);
        SyncFolder folder(defaults, dir.filePath("default"));
        SyncFolderKeyValueStore shared(root, "ME", time, time, time);
        SyncFolderRecordStore records(folder, time, time, time);
        QObject context;
        auto user = std::make_unique<UserSyncthing>(SyncthingConfigFiles({settings}, dir.path()),
                                                    time, time, folder, shared, records);
        c.ask(user->link(), root, context);
        ASSERT_TRUE(processEventsUntil([&] { return syncthing.called(); }));
        const int held = syncthing.take();
        ASSERT_GE(held, 0);

        QElapsedTimer going;
        going.start();
        user.reset();
        EXPECT_LT(going.elapsed(), 500);
        // The held request gives up at its timeout; nothing follows it.
        EXPECT_TRUE(SilentSyncthing::hungUp(held, 5'000));
        EXPECT_FALSE(processEventsUntil([&] { return syncthing.called(); }, 500));
    }
}
