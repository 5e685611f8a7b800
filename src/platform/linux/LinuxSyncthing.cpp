/*
 * Finds which Syncthing folder holds a path by reading the user's settings files, and talks to
 * Syncthing's REST interface over a loopback address or a Unix socket. UserSyncthing hands both
 * parts to a SyncthingLink and feeds it root changes and the files the two stores write. Each
 * request is one new connection that goes through connectTo(), sendAll() and parseAnswer() under a
 * single deadline. The sockets do not block, but the calls do: they wait in poll() until the
 * answer or the deadline, so they belong on a thread that may wait.
 */
#include "platform/linux/LinuxSyncthing.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/HomeFolder.h"
#include "platform/SyncFolder.h"
#include "platform/linux/SyncFolderKeyValueStore.h"
#include "platform/linux/SyncFolderRecordStore.h"

namespace velnor::platform {

namespace {

// A settings file of at most the cap, or nothing.
std::optional<QByteArray> readCapped(const QString& path) {
    // O_NONBLOCK lets the open return at once on a FIFO without a writer; the S_ISREG test below
    // then turns it away.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> out;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= syncthing::kMaxConfigBytes) {
        // One byte more than the cap, so a file that grew after fstat() shows itself by filling
        // the extra byte.
        QByteArray data(qsizetype(syncthing::kMaxConfigBytes) + 1, Qt::Uninitialized);
        qsizetype have = 0;
        bool failed = false;
        while (have < data.size()) {
            const ssize_t n = ::read(fd, data.data() + have, size_t(data.size() - have));
            if (n < 0 && errno == EINTR)
                continue;
            // A read error drops the whole file, since half a settings file could miss folders.
            if (n < 0)
                failed = true;
            if (n <= 0)
                break;
            have += n;
        }
        // Grown past the cap since the size was taken: not read either.
        if (!failed && have <= syncthing::kMaxConfigBytes) {
            data.truncate(have);
            out = std::move(data);
        }
    }
    ::close(fd);
    return out;
}

// canonicalFilePath() is empty for a path that does not exist; the path as given then stands, so
// it can still be compared.
QString canonical(const QString& path) {
    const QString real = QFileInfo(path).canonicalFilePath();
    return real.isEmpty() ? path : real;
}

// Waits until the socket is ready for `events` or the deadline passes.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline) {
    // A deadline that never expires reports -1 as its remaining time and so counts as passed here:
    // callers must give a finite one.
    for (;;) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return false;
        pollfd p{fd, events, 0};
        // Waits in slices of at most a second, which also keeps the value within int; a slice
        // without an event returns 0 and the loop looks at the deadline again.
        const int n = ::poll(&p, 1, int(std::min<qint64>(left, 1000)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        // Errors and hang-ups wake poll() too, so true means that the next socket call will not
        // wait, not that it will succeed.
        if (n > 0)
            return true;
    }
}

// A connected socket to the address, or -1 with `refused` telling whether nothing listens there
// (rather than no answer in time).
int connectTo(const SyncthingAddress& api, const QDeadlineTimer& deadline, bool& refused) {
    // Stays false for an address that cannot be used at all, so the caller reads that as "cannot
    // tell", not as "not running".
    refused = false;
    sockaddr_storage storage{};
    socklen_t length = 0;
    int family = 0;
    if (!api.socketPath.isEmpty()) {
        const QByteArray path = QFile::encodeName(api.socketPath);
        auto* un = reinterpret_cast<sockaddr_un*>(&storage);
        // A path must leave room for its terminator. The zeroed storage supplies that byte, and
        // the length below counts it: "/run/st.sock" has 12 characters, so 2 + 12 + 1 = 15.
        if (path.size() >= qsizetype(sizeof un->sun_path))
            return -1;
        un->sun_family = AF_UNIX;
        std::memcpy(un->sun_path, path.constData(), size_t(path.size()));
        length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(path.size()) + 1);
        family = AF_UNIX;
    } else {
        // Checked again here: whatever the caller made, the key never leaves this machine.
        if (!syncthing::isLoopbackHost(api.host) || api.port == 0)
            return -1;
        const QByteArray host = api.host.toLatin1();
        auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
        // inet_pton() takes numeric addresses and looks up no names, so a host given as a name
        // ends in the -1 below.
        if (::inet_pton(AF_INET, host.constData(), &v4->sin_addr) == 1) {
            v4->sin_family = AF_INET;
            v4->sin_port = htons(api.port);
            length = sizeof(sockaddr_in);
            family = AF_INET;
        } else if (::inet_pton(AF_INET6, host.constData(), &v6->sin6_addr) == 1) {
            v6->sin6_family = AF_INET6;
            v6->sin6_port = htons(api.port);
            length = sizeof(sockaddr_in6);
            family = AF_INET6;
        } else {
            return -1;
        }
    }
    const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&storage), length) == 0)
        return fd;
    // Holds the outcome for `refused` below: first what connect() said, then what SO_ERROR says.
    // After a timeout it is still EINPROGRESS, so that does not count as refused.
    int error = errno;
    if ((error == EINPROGRESS || error == EAGAIN) && waitFor(fd, POLLOUT, deadline)) {
        socklen_t size = sizeof error;
        // Being writable says only that the attempt is over; SO_ERROR says how it ended.
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
            return fd;
    }
    // A port nobody listens on, or a socket file that is missing or has no server behind it.
    refused = error == ECONNREFUSED || (family == AF_UNIX && error == ENOENT);
    ::close(fd);
    return -1;
}

// send() may take just part of the data, so the loop goes on from `sent`. False can therefore mean
// that some of the request has gone out.
bool sendAll(int fd, const QByteArray& data, const QDeadlineTimer& deadline) {
    qsizetype sent = 0;
    while (sent < data.size()) {
        // Without MSG_NOSIGNAL, a peer that has closed the connection would raise SIGPIPE, which
        // ends the process by default.
        const ssize_t n =
            ::send(fd, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN && waitFor(fd, POLLOUT, deadline))
            continue;
        return false;
    }
    return true;
}

// The status and body of a whole answer, or status 0. `closed`: the connection has ended
// (before that, only a Content-Length can make the answer whole).
SyncthingRestApi::Answer parseAnswer(const QByteArray& data, bool closed) {
    // The status is set last, so every early return reads as "not whole yet". With
    // "Content-Length: 5" and "hel" received, the status stays 0; once "lo" arrives, the same call
    // on the longer data gives the answer.
    SyncthingRestApi::Answer out;
    const qsizetype end = data.indexOf("\r\n\r\n");
    if (end < 0 || !data.startsWith("HTTP/1."))
        return out;
    const QList<QByteArray> lines = data.left(end).split('\n');
    // "HTTP/1.0 200 OK" splits into three parts, and the second is the code. The reason text may
    // be missing.
    const QList<QByteArray> status = lines.first().trimmed().split(' ');
    bool ok = false;
    const int code = status.size() >= 2 ? status[1].toInt(&ok) : 0;
    if (!ok || code < 100 || code > 999)
        return out;
    // -1 means that no length was given, which differs from a length of 0: that one makes an empty
    // body whole at once.
    qsizetype length = -1;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length") {
            bool numeric = false;
            length = line.mid(colon + 1).trimmed().toLongLong(&numeric);
            if (!numeric || length < 0)
                return out;
        }
    }
    const QByteArray body = data.mid(end + 4);
    if (length >= 0) {
        if (body.size() < length)
            return out;
        // Bytes beyond the stated length are not part of the body.
        out.body = body.left(length);
    } else {
        if (!closed)
            return out;
        out.body = body;
    }
    out.status = code;
    return out;
}

// Encodes everything but letters, digits and "-._~", so an ID or path cannot add a parameter or
// break the request line: "a b&c" becomes "a%20b%26c".
QByteArray escaped(const QString& text) {
    return QUrl::toPercentEncoding(text);
}

// A status other than 200, broken JSON and a top-level array all give nullopt, so callers have one
// failure to handle.
std::optional<QJsonObject> jsonObject(const SyncthingRestApi::Answer& answer) {
    if (answer.status != 200)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(answer.body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

}  // namespace

UserSyncthing::UserSyncthing(SyncthingConfigFiles config, Clock& clock, Scheduler& scheduler,
                             SyncFolder& folder, SyncFolderKeyValueStore& shared,
                             SyncFolderRecordStore& records)
    : link_(std::make_shared<const SyncthingConfigFiles>(std::move(config)),
            std::make_shared<SyncthingRestApi>(), clock, scheduler, worker_) {
    // The signal reports later changes only, so the present root is handed over first.
    link_.setRoot(folder.root());
    QObject::connect(&folder, &SyncFolder::rootChanged, &link_, &SyncthingLink::setRoot);
    QObject::connect(&shared, &SyncFolderKeyValueStore::ownFileWritten, &link_,
                     &SyncthingLink::fileChanged);
    QObject::connect(&records, &SyncFolderRecordStore::fileWritten, &link_,
                     &SyncthingLink::fileChanged);
}

SyncthingConfigFiles::SyncthingConfigFiles(QStringList files, QString home)
    : files_(std::move(files)), home_(std::move(home)) {}

// The order matters: folderHolding() goes through the files in turn and stops at the first that
// matches, so the state folder comes before the config folder.
QStringList SyncthingConfigFiles::userFiles(const QString& stateHome, const QString& configHome,
                                            const QString& home) {
    // Only absolute XDG values count, as the XDG rules say.
    const auto base = [&](const QString& value, const QString& fallback) {
        // An unset variable is empty and so not absolute; for the home "/home/u" the first file is
        // then "/home/u/.local/state/syncthing/config.xml".
        return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : home + fallback;
    };
    return {
        base(stateHome, QStringLiteral("/.local/state")) + QStringLiteral("/syncthing/config.xml"),
        base(configHome, QStringLiteral("/.config")) + QStringLiteral("/syncthing/config.xml")};
}

SyncthingConfigFiles SyncthingConfigFiles::forUser() {
    const QString home = homePath();
    return SyncthingConfigFiles(userFiles(qEnvironmentVariable("XDG_STATE_HOME"),
                                          qEnvironmentVariable("XDG_CONFIG_HOME"), home),
                                home);
}

std::optional<SyncthingFolder> SyncthingConfigFiles::folderHolding(const QString& path) const {
    const QString target = canonical(path);
    for (const QString& file : files_) {
        // Read afresh on each call, so changed settings count at once. A file that is missing, too
        // large or does not parse is passed over for the next.
        const std::optional<QByteArray> xml = readCapped(file);
        if (!xml)
            continue;
        std::optional<SyncthingSettings> settings = syncthing::parseConfig(*xml, home_);
        if (!settings)
            continue;
        // Links on either side are looked through: the folders are compared as they are on disk.
        SyncthingSettings real = *settings;
        for (SyncthingSettings::Folder& folder : real.folders)
            folder.path = canonical(folder.path);
        if (auto found = syncthing::folderHolding(real, target))
            return found;
        // Then the paths as written. If "/home/u/Sync" links to "/data/sync", a file not yet made
        // there has no real path, so it stays under "/home/u/Sync" and matches only here.
        if (auto found = syncthing::folderHolding(*settings, path))
            return found;
    }
    return std::nullopt;
}

// `target` goes into the request line as given, so callers must escape what they put there.
// Failures after connecting come back as status 0 with `refused` false.
SyncthingRestApi::Answer SyncthingRestApi::exchange(const SyncthingAddress& api,
                                                    const QByteArray& method,
                                                    const QByteArray& target,
                                                    std::chrono::milliseconds timeout,
                                                    qsizetype maxBytes) {
    // One deadline covers connecting, sending and receiving, so a server that sends a little at a
    // time cannot stretch the call.
    const QDeadlineTimer deadline(timeout);
    bool refused = false;
    const int fd = connectTo(api, deadline, refused);
    if (fd < 0)
        return Answer{0, {}, refused};
    // An IPv6 address needs brackets to keep its colons apart from the port, as in "[::1]:8384".
    QByteArray host;
    if (!api.socketPath.isEmpty())
        host = "localhost";
    else if (api.host.contains(u':'))
        host = "[" + api.host.toLatin1() + "]:" + QByteArray::number(api.port);
    else
        host = api.host.toLatin1() + ':' + QByteArray::number(api.port);
    // HTTP/1.0: the answer is never chunked and the connection ends with it.
    const QByteArray request = method + ' ' + target + " HTTP/1.0\r\nHost: " + host +
                               "\r\nX-API-Key: " + api.apiKey +
                               "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    Answer answer;
    if (sendAll(fd, request, deadline)) {
        QByteArray data;
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n > 0) {
                data.append(chunk, qsizetype(n));
                // The cap covers headers and body together and is tested before parsing, so even a
                // complete answer beyond it is dropped with status 0.
                if (data.size() > maxBytes)
                    break;
                // Tried after each chunk, so an answer with a length is returned without waiting
                // for the server to close.
                if (Answer whole = parseAnswer(data, false); whole.status) {
                    answer = std::move(whole);
                    break;
                }
                continue;
            }
            if (n == 0) {
                answer = parseAnswer(data, true);
                break;
            }
            if (errno == EINTR)
                continue;
            // EAGAIN just means nothing has arrived yet. Another error or a passed deadline leaves
            // status 0, and the partial data is dropped.
            if (errno != EAGAIN || !waitFor(fd, POLLIN, deadline))
                break;
        }
    }
    ::close(fd);
    return answer;
}

bool SyncthingRestApi::rescan(const SyncthingAddress& api, const QString& folderID,
                              const QString& subPath) {
    QByteArray target = "/rest/db/scan?folder=" + escaped(folderID);
    // Without a sub path the request names the whole folder. Slashes are escaped as well: "a/b" is
    // sent as "a%2Fb".
    if (!subPath.isEmpty())
        target += "&sub=" + escaped(subPath);
    return exchange(api, "POST", target).status == 200;
}

SyncthingApi::Devices SyncthingRestApi::otherDevices(const SyncthingAddress& api,
                                                     const QString& folderID) {
    using Reply = Devices::Reply;
    // Both requests share this time: if the first takes 300 ms, the second has 300 ms less. The
    // minimum of 1 ms keeps the timeout above zero when the time is used up.
    const QDeadlineTimer deadline(kCheckTimeout);
    const auto ask = [&](const QByteArray& target) {
        return exchange(api, "GET", target,
                        std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime())));
    };
    const Answer folderAnswer = ask("/rest/config/folders/" + escaped(folderID));
    // Only a refused connection proves that nothing is running; a timeout or an odd answer gives
    // cannotTell.
    if (folderAnswer.refused)
        return {Reply::notRunning, 0};
    const std::optional<QJsonObject> folder = jsonObject(folderAnswer);
    if (!folder || !folder->value(u"devices").isArray())
        return {Reply::cannotTell, 0};
    const Answer statusAnswer = ask("/rest/system/status");
    if (statusAnswer.refused)
        return {Reply::notRunning, 0};
    const std::optional<QJsonObject> status = jsonObject(statusAnswer);
    const QString me = status ? status->value(u"myID").toString() : QString();
    // Without its own ID this device could not be left out below and would count as another one.
    if (me.isEmpty())
        return {Reply::cannotTell, 0};
    int others = 0;
    // The folder's list may name this device too: with devices A, B and C and myID A, the count is
    // 2. Entries without an ID are skipped.
    for (const QJsonValue device : folder->value(u"devices").toArray()) {
        const QString id = device.toObject().value(u"deviceID").toString();
        if (!id.isEmpty() && id != me)
            ++others;
    }
    return {Reply::counted, others};
}

}  // namespace velnor::platform
