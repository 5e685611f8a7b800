#pragma once

#include <QStringList>

#include "platform/SerialWorker.h"
#include "platform/Syncthing.h"
#include "platform/SyncthingLink.h"

namespace velnor::platform {

class SyncFolder;
class SyncFolderKeyValueStore;
class SyncFolderRecordStore;

// The user's Syncthing settings files, read as they are asked for (never kept).
class SyncthingConfigFiles final : public SyncthingConfig {
public:
    // `files`: the config.xml files to look in, in order; `home`: where "~" in a folder's path
    // points.
    SyncthingConfigFiles(QStringList files, QString home);
    // Where this user's Syncthing keeps its settings: the state folder ($XDG_STATE_HOME, else
    // ~/.local/state), then the config folder ($XDG_CONFIG_HOME, else ~/.config), each with
    // "syncthing/config.xml".
    static SyncthingConfigFiles forUser();
    // The same from given values (an empty XDG value takes its default under `home`).
    static QStringList userFiles(const QString& stateHome, const QString& configHome,
                                 const QString& home);

    std::optional<SyncthingFolder> folderHolding(const QString& path) const override;

private:
    QStringList files_;
    QString home_;
};

// The REST interface over plain HTTP on a loopback address or a Unix socket.
class SyncthingRestApi final : public SyncthingApi {
public:
    struct Answer {
        int status = 0;  // 0: no whole answer in time
        QByteArray body;
        bool refused = false;  // nothing listens at the address: the instance is not running
    };
    // One request and its answer, within `timeout` and `maxBytes` (status line and headers
    // included). An address that is not on this machine is never contacted.
    static Answer exchange(const SyncthingAddress& api, const QByteArray& method,
                           const QByteArray& target, std::chrono::milliseconds timeout = kTimeout,
                           qsizetype maxBytes = kMaxAnswerBytes);

    bool rescan(const SyncthingAddress& api, const QString& folderID,
                const QString& subPath) override;
    Devices otherDevices(const SyncthingAddress& api, const QString& folderID) override;
};

// This user's Syncthing, told of every file the sync folder's two stores write: its settings
// files, its REST interface, a thread of its own for the requests, and the link on the sync
// folder. `config` names the settings files to read (SyncthingConfigFiles::forUser() in the
// app); `clock` and `scheduler` time the link's requests. Going away takes no time: requests not
// yet started are dropped, and one still running ends on its own.
class UserSyncthing {
public:
    UserSyncthing(SyncthingConfigFiles config, Clock& clock, Scheduler& scheduler,
                  SyncFolder& folder, SyncFolderKeyValueStore& shared,
                  SyncFolderRecordStore& records);
    SyncthingLink& link() { return link_; }

private:
    SerialWorker worker_;
    SyncthingLink link_;
};

}  // namespace velnor::platform
