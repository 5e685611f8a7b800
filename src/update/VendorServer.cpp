/*
 * Turns the configured address and token into a VendorServer and judges what may be used. An
 * address that fails isAllowedAddress leaves baseUrl empty, while the token is copied as it is, so
 * isUsableToken has to be asked separately before the token goes into a header.
 */
#include "update/VendorServer.h"

#include <QHostAddress>

#include "platform/UserDefaults.h"

#ifndef VELNOR_UPDATE_SERVER_URL
#define VELNOR_UPDATE_SERVER_URL ""
#endif
#ifndef VELNOR_USAGE_EVENT_TOKEN
#define VELNOR_USAGE_EVENT_TOKEN ""
#endif

namespace velnor::update {

VendorServer VendorServer::configured(const platform::UserDefaults& defaults) {
    const QString url = defaults.contains(kURLKey) ? defaults.stringValue(kURLKey)
                                                   : QString::fromUtf8(VELNOR_UPDATE_SERVER_URL);
    const QString token = defaults.contains(kTokenKey)
                              ? defaults.stringValue(kTokenKey)
                              : QString::fromUtf8(VELNOR_USAGE_EVENT_TOKEN);
    VendorServer server;
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (isAllowedAddress(parsed))
        server.baseUrl = parsed;
    server.token = token.toUtf8();
    return server;
}

bool VendorServer::isAllowedAddress(const QUrl& url) {
    return isAllowedTransferAddress(url) && !url.hasQuery() && !url.hasFragment();
}

bool VendorServer::isAllowedTransferAddress(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    // The name is compared directly because QHostAddress reads only numeric addresses and would be
    // null for it.
    if (url.host() == QLatin1String("localhost"))
        return true;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

bool VendorServer::isUsableToken(const QByteArray& token) {
    if (token.isEmpty())
        return false;
    // Where char is signed, bytes from 0x80 up are negative and fail the first comparison; where
    // it is unsigned, the second catches them.
    for (char c : token)
        if (c <= 0x20 || c >= 0x7f)
            return false;
    return true;
}

QUrl VendorServer::endpoint(const QString& path) const {
    QUrl url = baseUrl;
    QString base = url.path();
    // `path` brings its own leading slash: base "/api/" and path "/events" give "/api/events",
    // without a doubled slash.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + path);
    return url;
}

}  // namespace velnor::update
