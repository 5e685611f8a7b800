/*
 * Reads Syncthing's XML settings into folders and a local REST address, and matches paths against
 * those folders. parseConfig() walks the top-level elements, passing folder paths through
 * expandedPath() and the gui element through readGui(), which hands the address text to
 * localAddress(). A refused address leaves only the REST part empty; the folders stay usable.
 * folderHolding() works on the parsed result alone, so nothing here touches the disk or the
 * network.
 */
#include "platform/Syncthing.h"

#include <arpa/inet.h>

#include <QDir>
#include <QXmlStreamReader>

namespace velnor::platform::syncthing {

namespace {

// With home "/home/u", "~/Sync" loses its "~" and becomes "/home/u/Sync". A "~name/Sync" is not
// expanded, so it fails the absolute test and gives an empty path.
QString expandedPath(const QString& raw, const QString& home) {
    QString path = raw.trimmed();
    if (path == u"~")
        path = home;
    else if (path.startsWith(u"~/"))
        path = home + path.mid(1);
    if (!QDir::isAbsolutePath(path) || path.contains(QChar(0)))
        return {};
    return QDir::cleanPath(path);
}

bool isTrue(QStringView value) {
    return value.compare(u"true", Qt::CaseInsensitive) == 0;
}

// The <gui> element: its switches, address and key. The reader stands on its start.
std::optional<SyncthingAddress> readGui(QXmlStreamReader& xml) {
    const QXmlStreamAttributes attributes = xml.attributes();
    const bool enabled = !attributes.hasAttribute(QLatin1String("enabled")) ||
                         isTrue(attributes.value(QLatin1String("enabled")));
    const bool tls = attributes.hasAttribute(QLatin1String("tls")) &&
                     isTrue(attributes.value(QLatin1String("tls")));
    QString address;
    QByteArray key;
    // The children may come in any order, so the checks wait until the loop has read to the end of
    // the element. This also leaves the reader where parseConfig() goes on to the next sibling.
    while (xml.readNextStartElement()) {
        if (xml.name() == u"address")
            address = xml.readElementText().trimmed();
        else if (xml.name() == u"apikey")
            key = xml.readElementText().trimmed().toUtf8();
        else
            xml.skipCurrentElement();
    }
    if (!enabled || tls || key.isEmpty())
        return std::nullopt;
    // A key that could end the header line it travels in is not sent.
    for (const char c : key) {
        if (uchar(c) < 0x21 || uchar(c) > 0x7e)
            return std::nullopt;
    }
    std::optional<SyncthingAddress> api = localAddress(address);
    if (api)
        api->apiKey = std::move(key);
    return api;
}

}  // namespace

bool isLoopbackHost(const QString& host) {
    const QByteArray text = host.toLatin1();
    in_addr v4{};
    if (::inet_pton(AF_INET, text.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, text.constData(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

std::optional<SyncthingAddress> localAddress(const QString& guiAddress) {
    SyncthingAddress out;
    QString text = guiAddress.trimmed();
    if (text.startsWith(u"unix://")) {
        text = text.mid(7);
        if (!text.startsWith(u'/'))
            return std::nullopt;
    }
    if (text.startsWith(u'/')) {
        if (text.contains(QChar(0)))
            return std::nullopt;
        out.socketPath = QDir::cleanPath(text);
        return out;
    }
    // host:port, the host of an IPv6 address in brackets.
    QString host;
    QString port;
    if (text.startsWith(u'[')) {
        // In "[::1]:8384" the closing bracket is at 4: the host is the 3 characters after "[",
        // "::1", and the port starts at 6.
        const qsizetype close = text.indexOf(u"]:");
        if (close < 0)
            return std::nullopt;
        host = text.mid(1, close - 1);
        port = text.mid(close + 2);
    } else {
        const qsizetype colon = text.lastIndexOf(u':');
        // Exactly one colon is accepted, so an IPv6 address without brackets is refused rather
        // than split at a guess.
        if (colon < 0 || text.indexOf(u':') != colon)
            return std::nullopt;
        host = text.left(colon);
        port = text.mid(colon + 1);
    }
    bool ok = false;
    const uint number = port.toUInt(&ok);
    if (!ok || number == 0 || number > 65535 || port.startsWith(u'+'))
        return std::nullopt;
    // The name is never looked up: it stands for the loopback address.
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        host = QStringLiteral("127.0.0.1");
    if (!isLoopbackHost(host))
        return std::nullopt;
    out.host = host;
    out.port = quint16(number);
    return out;
}

std::optional<SyncthingSettings> parseConfig(const QByteArray& xml, const QString& home) {
    if (xml.size() > kMaxConfigBytes)
        return std::nullopt;
    QXmlStreamReader reader(xml);
    if (!reader.readNextStartElement() || reader.name() != u"configuration")
        return std::nullopt;
    SyncthingSettings out;
    while (reader.readNextStartElement()) {
        if (reader.name() == u"folder") {
            const QXmlStreamAttributes attributes = reader.attributes();
            const QString id = attributes.value(QLatin1String("id")).toString();
            const QString path =
                expandedPath(attributes.value(QLatin1String("path")).toString(), home);
            if (!id.isEmpty() && !path.isEmpty())
                out.folders.push_back({id, path});
            // Without this the next call would step into the folder's own children and end the
            // loop at its closing tag, losing the elements after it.
            reader.skipCurrentElement();
        } else if (reader.name() == u"gui") {
            out.api = readGui(reader);
        } else {
            reader.skipCurrentElement();
        }
    }
    // Whatever came before a fault, a settings file that is not whole is not used.
    while (!reader.atEnd() && !reader.hasError())
        reader.readNext();
    if (reader.hasError())
        return std::nullopt;
    return out;
}

std::optional<SyncthingFolder> folderHolding(const SyncthingSettings& settings,
                                             const QString& path) {
    const SyncthingSettings::Folder* best = nullptr;
    for (const SyncthingSettings::Folder& folder : settings.folders) {
        // The added "/" makes "/data/sync" hold "/data/sync/a" but not "/data/sync2". The folder
        // "/" is tested by itself because adding a slash would give "//".
        const bool holds =
            path == folder.path || folder.path == u"/" || path.startsWith(folder.path + u'/');
        // Among nested folders the longest path is the deepest; on equal paths the first stays.
        if (holds && (!best || folder.path.size() > best->path.size()))
            best = &folder;
    }
    if (!best)
        return std::nullopt;
    SyncthingFolder out;
    out.id = best->id;
    out.path = best->path;
    // For "/data/sync/app" in "/data/sync", which is 10 characters long, mid(11) skips the slash
    // too and leaves "app".
    if (path != best->path)
        out.subPath = best->path == u"/" ? path.mid(1) : path.mid(best->path.size() + 1);
    out.api = settings.api;
    return out;
}

}  // namespace velnor::platform::syncthing
