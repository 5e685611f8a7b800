#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <chrono>
#include <memory>
#include <optional>

#include "platform/Clock.h"
#include "platform/FolderSharing.h"
#include "platform/Syncthing.h"

namespace velnor::platform {

// Tells the user's Syncthing at once about the files this app writes into the sync folder, so
// they reach the other devices in a moment instead of after Syncthing's own watcher delay (ten
// seconds, and up to a minute for a file that keeps changing). For each written or removed
// file it asks for a rescan of just that file, at most once a second per file; the requests run
// on the given worker, never on the main thread. Without a Syncthing folder holding the sync
// folder, or when a request fails, nothing else happens: Syncthing's watcher still finds the
// file.
//
// Syncthing's settings are read once per sync folder, when the first write needs them; the API
// key lives only in memory. Nothing is sent while announcing is off: the files written meanwhile
// are told when it comes on.
//
// It also tells the folder step of sign-in whether Syncthing shares a folder, and with how many
// other devices.
//
// The requests share the settings reader and the REST client with the link: a request still
// running when the link and its worker go away (held by a Syncthing that does not answer, or by
// settings on a folder that stopped answering) keeps them until it ends.
class SyncthingLink final : public QObject, public FolderSharingLookup {
    Q_OBJECT
public:
    // At most one request per file in this time.
    static constexpr std::chrono::milliseconds kFileInterval{1'000};
    // How long writes are still announced after announcing is switched off: long enough for the
    // writes that take this device off the other devices' lists.
    static constexpr std::chrono::milliseconds kClosingTime{10'000};
    // The longest a folder check waits for its answer: after it, the check cannot tell.
    static constexpr std::chrono::milliseconds kLookUpPatience{2'000};

    SyncthingLink(std::shared_ptr<const SyncthingConfig> config, std::shared_ptr<SyncthingApi> api,
                  Clock& clock, Scheduler& scheduler, Worker& worker, QObject* parent = nullptr);

    // The sync folder (absolute; empty: none). Forgets what was known of the last one.
    void setRoot(const QString& root);
    // Announcing is on while this device publishes. Switched on, it first tells the files written
    // into the sync folder while it was off.
    void setActive(bool active);
    // A file in the sync folder that this app has just written or removed.
    void fileChanged(const QString& path);

    // Whether Syncthing shares `folder`, and with how many other devices (asked of Syncthing
    // itself, which tells whether it runs). The answer comes within kLookUpPatience. The
    // settings read for it also serve the rescans when `folder` is the sync folder.
    void lookUp(const QString& folder, QObject* context,
                std::function<void(FolderSharing)> done) override;

private:
    struct FileState {
        bool sent = false;
        std::chrono::nanoseconds lastSent{0};
        bool inFlight = false;
        bool again = false;
        Scheduler::Handle timer = 0;
    };
    bool announcing() const;
    void findFolder();
    void request(const QString& path);
    void send(const QString& path);

    const std::shared_ptr<const SyncthingConfig> config_;
    const std::shared_ptr<SyncthingApi> api_;
    Clock& clock_;
    Scheduler& scheduler_;
    Worker& worker_;

    QString root_;
    quint64 generation_ = 0;  // counts sync-folder changes; older answers are dropped
    enum class Lookup { notYet, running, done };
    Lookup lookup_ = Lookup::notYet;
    std::optional<SyncthingFolder> folder_;
    QSet<QString> waiting_;  // written while the settings were being read
    QSet<QString> held_;     // written while announcing was off
    QHash<QString, FileState> files_;
    bool active_ = false;
    std::chrono::nanoseconds closingUntil_{0};
};

}  // namespace velnor::platform
