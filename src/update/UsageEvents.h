#pragma once

#include <QJsonObject>
#include <QString>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace velnor::platform {
class UserDefaults;
}

namespace velnor::update {

// Hands a usage event (path and JSON body) to the vendor's event service.
using UsageEventSender = std::function<void(const QString& path, const QJsonObject& body)>;

// The application's display name: the GUI application's display name, else its name, else
// "App".
QString appDisplayName();

// The body of the event posted at every launch.
QJsonObject launchEventBody();

// Whether usage events can go anywhere: an allowed server address and a usable event token are
// configured. Without them the diagnostics switch has nothing to turn on.
bool canSendUsageEvents(const platform::UserDefaults& defaults);
// What the diagnostics controls say in that case.
inline const QString kNoDiagnosticsServerText = QStringLiteral(
    "No diagnostics server is configured for this copy of Velnor, so it never sends diagnostics.");

// Posts `body` as JSON to `path` on the vendor's server, only while "shareDiagnosticsEnabled" is
// on and an allowed address and a usable token are configured. Does not wait: the answer and
// any error are ignored. Returns the request under way (owned by the network manager, deleted
// when it ends), or null when nothing was sent.
QNetworkReply* postUsageEvent(platform::UserDefaults& defaults, QNetworkAccessManager& network,
                              const QString& path, const QJsonObject& body);

}  // namespace velnor::update
