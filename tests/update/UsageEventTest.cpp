#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include "platform/UserDefaults.h"
#include "support/LoopbackHttpServer.h"
#include "update/UsageEvents.h"
#include "update/VendorServer.h"

using namespace velnor;
using update::VendorServer;

namespace {

const QByteArray kToken = "3f2a9c1e-55b0-4d7e-9a61-0c8e2b7d4f19";

using test::LoopbackHttpServer;
using test::processEventsUntil;

class UsageEventTest : public ::testing::Test {
protected:
    void configure(const QString& url, const QByteArray& token = kToken) {
        defaults.setValue(QStringLiteral("shareDiagnosticsEnabled"), true);
        defaults.setValue(VendorServer::kURLKey, url);
        defaults.setValue(VendorServer::kTokenKey, QString::fromLatin1(token));
    }

    void SetUp() override {
        server.setReply(QStringLiteral("/api/events"), LoopbackHttpServer::json({}, 204));
        server.setReply(QStringLiteral("/base/api/events"), LoopbackHttpServer::json({}, 204));
    }

    platform::MemoryUserDefaults defaults;
    QNetworkAccessManager network;
    LoopbackHttpServer server;
};

TEST_F(UsageEventTest, PostsTheLaunchEventWithItsHeaders) {
    configure(server.url(QStringLiteral("/base/")).toString());
    const QJsonObject body = update::launchEventBody();
    ASSERT_TRUE(update::postUsageEvent(defaults, network, QStringLiteral("/api/events"), body));
    ASSERT_TRUE(server.waitForRequests(1));

    const LoopbackHttpServer::Request& r = server.requests().front();
    EXPECT_EQ(r.method, QByteArray("POST"));
    EXPECT_EQ(r.target, QByteArray("/base/api/events"));
    EXPECT_EQ(r.headers.value("content-type"), QByteArray("application/json"));
    EXPECT_EQ(r.headers.value("x-vln-log-key"), kToken);
    const QJsonObject sent = QJsonDocument::fromJson(r.body).object();
    EXPECT_EQ(sent, body);
    EXPECT_EQ(sent.value("app").toString(), update::appDisplayName());
    EXPECT_EQ(sent.value("country").toString(QStringLiteral("x")), QString());
    EXPECT_EQ(sent.value("device_family").toString(), QStringLiteral("Linux"));
    EXPECT_EQ(sent.value("metrics").toObject(),
              (QJsonObject{{"sessions", 1}, {"crashes", 0}, {"active_devices", 1}}));
    // Whole numbers, as written.
    EXPECT_TRUE(r.body.contains("\"sessions\":1"));
}

TEST_F(UsageEventTest, NothingIsSentWithoutConsentAddressOrUsableToken) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
        bool canSend;  // somewhere to send to, consent aside
    };
    const Case cases[] = {
        {"sharing off",
         [&] { defaults.setValue(QStringLiteral("shareDiagnosticsEnabled"), false); }, true},
        {"sharing absent", [&] { defaults.remove(QStringLiteral("shareDiagnosticsEnabled")); },
         true},
        {"empty address", [&] { defaults.setValue(VendorServer::kURLKey, QString()); }, false},
        {"plain http elsewhere",
         [&] { defaults.setValue(VendorServer::kURLKey, QStringLiteral("http://example.com")); },
         false},
        {"empty token", [&] { defaults.setValue(VendorServer::kTokenKey, QString()); }, false},
        {"token breaking the header",
         [&] { defaults.setValue(VendorServer::kTokenKey, QStringLiteral("abc\r\nX-Other: 1")); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        configure(server.root());
        EXPECT_TRUE(update::canSendUsageEvents(defaults));
        c.setUp();
        EXPECT_EQ(update::canSendUsageEvents(defaults), c.canSend);
        EXPECT_EQ(update::postUsageEvent(defaults, network, QStringLiteral("/api/events"),
                                         update::launchEventBody()),
                  nullptr);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(UsageEventTest, ADeadOrRedirectingEndpointChangesNothing) {
    // A redirect is not followed: the token goes to the configured host only.
    LoopbackHttpServer elsewhere;
    LoopbackHttpServer redirecting;
    redirecting.setReply(
        QStringLiteral("/api/events"),
        LoopbackHttpServer::redirect(307, elsewhere.url(QStringLiteral("/api/events")).toString()));
    configure(redirecting.root());
    QPointer<QNetworkReply> reply = update::postUsageEvent(
        defaults, network, QStringLiteral("/api/events"), update::launchEventBody());
    ASSERT_TRUE(reply);
    ASSERT_TRUE(processEventsUntil([&] { return reply.isNull(); }));  // finished and cleaned up
    EXPECT_EQ(redirecting.requests().size(), 1u);
    EXPECT_EQ(elsewhere.connections(), 0);

    // Nobody listening.
    quint16 deadPort = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        deadPort = probe.serverPort();
    }
    configure(QStringLiteral("http://127.0.0.1:%1").arg(deadPort));
    reply = update::postUsageEvent(defaults, network, QStringLiteral("/api/events"),
                                   update::launchEventBody());
    ASSERT_TRUE(reply);
    EXPECT_TRUE(processEventsUntil([&] { return reply.isNull(); }));
}

TEST(VendorServer, OnlyHttpsOrLoopbackAddresses) {
    const std::pair<const char*, bool> cases[] = {
        {"https://events.example.com", true},
        {"https://events.example.com/prefix", true},
        {"http://127.0.0.1:8080", true},
        {"http://localhost:9", true},
        {"http://[::1]:8080", true},
        {"http://events.example.com", false},
        {"http://10.0.0.1", false},
        {"ftp://events.example.com", false},
        {"https://user:secret@events.example.com", false},
        {"https://events.example.com/?x=1", false},
        {"https://", false},
        {"events.example.com", false},
        {"", false},
    };
    for (const auto& [text, allowed] : cases)
        EXPECT_EQ(VendorServer::isAllowedAddress(QUrl(QString::fromLatin1(text))), allowed) << text;

    platform::MemoryUserDefaults defaults;
    defaults.setValue(VendorServer::kURLKey, QStringLiteral("https://events.example.com/v1/"));
    EXPECT_EQ(VendorServer::configured(defaults).endpoint(QStringLiteral("/api/events")),
              QUrl(QStringLiteral("https://events.example.com/v1/api/events")));
    defaults.setValue(VendorServer::kURLKey, QStringLiteral("http://events.example.com"));
    EXPECT_TRUE(VendorServer::configured(defaults).baseUrl.isEmpty());
}

}  // namespace
