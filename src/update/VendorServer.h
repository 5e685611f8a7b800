#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace velnor::platform {
class UserDefaults;
}

namespace velnor::update {

// Where the vendor's web service is and the access token its event endpoint wants. Both come from
// the build, and a user-defaults key may override each. The token is never logged or shown.
struct VendorServer {
    static inline const QString kURLKey = QStringLiteral("velnor.server.url");
    static inline const QString kTokenKey = QStringLiteral("velnor.server.eventToken");

    QUrl baseUrl;  // empty when none is configured or the configured one is not allowed
    QByteArray token;

    // The build's values with the user-defaults overrides (a stored key wins, even when empty).
    static VendorServer configured(const platform::UserDefaults& defaults);
    // Only https addresses with a host, or plain http to this machine (for tests).
    static bool isAllowedAddress(const QUrl& url);
    // The same for an address the updater fetches from (a download, a redirect's target),
    // which may carry a query.
    static bool isAllowedTransferAddress(const QUrl& url);
    // A token that can travel in a header: printable ASCII, no blanks.
    static bool isUsableToken(const QByteArray& token);

    // The address with `path` appended to the base address's path.
    QUrl endpoint(const QString& path) const;
};

}  // namespace velnor::update
