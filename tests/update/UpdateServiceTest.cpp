/*
 * Runs the update service against a real HTTP server on the loopback interface, an in-memory
 * settings store and a virtual clock that the tests advance by hand. A typical test seeds the
 * store and the server's reply, lets the service be created on first use, starts a check and turns
 * the event loop until the phase leaves checking. It then compares the phase, the offer and the
 * last-check date with what was written to the store. Stored settings are read at creation, so a
 * test that changes them drops the service and the next use builds another over the same store and
 * clock. Network traffic takes real time while schedules follow the virtual clock, so tests often
 * wait for a request to arrive before they advance it.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <cmath>
#include <limits>

#include "QtPrinters.h"
#include "platform/UserDefaults.h"
#include "support/FakeTrash.h"
#include "support/LoopbackHttpServer.h"
#include "support/VirtualTime.h"
#include "update/InstallFiles.h"
#include "update/UpdateService.h"
#include "update/VendorServer.h"

using namespace std::chrono_literals;
using namespace velnor;
using test::LoopbackHttpServer;
using test::processEventsUntil;
using update::UpdateInfo;
using update::UpdatePhase;
using update::UpdateService;
using update::VendorServer;
using Kind = UpdatePhase::Kind;

namespace {

// The path without its query. Replies are registered and requests counted under this form,
// although the request that arrives also carries version, platform and channel.
const QString kCheck = UpdateService::kCheckPath;

// GoogleTest builds a new fixture for each test, so stores, servers and clocks are not shared
// between tests. The service is declared last and is therefore destroyed first, while the store,
// clock and trash it was given still exist. Keep that order when adding members.
class UpdateServiceTest : public ::testing::Test {
protected:
    // Stores the address before a test body runs, and so before the first service() call. Tests
    // that need another address overwrite the same key.
    void SetUp() override { defaults.setValue(VendorServer::kURLKey, server.root()); }

    // Creates the service on first use, which lets a test fill the store beforehand. After
    // service_.reset() the next call builds a new one that reads the store again, while the clock,
    // server and temporary folder carry over.
    UpdateService& service() {
        if (!service_) {
            // One virtual clock fills both time parameters, so a single advance() moves the time
            // the service reads and the tasks it has scheduled together.
            service_ = std::make_unique<UpdateService>(defaults, time, time);
            // The three folders lie inside the fixture's temporary directory and the trash is a
            // fake, which keeps installation paths away from the real user's folders even though
            // the file operations are the system's.
            service_->setInstallEnvironment({.appDataFolder = folder.path() + "/data",
                                             .applicationFolder = folder.path() + "/app",
                                             .downloadsFolder = folder.path() + "/Downloads",
                                             .files = &update::systemInstallFiles(),
                                             .trash = &trash});
        }
        return *service_;
    }
    // Runs the network until the check under way has ended.
    bool settle() {
        // Returns at once when no check is running. That works directly after checkForUpdates()
        // because an accepted check enters the checking phase before the call returns; a request
        // started later by the loop has to be awaited separately.
        return processEventsUntil([&] { return service().phase().kind() != Kind::checking; });
    }
    // The reply stays in place for later requests too, so a test can set it once and run several
    // checks against it.
    void reply(const QByteArray& json, int status = 200) {
        server.setReply(kCheck, LoopbackHttpServer::json(json, status));
    }
    // The download address expected when an offer names none, or names one that is not accepted.
    // It is built on the vendor address, so it follows the server's port.
    QString fallback() const { return server.root() + "/api/apps/velnor/download?channel=stable"; }

    test::VirtualTime time;
    platform::MemoryUserDefaults defaults;
    LoopbackHttpServer server;
    QTemporaryDir folder;
    test::FakeTrash trash;
    std::unique_ptr<UpdateService> service_;
};

// Each case gets its own store and service, so nothing carries over from one row to the next. An
// unreadable value must give the same result as an absent one: switch on, no date, no dismissed
// version.
TEST_F(UpdateServiceTest, StoredSettingsAreReadAtCreationAndUnreadableOnesSetAside) {
    struct Case {
        const char* what;
        QVariant autoCheck, lastChecked, dismissed;  // invalid: absent
        bool expectedSwitch;
        std::optional<QDateTime> expectedLastChecked;
        std::optional<QString> expectedDismissed;
    };
    // The half second is deliberate: both the number 700000000.5 and the text "700000000.5" must
    // come back as this same date, with the fraction kept.
    const QDateTime stored = platform::dateFromReferenceSeconds(700'000'000.5);
    const Case cases[] = {
        {"empty store", {}, {}, {}, true, std::nullopt, std::nullopt},
        {"all set", false, 700'000'000.5, QStringLiteral("1.4.0"), false, stored, "1.4.0"},
        {"text forms", QStringLiteral("false"), QStringLiteral("700000000.5"), QString(), false,
         stored, QString()},
        {"unreadable", QStringLiteral("maybe"), QStringLiteral("yesterday"), QStringList{"a", "b"},
         true, std::nullopt, std::nullopt},
        {"not finite",
         {},
         std::numeric_limits<double>::quiet_NaN(),
         {},
         true,
         std::nullopt,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::MemoryUserDefaults store;
        // Absent values are skipped, not stored as invalid variants, so that the empty case really
        // has no keys.
        if (c.autoCheck.isValid())
            store.setValue(UpdateService::kAutoCheckKey, c.autoCheck);
        if (c.lastChecked.isValid())
            store.setValue(UpdateService::kLastCheckedKey, c.lastChecked);
        // A QVariant holding a null QString is still valid, so the "text forms" case does write
        // this key. It expects a present but empty version, which is different from nullopt.
        if (c.dismissed.isValid())
            store.setValue(UpdateService::kDismissedKey, c.dismissed);
        UpdateService s(store, time, time);
        EXPECT_EQ(s.autoCheckEnabled(), c.expectedSwitch);
        EXPECT_EQ(s.lastChecked(), c.expectedLastChecked);
        EXPECT_EQ(s.dismissedVersion(), c.expectedDismissed);
        EXPECT_EQ(s.phase(), UpdatePhase::idle());
        EXPECT_FALSE(s.available());
        // Creating a service must schedule nothing, even with the switch on; the loop begins with
        // startAutoCheck() or a change of the switch.
        EXPECT_EQ(time.pendingTasks(), 0u);
    }

    // An unreadable value is kept aside before a check's record replaces it.
    defaults.setValue(UpdateService::kLastCheckedKey, QStringLiteral("yesterday"));
    // Both bad values are in the store before the first service() call below, because that is when
    // they are read.
    defaults.setValue(UpdateService::kAutoCheckKey, QStringLiteral("maybe"));
    reply(R"({"update_available": false})");
    service().checkForUpdates(true);
    ASSERT_TRUE(settle());
    EXPECT_EQ(defaults.value(UpdateService::kLastCheckedKey + ".unreadable").toString(),
              QStringLiteral("yesterday"));
    // The virtual clock has not been advanced since the check, so the stored number can be
    // compared exactly with the present time.
    EXPECT_EQ(defaults.doubleValue(UpdateService::kLastCheckedKey, 0),
              platform::secondsSinceReferenceDate(time.now()));
    // The unreadable switch counted as on, so false is a real change and is written. That write is
    // what moves the old text to the key ending in ".unreadable".
    service().setAutoCheckEnabled(false);
    EXPECT_EQ(defaults.value(UpdateService::kAutoCheckKey + ".unreadable").toString(),
              QStringLiteral("maybe"));
}

// The vendor address here has its own path and a trailing slash. The request must arrive under
// /vendor followed by the check path, without a doubled slash.
TEST_F(UpdateServiceTest, TheCheckAsksForThisVersionPlatformAndChannel) {
    defaults.setValue(VendorServer::kURLKey, server.root() + "/vendor/");
    server.setReply("/vendor" + kCheck, LoopbackHttpServer::json(R"({"update_available":false})"));
    // The application version is global to the process, so it is saved here and put back at the
    // end for the tests that follow.
    const QString saved = QCoreApplication::applicationVersion();
    // An empty version is sent as 0. The second one shows why escaping matters: left as it is,
    // "1.2.6 beta&x=1" would end the version at the ampersand and add a parameter x, so the space,
    // & and = must arrive as %20, %26 and %3D.
    for (const auto& [version, query] :
         {std::pair{QString(), QByteArray("version=0&platform=linux&channel=stable")},
          std::pair{QStringLiteral("1.2.6 beta&x=1"),
                    QByteArray("version=1.2.6%20beta%26x%3D1&platform=linux&channel=stable")}}) {
        // The same service serves both rounds, so the version has to be read at each check and not
        // kept from creation.
        QCoreApplication::setApplicationVersion(version);
        service().checkForUpdates(true);
        ASSERT_TRUE(settle());
        const LoopbackHttpServer::Request& r = server.requests().back();
        EXPECT_EQ(r.method, QByteArray("GET"));
        EXPECT_EQ(r.target, "/vendor" + kCheck.toLatin1() + "?" + query);
        EXPECT_TRUE(r.body.isEmpty());
        EXPECT_EQ(service().phase(), UpdatePhase::idle());
    }
    QCoreApplication::setApplicationVersion(saved);
}

// A refused address is reported before any network work, so the results are compared straight
// after each call without settling. The automatic check stays silent; the user's gives the
// message.
TEST_F(UpdateServiceTest, AnInvalidAddressFailsAUsersCheckOnlyAndSendsNothing) {
    // The list covers an empty address, plain http to a host that is not loopback, a scheme other
    // than http or https, https with a user name and password, and text that makes no usable
    // address.
    for (const char* address :
         {"", "http://0.0.0.0:1", "ftp://127.0.0.1", "https://user:pw@example.com", "::"}) {
        SCOPED_TRACE(address);
        defaults.setValue(VendorServer::kURLKey, QString::fromLatin1(address));
        service_.reset();
        service().checkForUpdates(false);
        EXPECT_EQ(service().phase(), UpdatePhase::idle());
        service().checkForUpdates(true);
        EXPECT_EQ(service().phase(),
                  UpdatePhase::failed(QStringLiteral("The update-check address is invalid.")));
    }
    // Turns the event loop once so that a connection started by mistake could show up before the
    // count is taken.
    QCoreApplication::processEvents();
    EXPECT_EQ(server.connections(), 0);
}

// Every way a reply can end, for a user's check and an automatic one.
TEST_F(UpdateServiceTest, RepliesAndTheirOutcomes) {
    // An offer and an answer of nothing both count as a completed check and update the date. An
    // error leaves the earlier offer and date as they were.
    enum class Outcome { offer, nothing, error };
    struct Case {
        const char* what;
        LoopbackHttpServer::Reply reply;
        Outcome outcome;
        // The default values let a case stop after its outcome. An empty function is tested before
        // it is called, and an empty message is contained in every text, so such a case checks
        // just the common parts of the failure.
        std::function<void(const UpdateInfo&)> checkOffer = {};
        const char* message = "";  // part of the error text
    };
    using R = LoopbackHttpServer;
    // Sends the bytes as given, without building an HTTP answer around them, for a peer that
    // speaks another protocol.
    auto raw = [](QByteArray bytes) {
        R::Reply r;
        r.raw = std::move(bytes);
        return r;
    };
    // Promises 100 bytes more than are sent. The body itself is a complete offer of 56 bytes with
    // a declared length of 156, so a service that parsed whatever arrived would accept it; the
    // short delivery alone has to make it an error.
    auto cut = [](QByteArray body, R::Delivery how) {
        R::Reply r = R::json(body);
        r.declaredLength = body.size() + 100;
        r.delivery = how;
        r.cutAt = body.size();
        return r;
    };
    const QByteArray onlyVersion = R"({"update_available": true, "latest": {"version": "2.0"}})";
    // An offer needs update_available to be true and latest to be an object. Null or absent
    // optional keys are accepted and unknown keys are ignored, but a wrong type is an error even
    // when nothing is on offer, as with the numeric download_url beside a false update_available.
    // Unusable dates and addresses of the right type do not spoil an offer.
    const Case cases[] = {
        {"full offer", R::json(R"({"app": "velnor", "channel": "stable", "update_available": true,
                    "direction": "rollback", "download_url": "https://cdn.example.com/v.tar.gz?s=1",
                    "latest": {"version": "2.1", "notes": "Fixes", "min_os": "12",
                               "size_bytes": 9223372036854775807, "sha256": "AB12",
                               "published_at": "2025-03-01T12:00:00.250Z",
                               "signature": "c2ln", "extra": [1]}, "more": {}})"),
         Outcome::offer,
         [](const UpdateInfo& o) {
             EXPECT_EQ(o.version, QStringLiteral("2.1"));
             EXPECT_EQ(o.notes, QStringLiteral("Fixes"));
             EXPECT_EQ(o.minOS, QStringLiteral("12"));
             // The largest 64-bit value has no exact double, so this fails if the size passes
             // through floating point on its way. The later cases 1.5 and 1e30 must be refused,
             // not rounded or clamped.
             EXPECT_EQ(o.sizeBytes, std::numeric_limits<qint64>::max());
             EXPECT_EQ(o.sha256, QStringLiteral("AB12"));
             // The fraction .250 must survive as 250 milliseconds.
             EXPECT_EQ(o.publishedAt, QDateTime(QDate(2025, 3, 1), QTime(12, 0, 0, 250), Qt::UTC));
             EXPECT_EQ(o.downloadURL.toString(),
                       QStringLiteral("https://cdn.example.com/v.tar.gz?s=1"));
             EXPECT_EQ(o.direction, UpdateInfo::Direction::rollback);
             EXPECT_EQ(o.signature, QStringLiteral("c2ln"));
         }},
        {"only a version", R::json(onlyVersion), Outcome::offer,
         [this](const UpdateInfo& o) {
             // Comparing the whole value shows that the fields not named here keep their defaults,
             // and that the address is the fallback because the reply gave none.
             EXPECT_EQ(o, (UpdateInfo{.version = "2.0", .downloadURL = QUrl(fallback())}));
         }},
        {"optional keys null",
         R::json(R"({"update_available": true, "direction": null, "download_url": null,
                    "latest": {"version": "2.0", "notes": null, "min_os": null,
                               "size_bytes": null, "sha256": null, "published_at": null,
                               "signature": null}})"),
         Outcome::offer,
         [this](const UpdateInfo& o) {
             // Null has to give exactly the same offer as leaving the key out.
             EXPECT_EQ(o, (UpdateInfo{.version = "2.0", .downloadURL = QUrl(fallback())}));
         }},
        {"current, dated with an offset",
         R::json(R"({"update_available": true, "direction": "current",
                    "latest": {"version": "1.0", "published_at": "2025-03-01T14:00:00+02:00"}})"),
         Outcome::offer,
         [](const UpdateInfo& o) {
             EXPECT_EQ(o.direction, UpdateInfo::Direction::current);
             // 14:00 at an offset of +02:00 is 12:00 UTC, so the offset must be applied and not
             // dropped.
             EXPECT_EQ(o.publishedAt, QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC));
         }},
        {"direction in another case, dates without a zone, addresses not allowed",
         R::json(R"({"update_available": true, "direction": "Rollback",
                    "download_url": "http://example.com/v.tar.gz",
                    "latest": {"version": "2.0", "published_at": "2025-03-01"}})"),
         Outcome::offer,
         [this](const UpdateInfo& o) {
             // Direction names are matched with their case. "Rollback" is not recognised and
             // counts as an upgrade instead of failing the check, unlike a direction of the wrong
             // type.
             EXPECT_EQ(o.direction, UpdateInfo::Direction::upgrade);
             // A day without a time and zone does not fix a moment, so the offer stands without a
             // date.
             EXPECT_EQ(o.publishedAt, std::nullopt);
             // Plain http to a host that is not loopback is not accepted for a download, so the
             // fallback replaces it.
             EXPECT_EQ(o.downloadURL, QUrl(fallback()));
         }},
        {"local time, file address",
         R::json(R"({"update_available": true, "download_url": "file:///etc/passwd",
                    "latest": {"version": "2.0", "published_at": "2025-03-01T12:00:00"}})"),
         Outcome::offer,
         [this](const UpdateInfo& o) {
             // A time without a zone or offset is dropped and not read as local time, which would
             // differ between machines.
             EXPECT_EQ(o.publishedAt, std::nullopt);
             EXPECT_EQ(o.downloadURL, QUrl(fallback()));
         }},
        {"empty address, unreadable date", R::json(R"({"update_available": true, "download_url": "",
                    "latest": {"version": "2.0", "published_at": "soon"}})"),
         Outcome::offer,
         [this](const UpdateInfo& o) {
             // Text that is no date costs the offer its date only, and an empty address counts as
             // none given.
             EXPECT_EQ(o.publishedAt, std::nullopt);
             EXPECT_EQ(o.downloadURL, QUrl(fallback()));
         }},
        {"nothing on offer, with a latest", R::json(R"({"update_available": false,
                    "latest": {"version": "2.0", "size_bytes": 10}})"),
         Outcome::nothing},
        {"on offer without a latest", R::json(R"({"update_available": true})"), Outcome::nothing},
        {"latest null", R::json(R"({"update_available": true, "latest": null})"), Outcome::nothing},
        {"204", R::json({}, 204), Outcome::nothing},
        {"latest without update_available",
         R::json(R"({"latest": {"version": "2.0"}})"),
         Outcome::error,
         {},
         "\"update_available\" is missing"},
        {"update_available null",
         R::json(R"({"update_available": null})"),
         Outcome::error,
         {},
         "\"update_available\" is missing"},
        {"update_available as text",
         R::json(R"({"update_available": "true"})"),
         Outcome::error,
         {},
         "wrong type"},
        {"latest without version",
         R::json(R"({"update_available": true, "latest": {}})"),
         Outcome::error,
         {},
         "\"latest.version\" is missing"},
        {"version null",
         R::json(R"({"update_available": true, "latest": {"version": null}})"),
         Outcome::error,
         {},
         "is missing"},
        {"version a number",
         R::json(R"({"update_available": true, "latest": {"version": 2}})"),
         Outcome::error,
         {},
         "wrong type"},
        {"size as text",
         R::json(R"({"update_available": true, "latest": {"version": "2", "size_bytes": "12"}})"),
         Outcome::error,
         {},
         "size_bytes"},
        {"size with a fraction",
         R::json(R"({"update_available": true, "latest": {"version": "2", "size_bytes": 1.5}})"),
         Outcome::error,
         {},
         "size_bytes"},
        {"size beyond 64 bits",
         R::json(R"({"update_available": true, "latest": {"version": "2", "size_bytes": 1e30}})"),
         Outcome::error,
         {},
         "size_bytes"},
        {"signature a number",
         R::json(R"({"update_available": true, "latest": {"version": "2", "signature": 5}})"),
         Outcome::error,
         {},
         "signature"},
        {"latest a list",
         R::json(R"({"update_available": true, "latest": ["2.0"]})"),
         Outcome::error,
         {},
         "\"latest\" has the wrong type"},
        {"app a number",
         R::json(R"({"app": 1, "update_available": false})"),
         Outcome::error,
         {},
         "\"app\""},
        {"download_url a number",
         R::json(R"({"update_available": false, "download_url": 1})"),
         Outcome::error,
         {},
         "download_url"},
        {"direction a bool",
         R::json(R"({"update_available": false, "direction": true})"),
         Outcome::error,
         {},
         "direction"},
        {"not JSON", R::json("<html>Welcome</html>"), Outcome::error, {}, "not valid JSON"},
        {"empty 200", R::json({}), Outcome::error, {}, "not valid JSON"},
        {"a list", R::json("[]"), Outcome::error, {}, "not a JSON object"},
        {"larger than 1 MiB",
         R::json("{\"update_available\": false, \"pad\": \"" + QByteArray(1 << 20, 'x') + "\"}"),
         Outcome::error,
         {},
         "larger than 1 MiB"},
        {"body cut by a closed connection", cut(onlyVersion, R::Delivery::drop), Outcome::error},
        {"body cut by a reset", cut(onlyVersion, R::Delivery::reset), Outcome::error},
        {"500",
         R::json("{}", 500),
         Outcome::error,
         {},
         "The server answered with HTTP status 500."},
        {"404 without a body", R::json({}, 404), Outcome::error, {}, "HTTP status 404."},
        {"201", R::json(onlyVersion, 201), Outcome::error, {}, "HTTP status 201."},
        {"not HTTP",
         raw("SSH-2.0-OpenSSH_9.2\r\n\r\n"),
         Outcome::error,
         {},
         "The server closed the connection without an HTTP answer."},
    };

    // The earlier offer and date are markers. A completed check must replace or clear them, and a
    // failed one must leave both, so either mistake shows.
    const UpdateInfo earlier{.version = QStringLiteral("1.9")};
    const QDateTime earlierCheck = platform::dateFromReferenceSeconds(600'000'000);
    for (const Case& c : cases) {
        for (const bool user : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (user ? " (user)" : " (automatic)"));
            server.setReply(kCheck, c.reply);
            // Written before the reset below, because the new service reads the date at creation.
            // Without it the date from the previous round would remain.
            defaults.setValue(UpdateService::kLastCheckedKey,
                              platform::secondsSinceReferenceDate(earlierCheck));
            service_.reset();
            service().setAvailable(earlier);
            service().checkForUpdates(user);
            // The phase has to change before any event is processed. This also ensures that
            // settle() waits for this check and does not return on an idle service.
            ASSERT_EQ(service().phase(), UpdatePhase::checking());
            ASSERT_TRUE(settle());
            switch (c.outcome) {
                case Outcome::offer:
                case Outcome::nothing:
                    EXPECT_EQ(service().phase(), UpdatePhase::idle());
                    // The clock is far from the earlier date of 600000000 seconds, so equality
                    // here proves that the check wrote a new one, both in memory and in the store
                    // below.
                    EXPECT_EQ(service().lastChecked(), time.now());
                    EXPECT_EQ(defaults.doubleValue(UpdateService::kLastCheckedKey, 0),
                              platform::secondsSinceReferenceDate(time.now()));
                    // For an answer of nothing the earlier 1.9 offer has to be gone, not merely
                    // left unrefreshed.
                    ASSERT_EQ(service().available().has_value(), c.outcome == Outcome::offer);
                    if (c.checkOffer)
                        c.checkOffer(*service().available());
                    break;
                case Outcome::error:
                    // A failure is shown to a user who asked for the check. An automatic check
                    // that fails goes back to idle without a message.
                    if (user) {
                        EXPECT_EQ(service().phase().kind(), Kind::failed);
                        EXPECT_TRUE(service().phase().message().startsWith(
                            QStringLiteral("Couldn't check for updates. ")));
                        EXPECT_TRUE(
                            service().phase().message().contains(QString::fromUtf8(c.message)))
                            << service().phase().message().toStdString();
                        // One sentence, with its full stop, whatever the system's text lacks.
                        EXPECT_TRUE(service().phase().message().endsWith(u'.'))
                            << service().phase().message().toStdString();
                    } else {
                        EXPECT_EQ(service().phase(), UpdatePhase::idle());
                    }
                    // The date is compared in memory and in the store, so a failed check cannot
                    // pass for a completed one now or after a restart.
                    EXPECT_EQ(service().available(), earlier);
                    EXPECT_EQ(service().lastChecked(), earlierCheck);
                    EXPECT_EQ(defaults.doubleValue(UpdateService::kLastCheckedKey, 0),
                              platform::secondsSinceReferenceDate(earlierCheck));
                    break;
            }
        }
    }
}

TEST_F(UpdateServiceTest, SilenceTotalTimeRefusedAndResetConnectionsTakeTheErrorPath) {
    // No data for longer than the silence limit (real milliseconds here).
    LoopbackHttpServer::Reply late = LoopbackHttpServer::json(R"({"update_available": false})");
    // Three seconds is well beyond the 150 ms silence limit set below. That limit runs in real
    // time, so the virtual clock is not advanced here and the 30 s total cannot be what ends this
    // check.
    late.delay = 3s;
    server.setReply(kCheck, late);
    service().setCheckLimits({.silence = 150ms, .total = 30s});
    service().checkForUpdates(true);
    ASSERT_TRUE(settle());
    EXPECT_EQ(service().phase(), UpdatePhase::failed("Couldn't check for updates. The request "
                                                     "timed out."));

    // Data keeps trickling in, but the whole exchange may take 30 s only (on the injected
    // clock).
    LoopbackHttpServer::Reply trickle = LoopbackHttpServer::json(QByteArray(4000, ' ') + "{}");
    trickle.delivery = LoopbackHttpServer::Delivery::stall;
    trickle.cutAt = 10;
    server.setReply(kCheck, trickle);
    // Empty limits bring back the defaults, so the 150 ms silence limit no longer applies and the
    // total is what this part measures.
    service().setCheckLimits({});
    service().checkForUpdates(true);
    // The count includes the request from the first part, hence two. Waiting for it makes sure the
    // exchange is under way before the clock moves.
    ASSERT_TRUE(server.waitForRequests(2));
    // 29,999 ms must leave the check running, and the single millisecond after it completes 30,000
    // and ends it, which pins the limit from both sides.
    time.advance(29'999ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(service().phase(), UpdatePhase::checking());
    time.advance(1ms);
    ASSERT_TRUE(settle());
    EXPECT_EQ(service().phase(), UpdatePhase::failed("Couldn't check for updates. The request "
                                                     "timed out."));
    // Neither timeout counts as a completed check, so this service still has no date.
    EXPECT_FALSE(service().lastChecked());

    // Nobody listening.
    quint16 deadPort = 0;
    {
        // The probe takes a free port from the system and gives it up at the end of the block,
        // which leaves a port number with no listener.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        deadPort = probe.serverPort();
    }
    // The running service is kept, so this also shows that a changed address takes effect at the
    // next check.
    defaults.setValue(VendorServer::kURLKey, QStringLiteral("http://127.0.0.1:%1").arg(deadPort));
    service().checkForUpdates(true);
    ASSERT_TRUE(settle());
    // The text after the lead may depend on the system here, so just the kind is compared.
    EXPECT_EQ(service().phase().kind(), Kind::failed);
    EXPECT_FALSE(service().lastChecked());
}

TEST_F(UpdateServiceTest, RedirectsOnlyToAllowedAddressesAndAtMostFive) {
    // A second server on its own port makes the accepted redirect lead to another origin, not just
    // to another path.
    LoopbackHttpServer other;
    other.setReply(QStringLiteral("/moved"), LoopbackHttpServer::json(R"({"update_available":
        true, "latest": {"version": "3.0"}})"));
    struct Case {
        const char* what;
        QString location;
        bool followed;
    };
    const Case cases[] = {
        {"another loopback server", other.url(QStringLiteral("/moved")).toString(), true},
        // Not loopback, so not allowed; were it followed, it would still stay on this machine.
        {"plain http elsewhere",
         other.url(QStringLiteral("/moved")).toString().replace("127.0.0.1", "0.0.0.0"), false},
        {"a file", QStringLiteral("file:///etc/passwd"), false},
        {"another scheme", QStringLiteral("ftp://127.0.0.1/moved"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a new service, so an offer found through the followed redirect
        // cannot linger into the refused ones.
        server.setReply(kCheck, LoopbackHttpServer::redirect(302, c.location));
        service_.reset();
        service().checkForUpdates(true);
        ASSERT_TRUE(settle());
        if (c.followed) {
            EXPECT_EQ(service().phase(), UpdatePhase::idle());
            ASSERT_TRUE(service().available());
            EXPECT_EQ(service().available()->version, QStringLiteral("3.0"));
        } else {
            // A refused target gets its own message, which sets it apart from a connection that
            // was tried and failed.
            EXPECT_EQ(service().phase(),
                      UpdatePhase::failed("Couldn't check for updates. The server redirected the "
                                          "request to an address that is not allowed."));
        }
    }

    // A redirect chain longer than five.
    for (int i = 0; i < 7; ++i)
        server.setReply(QStringLiteral("/hop%1").arg(i),
                        LoopbackHttpServer::redirect(
                            302, server.url(QStringLiteral("/hop%1").arg(i + 1)).toString()));
    // The step from the check path to /hop0 is the first redirect, so /hop4 is reached by the
    // fifth and /hop5 would need a sixth.
    server.setReply(kCheck, LoopbackHttpServer::redirect(302, server.url("/hop0").toString()));
    service().checkForUpdates(true);
    ASSERT_TRUE(settle());
    EXPECT_EQ(service().phase().kind(), Kind::failed);
    // The assertion leaves room for one request at /hop5, but the chain must have stopped before
    // /hop6.
    EXPECT_LE(server.requestCount(QStringLiteral("/hop5")), 1);
    EXPECT_EQ(server.requestCount(QStringLiteral("/hop6")), 0);
}

// Checks and installation share one phase, which keeps them from running over each other. The
// table forces each phase by hand and tries both kinds of check in it.
TEST_F(UpdateServiceTest, ThePhaseGatesChecksAndInstallation) {
    reply(R"({"update_available": false})");
    struct Case {
        UpdatePhase phase;
        // The two differ for readyToOpen alone: a user may start a new check there, while an
        // automatic one would replace the phase that holds the file's address.
        bool userCheckGoes, automaticCheckGoes;
    };
    const Case cases[] = {
        {UpdatePhase::idle(), true, true},
        {UpdatePhase::failed("x"), true, true},
        {UpdatePhase::readyToOpen(QUrl::fromLocalFile("/tmp/Velnor.tar.gz")), true, false},
        {UpdatePhase::checking(), false, false},
        {UpdatePhase::downloading(0.5), false, false},
        {UpdatePhase::verifying(), false, false},
        {UpdatePhase::installing(), false, false},
        {UpdatePhase::restarting(), false, false},
    };
    int expectedRequests = 0;
    for (const Case& c : cases) {
        for (const bool user : {true, false}) {
            SCOPED_TRACE(std::to_string(int(c.phase.kind())) + (user ? " user" : " automatic"));
            // Set again for each kind of check, because an accepted check ends in idle and would
            // change the starting point of the next.
            service().setPhase(c.phase);
            service().checkForUpdates(user);
            const bool goes = user ? c.userCheckGoes : c.automaticCheckGoes;
            if (goes) {
                ++expectedRequests;
                EXPECT_EQ(service().phase(), UpdatePhase::checking());
                ASSERT_TRUE(settle());
                EXPECT_EQ(service().phase(), UpdatePhase::idle());
            } else {
                // A refused check must leave the whole phase as it was, including its progress,
                // and not just its kind.
                EXPECT_EQ(service().phase(), c.phase);
            }
        }
    }
    // Two checks in one turn of the event loop: one request.
    service().setPhase(UpdatePhase::idle());
    // The automatic check enters the checking phase before it returns, so the user's check that
    // follows is refused by the same gate and joins no second request.
    service().checkForUpdates(false);
    service().checkForUpdates(true);
    ++expectedRequests;
    ASSERT_TRUE(settle());
    // Gives a second request a chance to arrive before the count. The table accounts for five,
    // three from the user and two automatic, and this pair adds one, so six are expected.
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requestCount(kCheck), expectedRequests);

    // Installation: only with an offer and from idle, failed or readyToOpen.
    QSignalSpy requested(&service(), &UpdateService::installRequested);
    // Without an offer the call is refused and the phase stays idle, even though idle would
    // otherwise permit it.
    service().setAvailable(std::nullopt);
    EXPECT_FALSE(service().downloadAndInstall());
    EXPECT_EQ(service().phase(), UpdatePhase::idle());
    // An absent size and a size of 0 give no total to measure against, so progress starts at -1.
    // With 10 bytes expected it starts at 0.
    for (const auto& [size, progress] :
         {std::pair{std::optional<qint64>(), -1.0}, std::pair{std::optional<qint64>(0), -1.0},
          std::pair{std::optional<qint64>(10), 0.0}}) {
        service().setAvailable(UpdateInfo{.version = "2.0", .sizeBytes = size});
        // An offer is present now, so this refusal comes from the phase alone.
        service().setPhase(UpdatePhase::checking());
        EXPECT_FALSE(service().downloadAndInstall());
        EXPECT_EQ(service().phase(), UpdatePhase::checking());
        service().setPhase(UpdatePhase::failed("x"));
        EXPECT_TRUE(service().downloadAndInstall());
        EXPECT_EQ(service().phase(), UpdatePhase::downloading(progress));
        // The first call has moved the phase to downloading, so the second is refused and emits
        // nothing. Three rounds therefore give three signals.
        EXPECT_FALSE(service().downloadAndInstall());
    }
    EXPECT_EQ(requested.count(), 3);

    // Progress counts only while downloading.
    service().reportDownloadProgress(0.25);
    // The last round above left the phase at downloading with progress 0, which is why this report
    // is taken up. In verifying, the next one must not pull the phase back.
    EXPECT_EQ(service().phase(), UpdatePhase::downloading(0.25));
    service().setPhase(UpdatePhase::verifying());
    service().reportDownloadProgress(0.5);
    EXPECT_EQ(service().phase(), UpdatePhase::verifying());
}

TEST_F(UpdateServiceTest, TheLoopChecksAfterTwoSecondsThenSixHoursAfterEachCheck) {
    reply(R"({"update_available": false})");
    // Lets pending work finish before counting. The result of settle() is ignored because the
    // phase may already be idle, when it returns at once.
    auto requests = [&] {
        QCoreApplication::processEvents();
        settle();
        return server.requestCount(kCheck);
    };
    service().startAutoCheck();
    EXPECT_TRUE(service().isAutoChecking());
    // 1,999 ms must bring no request and the next millisecond brings the first, so the delay is
    // exactly two seconds.
    time.advance(1999ms);
    EXPECT_EQ(requests(), 0);
    time.advance(1ms);
    // The timer fires on the virtual clock, but the request travels over a real socket and has to
    // be awaited.
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(requests(), 1);
    // 21,599 s plus 1 s is 21,600 s, or six hours. The clock stands still during a check, so the
    // interval begins at the moment the first one ended.
    time.advance(21'599s);
    EXPECT_EQ(requests(), 1);
    time.advance(1s);
    ASSERT_TRUE(server.waitForRequests(2));

    // The machine sleeps through the due time: the next check follows within a minute of
    // waking, although timers did not count while it slept.
    settle();
    // Suspending moves the time of day on by ten hours but not the timers. A single six-hour timer
    // would still have nearly all its time to run, so the loop must compare the clock at shorter
    // intervals; 59 s after waking is still too early and 60 s is enough.
    time.suspend(10h);
    time.advance(59s);
    EXPECT_EQ(requests(), 2);
    time.advance(1s);
    ASSERT_TRUE(server.waitForRequests(3));
    settle();

    // Starting again replaces the loop: one check 2 s later, whatever lastChecked says.
    service().startAutoCheck();
    // The second start has to cancel the first. If both loops lived on, two requests would arrive
    // after two seconds and the count below would be five.
    service().startAutoCheck();
    time.advance(2s);
    ASSERT_TRUE(server.waitForRequests(4));
    settle();
    EXPECT_EQ(requests(), 4);

    // The switch: off ends the loop and is saved; writing the same value saves nothing.
    QSignalSpy switched(&service(), &UpdateService::autoCheckEnabledChanged);
    service().setAutoCheckEnabled(false);
    EXPECT_FALSE(service().isAutoChecking());
    EXPECT_EQ(defaults.value(UpdateService::kAutoCheckKey), QVariant(false));
    // Removing the key makes a write visible: if setting the same value stored anything, the key
    // would be back.
    defaults.remove(UpdateService::kAutoCheckKey);
    service().setAutoCheckEnabled(false);
    EXPECT_FALSE(defaults.contains(UpdateService::kAutoCheckKey));
    // 48 hours span eight intervals, so a loop that had survived the switch would show up here.
    time.advance(48h);
    EXPECT_EQ(requests(), 4);
    service().startAutoCheck();  // the switch is read: still off
    // The key is absent now, which a new service would read as on. No request follows because the
    // value held by this service decides.
    time.advance(3s);
    EXPECT_EQ(requests(), 4);

    // On again: a check 2 s later; writing on again restarts nothing.
    service().setAutoCheckEnabled(true);
    EXPECT_EQ(defaults.value(UpdateService::kAutoCheckKey), QVariant(true));
    // The second write comes one second into the delay. The check must still arrive at two
    // seconds; had that write restarted the loop, it would come at three.
    time.advance(1s);
    service().setAutoCheckEnabled(true);
    time.advance(1s);
    ASSERT_TRUE(server.waitForRequests(5));
    EXPECT_EQ(requests(), 5);
    // One signal for off and one for on; the repeated writes of equal values send none.
    EXPECT_EQ(switched.count(), 2);

    // A user's check does not move the loop's schedule.
    service().checkForUpdates(true);
    settle();
    // Request six was the user's. The seventh belongs to the loop and is due 21,600 s after its
    // own last check, which was the fifth.
    time.advance(21'600s);
    ASSERT_TRUE(server.waitForRequests(7));
}

TEST_F(UpdateServiceTest, EndingTheLoopCancelsItsRequestAndAGoneServiceEndsIt) {
    LoopbackHttpServer::Reply stalled = LoopbackHttpServer::json(R"({"update_available": true})");
    // A stalled reply keeps the check under way, so what ends it below is the destruction of the
    // service or the switch.
    stalled.delivery = LoopbackHttpServer::Delivery::stall;
    server.setReply(kCheck, stalled);
    // A service destroyed with its request under way.
    service().checkForUpdates(true);
    // Makes sure the request has reached the server, so that the service is destroyed in the
    // middle of an exchange.
    ASSERT_TRUE(server.waitForRequests(1));
    service_.reset();

    service().startAutoCheck();
    // A marker offer: the cancelled check must neither clear nor replace it.
    service().setAvailable(UpdateInfo{.version = "1.0"});
    time.advance(2s);
    // The loop's task runs inside advance(), so the phase has changed by the time it returns,
    // before the server has seen anything.
    EXPECT_EQ(service().phase(), UpdatePhase::checking());
    ASSERT_TRUE(server.waitForRequests(2));
    // Turning the switch off also cancels the request that the loop started. The phase is idle at
    // once, without a failure, and no date is recorded because the check did not complete.
    service().setAutoCheckEnabled(false);
    EXPECT_EQ(service().phase(), UpdatePhase::idle());
    EXPECT_EQ(service().available(), UpdateInfo{.version = "1.0"});
    EXPECT_FALSE(service().lastChecked());

    // A user's check is not the loop's: restarting the loop leaves it alone.
    service().setAutoCheckEnabled(true);
    // Started before the loop's two seconds have passed, so the check under way belongs to the
    // user when the loop is replaced on the next line.
    service().checkForUpdates(true);
    service().startAutoCheck();
    EXPECT_EQ(service().phase(), UpdatePhase::checking());

    // The loop holds the service weakly: once it is gone, nothing runs.
    service_.reset();
    // If the loop kept the service alive, it would run and schedule itself again over these 48
    // hours. An empty task list also shows that the time limit of the cancelled check is gone.
    time.advance(48h);
    QCoreApplication::processEvents();
    EXPECT_EQ(time.pendingTasks(), 0u);
}

TEST_F(UpdateServiceTest, EqualValuesNotifyNobodyAndTheBannerFollowsTheDismissedVersion) {
    QSignalSpy phase(&service(), &UpdateService::phaseChanged);
    QSignalSpy available(&service(), &UpdateService::availableChanged);
    QSignalSpy dismissed(&service(), &UpdateService::dismissedVersionChanged);
    QSignalSpy checked(&service(), &UpdateService::lastCheckedChanged);
    service().setPhase(UpdatePhase::downloading(0.5));
    service().setPhase(UpdatePhase::downloading(0.5));
    service().setPhase(UpdatePhase::downloading(0.51));
    service().setPhase(UpdatePhase::failed("a"));
    service().setPhase(UpdatePhase::failed("a"));
    service().setPhase(UpdatePhase::failed("b"));
    // Out of six writes two repeat the value before them. Downloading at 0.5, at 0.51, and the
    // failures "a" and "b" remain, so progress and message count as part of the value.
    EXPECT_EQ(phase.count(), 4);

    // The same offer from two checks: told once. The check's writes come in order.
    QStringList order;
    // Three connections append to one list, because separate spies can count signals but cannot
    // show their order relative to each other.
    QObject::connect(&service(), &UpdateService::availableChanged, [&] { order << "available"; });
    QObject::connect(&service(), &UpdateService::lastCheckedChanged, [&] { order << "checked"; });
    QObject::connect(&service(), &UpdateService::phaseChanged, [&] { order << "phase"; });
    reply(R"({"update_available": true, "latest": {"version": "2.0"}})");
    service().checkForUpdates(false);
    settle();
    // Checking comes first and idle last, so a listener that waits for the phase to return to idle
    // finds the new offer and date already in place.
    EXPECT_EQ(order, (QStringList{"phase", "available", "checked", "phase"}));
    // Without this second both checks would record the same date, and an equal value notifies
    // nobody. It lets the date signal twice while the unchanged offer signals once.
    time.advance(1s);
    service().checkForUpdates(false);
    settle();
    EXPECT_EQ(available.count(), 1);
    EXPECT_EQ(checked.count(), 2);

    // The banner.
    EXPECT_TRUE(service().shouldShowBanner());
    service().dismissBanner();
    // The version is already dismissed, so the second call changes nothing, as the single signal
    // below confirms.
    service().dismissBanner();
    EXPECT_FALSE(service().shouldShowBanner());
    EXPECT_EQ(service().dismissedVersion(), QStringLiteral("2.0"));
    EXPECT_EQ(defaults.stringValue(UpdateService::kDismissedKey), QStringLiteral("2.0"));
    EXPECT_EQ(dismissed.count(), 1);
    // Dismissal applies to one version, so the banner hidden for 2.0 comes back for 2.1.
    reply(R"({"update_available": true, "latest": {"version": "2.1"}})");
    service().checkForUpdates(true);
    settle();
    EXPECT_TRUE(service().shouldShowBanner());
    // A reply of 204 clears the offer, which hides the banner although 2.1 was not dismissed.
    reply({}, 204);
    service().checkForUpdates(true);
    settle();
    EXPECT_FALSE(service().hasUpdate());
    EXPECT_FALSE(service().shouldShowBanner());
    service().dismissBanner();  // nothing on offer: nothing changes
    // The dismissed version outlasts the offer it belonged to, and dismissing with no offer must
    // not overwrite it with an empty one.
    EXPECT_EQ(service().dismissedVersion(), QStringLiteral("2.0"));
}

}  // namespace

// A failure is shown as one sentence: a lead and a system's description without its full stop
// get one; text that ends a sentence already keeps its own end.
TEST(UpdatePhaseText, AFailureEndsWithOneFullStop) {
    // A question mark and an ellipsis count as endings, but a closing bracket does not, so "(code
    // 5)" gets a full stop. A lead with nothing after it loses its trailing space and keeps its
    // own stop, and an empty message stays empty instead of becoming a lone full stop.
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"Couldn't check for updates. Connection refused",
         "Couldn't check for updates. Connection refused."},
        {"Couldn't check for updates. ", "Couldn't check for updates."},
        {"Download failed. Host not found.", "Download failed. Host not found."},
        {"Update failed. Is the disk full?", "Update failed. Is the disk full?"},
        {"Update failed. (code 5)", "Update failed. (code 5)."},
        {"Something went wrong\u2026", "Something went wrong\u2026"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdatePhase::failed(QString::fromUtf8(c.message)).message(),
                  QString::fromUtf8(c.shown))
            << c.message;
}
