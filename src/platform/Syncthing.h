#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <optional>
#include <vector>

namespace velnor::platform {

// Syncthing, a sync tool the user may run on this machine: which of its folders holds a path,
// and how its REST interface on this machine is reached.

// The REST interface of one Syncthing instance: a TCP port on a loopback address, or a Unix
// socket, and the API key every request carries. The key goes nowhere else: it is never logged,
// stored or shown.
struct SyncthingAddress {
    QString host;  // a numeric loopback address ("127.0.0.1", "::1"); empty for a socket
    quint16 port = 0;
    QString socketPath;  // absolute; empty for TCP
    QByteArray apiKey;
    bool operator==(const SyncthingAddress&) const = default;
};

// The Syncthing folder that holds a path.
struct SyncthingFolder {
    QString id;
    QString path;     // the Syncthing folder itself
    QString subPath;  // the path inside it, "/"-separated; empty when they are the same
    // None: the instance's interface is out of reach (switched off, no API key, an address not
    // on this machine, HTTPS only). Nothing is sent then.
    std::optional<SyncthingAddress> api;
    bool operator==(const SyncthingFolder&) const = default;
};

// What one Syncthing settings file (config.xml) says.
struct SyncthingSettings {
    struct Folder {
        QString id;
        QString path;  // absolute and clean
        bool operator==(const Folder&) const = default;
    };
    std::vector<Folder> folders;
    std::optional<SyncthingAddress> api;
};

namespace syncthing {

// Larger settings files are not read.
inline constexpr qint64 kMaxConfigBytes = 1 << 20;

// The settings in a config.xml's text; none when it is not a well-formed Syncthing
// configuration. Folder paths starting with "~" are in `home`; relative ones are left out.
std::optional<SyncthingSettings> parseConfig(const QByteArray& xml, const QString& home);
// The REST address of a GUI address as config.xml writes it ("127.0.0.1:8384", "[::1]:8384",
// "localhost:8384", "/run/syncthing.sock", "unix:///run/syncthing.sock"); none unless it is a
// loopback address (127.0.0.0/8, ::1, "localhost") or a Unix socket.
std::optional<SyncthingAddress> localAddress(const QString& guiAddress);
// Whether a numeric address is a loopback one (127.0.0.0/8 or ::1).
bool isLoopbackHost(const QString& host);
// The deepest folder of `settings` that holds `path` (absolute and clean), or none.
std::optional<SyncthingFolder> folderHolding(const SyncthingSettings& settings,
                                             const QString& path);

}  // namespace syncthing

// Reads the user's Syncthing settings. Blocking: call it off the main thread.
class SyncthingConfig {
public:
    virtual ~SyncthingConfig() = default;
    // The Syncthing folder holding `path` (absolute and clean) in the first settings file that
    // has one; none when no readable settings file does.
    virtual std::optional<SyncthingFolder> folderHolding(const QString& path) const = 0;
};

// Asks a Syncthing instance on this machine through its REST interface. Blocking: call it off
// the main thread. Each request gives up after kTimeout and reads at most kMaxAnswerBytes of
// the answer; an address that is not on this machine is never contacted.
class SyncthingApi {
public:
    static constexpr std::chrono::milliseconds kTimeout{2'000};
    // The questions of one folder check together: the check is told within two seconds.
    static constexpr std::chrono::milliseconds kCheckTimeout{1'500};
    static constexpr qsizetype kMaxAnswerBytes = 64 * 1024;

    // What the instance said of a folder's devices.
    struct Devices {
        enum class Reply {
            counted,     // `others` holds the count
            notRunning,  // nothing listens at the interface's address
            cannotTell,  // no whole, well-formed answer within kCheckTimeout
        };
        Reply reply = Reply::cannotTell;
        int others = 0;
        bool operator==(const Devices&) const = default;
    };

    virtual ~SyncthingApi() = default;
    // Asks for a rescan of one path of a folder now. True when the instance answered 200.
    virtual bool rescan(const SyncthingAddress& api, const QString& folderID,
                        const QString& subPath) = 0;
    // How many devices besides this one share the folder, all questions within kCheckTimeout.
    virtual Devices otherDevices(const SyncthingAddress& api, const QString& folderID) = 0;
};

}  // namespace velnor::platform
