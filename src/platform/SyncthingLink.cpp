/*
 * Turns file changes into paced rescan requests and answers one-off questions about a folder. A
 * path given to fileChanged() is held while announcing is off and waits while the settings are
 * read. It then goes to request(), which decides whether send() runs now, later or after the
 * request under way. Worker jobs use only captured copies and shared results; their completion
 * callbacks update the members. Callbacks carry the generation_ they started under, so a rescan
 * answer for an earlier root is dropped.
 */
#include "platform/SyncthingLink.h"

#include <QDir>
#include <QPointer>
#include <memory>
#include <utility>

namespace velnor::platform {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

SyncthingLink::SyncthingLink(std::shared_ptr<const SyncthingConfig> config,
                             std::shared_ptr<SyncthingApi> api, Clock& clock, Scheduler& scheduler,
                             Worker& worker, QObject* parent)
    : QObject(parent),
      config_(std::move(config)),
      api_(std::move(api)),
      clock_(clock),
      scheduler_(scheduler),
      worker_(worker) {}

void SyncthingLink::setRoot(const QString& root) {
    // Cleaning turns "/data/sync/" into "/data/sync"; the prefix test in fileChanged() and the cut
    // in send() count on there being no slash at the end.
    const QString next = root.isEmpty() ? QString() : QDir::cleanPath(root);
    if (next == root_)
        return;
    // Jobs already given to the worker are not stopped here; their callbacks see the changed
    // number and leave the new state alone.
    ++generation_;
    root_ = next;
    lookup_ = Lookup::notYet;
    folder_.reset();
    waiting_.clear();
    held_.clear();
    for (const FileState& file : std::as_const(files_)) {
        if (file.timer)
            scheduler_.cancel(file.timer);
    }
    files_.clear();
}

void SyncthingLink::setActive(bool active) {
    if (active_ && !active)
        closingUntil_ = clock_.monotonic() + kClosingTime;
    const bool starting = active && !announcing();
    // Set before the held paths are told, or fileChanged() would put them straight back into
    // held_.
    active_ = active;
    // What was written just before (the account file a first sign-in makes, before publishing
    // starts) is told now: Syncthing's watcher may not have seen it.
    if (starting) {
        const QSet<QString> held = std::exchange(held_, {});
        for (const QString& path : held)
            fileChanged(path);
    }
}

bool SyncthingLink::announcing() const {
    return active_ || clock_.monotonic() < closingUntil_;
}

void SyncthingLink::fileChanged(const QString& path) {
    if (root_.isEmpty() || !path.startsWith(root_ + u'/'))
        return;
    if (!announcing()) {
        held_.insert(path);
        return;
    }
    if (lookup_ != Lookup::done) {
        waiting_.insert(path);
        // Only the first path starts the reading. Later ones just join waiting_, a set, so
        // repeated writes of one file give one request.
        if (lookup_ == Lookup::notYet)
            findFolder();
        return;
    }
    if (folder_ && folder_->api)
        request(path);
}

void SyncthingLink::findFolder() {
    lookup_ = Lookup::running;
    auto found = std::make_shared<std::optional<SyncthingFolder>>();
    worker_.run([found, config = config_, root = root_] { *found = config->folderHolding(root); },
                this,
                [this, found, generation = generation_] {
                    if (generation != generation_)
                        return;
                    folder_ = *found;
                    lookup_ = Lookup::done;
                    const QSet<QString> waiting = std::exchange(waiting_, {});
                    if (!folder_ || !folder_->api)
                        return;
                    for (const QString& path : waiting)
                        request(path);
                });
}

void SyncthingLink::request(const QString& path) {
    FileState& file = files_[path];
    // The rescan under way may have read the file before this write, so one more is needed.
    // However many writes come meanwhile, the flag yields one.
    if (file.inFlight) {
        file.again = true;
        return;
    }
    // A request not yet sent covers this write too, as it names only the path, not the content.
    if (file.timer)
        return;
    const nanoseconds now = clock_.monotonic();
    const nanoseconds due = file.lastSent + kFileInterval;
    // Sent at 10.0 s and written again at 10.3004 s, 699.6 ms remain and the wait becomes 700 ms.
    // The sent flag lets the first request through, when lastSent is still a plain 0.
    if (file.sent && now < due) {
        // Rounded up, so the next request never comes sooner than the interval.
        const auto wait = std::chrono::ceil<milliseconds>(due - now);
        file.timer = scheduler_.after(wait, this, [this, path, generation = generation_] {
            if (generation != generation_)
                return;
            files_[path].timer = 0;
            send(path);
        });
        return;
    }
    send(path);
}

void SyncthingLink::send(const QString& path) {
    FileState& file = files_[path];
    file.sent = true;
    file.inFlight = true;
    // The interval runs from here, not from the answer: when a request takes 1.4 s, a repeat asked
    // for meanwhile goes out as soon as it ends.
    file.lastSent = clock_.monotonic();
    const QString inRoot = path.mid(root_.size() + 1);
    // With the Syncthing folder "/data" and the root "/data/sync", subPath is "sync", so
    // "/data/sync/a" becomes "sync/a", relative to the Syncthing folder.
    const QString sub = folder_->subPath.isEmpty() ? inRoot : folder_->subPath + u'/' + inRoot;
    worker_.run([api = api_, address = *folder_->api, id = folder_->id,
                 sub] { api->rescan(address, id, sub); },
                this,
                [this, path, generation = generation_] {
                    if (generation != generation_)
                        return;
                    FileState& file = files_[path];
                    file.inFlight = false;
                    // Written again while the request was out: once more, the interval after it.
                    if (std::exchange(file.again, false))
                        request(path);
                });
}

void SyncthingLink::lookUp(const QString& folder, QObject* context,
                           std::function<void(FolderSharing)> done) {
    const QString path = QDir::cleanPath(folder);
    struct Result {
        std::optional<SyncthingFolder> folder;
        FolderSharing sharing;
    };
    // The answer goes out once: from the worker, or at the deadline when the worker is held up
    // (settings on a folder that stopped answering, a request still waiting before this one).
    struct Answer {
        QPointer<QObject> guard;
        std::function<void(FolderSharing)> done;
        Scheduler::Handle deadline = 0;
        void give(const FolderSharing& sharing) {
            if (!done)
                return;
            // Emptied before the call, so a second give(), even from inside the call, does
            // nothing. A context that is gone gets no answer.
            const std::function<void(FolderSharing)> call = std::exchange(done, {});
            if (guard)
                call(sharing);
        }
    };
    auto result = std::make_shared<Result>();
    auto answer = std::make_shared<Answer>();
    answer->guard = context;
    answer->done = std::move(done);
    // Started before the job is handed over, so time spent waiting for the worker counts towards
    // the limit too.
    answer->deadline = scheduler_.after(kLookUpPatience, this, [answer] {
        answer->give(FolderSharing{FolderSharing::Tool::none, std::nullopt,
                                   FolderSharing::Asked::cannotTell});
    });
    worker_.run(
        [result, config = config_, api = api_, path] {
            result->folder = config->folderHolding(path);
            if (!result->folder)
                return;
            result->sharing.tool = FolderSharing::Tool::syncthing;
            if (!result->folder->api)
                return;
            const SyncthingApi::Devices devices =
                api->otherDevices(*result->folder->api, result->folder->id);
            switch (devices.reply) {
                case SyncthingApi::Devices::Reply::counted:
                    result->sharing.asked = FolderSharing::Asked::answered;
                    result->sharing.otherDevices = devices.others;
                    break;
                case SyncthingApi::Devices::Reply::notRunning:
                    result->sharing.asked = FolderSharing::Asked::notRunning;
                    break;
                case SyncthingApi::Devices::Reply::cannotTell:
                    result->sharing.asked = FolderSharing::Asked::cannotTell;
                    break;
            }
        },
        this,
        [this, result, path, answer, generation = generation_] {
            // Settings just read for the sync folder serve its rescans too.
            if (generation == generation_ && path == root_ && lookup_ != Lookup::running) {
                folder_ = result->folder;
                lookup_ = Lookup::done;
            }
            // When the deadline came first, give() finds done empty and the late answer goes
            // nowhere.
            scheduler_.cancel(answer->deadline);
            answer->give(result->sharing);
        });
}

}  // namespace velnor::platform
