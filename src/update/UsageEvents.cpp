/*
 * Builds the JSON body of a launch event and posts usage events to the configured vendor server. A
 * post needs the diagnostics setting switched on, a base URL and a usable token; otherwise no
 * request is made.
 */
#include "update/UsageEvents.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "platform/UserDefaults.h"
#include "update/VendorServer.h"

namespace velnor::update {

namespace {
const QString kShareDiagnosticsKey = QStringLiteral("shareDiagnosticsEnabled");
constexpr int kTimeoutMs = 60'000;
}  // namespace

// Tries the display name, then the application name, then a fixed word, so the event's app field
// is not blank even before an application object exists.
QString appDisplayName() {
    if (const QCoreApplication* app = QCoreApplication::instance()) {
        // QGuiApplication's property; a core application has none.
        const QString display = app->property("applicationDisplayName").toString();
        if (!display.isEmpty())
            return display;
        if (!QCoreApplication::applicationName().isEmpty())
            return QCoreApplication::applicationName();
    }
    return QStringLiteral("App");
}

QJsonObject launchEventBody() {
    return QJsonObject{
        {QStringLiteral("app"), appDisplayName()},
        {QStringLiteral("country"), QString()},
        {QStringLiteral("device_family"), QStringLiteral("Linux")},
        {QStringLiteral("metrics"), QJsonObject{{QStringLiteral("sessions"), 1},
                                                {QStringLiteral("crashes"), 0},
                                                {QStringLiteral("active_devices"), 1}}},
    };
}

// Looks at the server settings only: true here does not mean that postUsageEvent will send, as
// that also needs the diagnostics setting.
bool canSendUsageEvents(const platform::UserDefaults& defaults) {
    const VendorServer server = VendorServer::configured(defaults);
    return !server.baseUrl.isEmpty() && VendorServer::isUsableToken(server.token);
}

// Returns null when nothing was sent, so callers must check. A returned reply deletes itself after
// finishing: callers must neither delete it nor keep the pointer beyond its finished signal.
QNetworkReply* postUsageEvent(platform::UserDefaults& defaults, QNetworkAccessManager& network,
                              const QString& path, const QJsonObject& body) {
    // An unset preference counts as off.
    if (!defaults.boolValue(kShareDiagnosticsKey, false))
        return nullptr;
    const VendorServer server = VendorServer::configured(defaults);
    if (server.baseUrl.isEmpty() || !VendorServer::isUsableToken(server.token))
        return nullptr;

    QNetworkRequest request(server.endpoint(path));
    // 60,000 ms is one minute without any bytes transferred, after which the request is aborted
    // and still emits finished, so the reply is cleaned up then too.
    request.setTransferTimeout(kTimeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader(QByteArrayLiteral("X-VLN-Log-Key"), server.token);
    // The token goes to the configured host only, never on to wherever a redirect points.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply =
        network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    // Deletion waits for the event loop, so a caller's own directly connected finished handlers
    // can still read the reply, even though they were connected after this one.
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    return reply;
}

}  // namespace velnor::update
