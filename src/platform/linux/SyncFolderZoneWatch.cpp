// The record store's watch of the zones it follows: set up on the worker, read on the main
// thread, each change listed after a short settling time.

#include <sys/inotify.h>
#include <unistd.h>

#include <QFile>

#include "platform/SyncFolder.h"
#include "platform/linux/InotifyEvents.h"
#include "platform/linux/SyncFolderRecordLayout.h"
#include "platform/linux/SyncFolderRecordStore.h"

namespace velnor::platform {

using recordlayout::kSuffix;
using recordlayout::kZones;
using recordlayout::stemFor;
using syncfiles::Dir;

void SyncFolderRecordStore::watchZone(const QString& zone) {
    if (!stemFor(zone) || zones_.contains(zone))
        return;
    zones_.insert(zone, ZoneWatch{});
    watchZoneFolders();
}

namespace {

// What a zone's folder reports: records made, removed or renamed there, and the folder itself
// going away. A record replaced by a rename shows as the rename; links are not followed.
constexpr uint32_t kZoneWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                    IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

}  // namespace

void SyncFolderRecordStore::watchZoneFolders() {
    if (folder_.root().isEmpty() || watchFd_ < 0)
        return;
    for (auto it = zones_.begin(); it != zones_.end(); ++it) {
        if (it->watch >= 0 || it->adding)
            continue;
        it->adding = true;
        // Naming the folder looks it up on its file system, which may not answer: the worker
        // does it.
        const QByteArray path =
            QFile::encodeName(folder_.root() + u'/' + kZones + u'/' + *stemFor(it.key()));
        auto watch = std::make_shared<int>(-1);
        worker_.run([watch, fd = watchFdOwner_,
                     path] { *watch = ::inotify_add_watch(*fd, path.constData(), kZoneWatchMask); },
                    this,
                    [this, watch, zone = it.key(), generation = rootGeneration_] {
                        const auto found = zones_.find(zone);
                        if (generation != rootGeneration_ || found == zones_.end()) {
                            // Set up for a folder no longer in use.
                            if (*watch >= 0 && !zoneOfWatch(*watch))
                                ::inotify_rm_watch(watchFd_, *watch);
                            return;
                        }
                        found->adding = false;
                        // Missing for now: tried again once the zone is saved or its records
                        // are read.
                        if (*watch < 0)
                            return;
                        found->watch = *watch;
                        // What is there now is the starting point; only later changes are
                        // reported.
                        listZone(zone);
                    });
    }
}

std::optional<QString> SyncFolderRecordStore::zoneOfWatch(int watch) const {
    for (auto it = zones_.cbegin(); it != zones_.cend(); ++it) {
        if (it->watch == watch)
            return it.key();
    }
    return std::nullopt;
}

void SyncFolderRecordStore::readZoneEvents() {
    // Reading the reports never touches the folder itself.
    QSet<QString> changed;
    readInotifyEvents(watchFd_, [&](const inotify_event& event) {
        if (event.mask & IN_Q_OVERFLOW) {
            for (auto it = zones_.cbegin(); it != zones_.cend(); ++it) {
                if (it->watch >= 0)
                    changed.insert(it.key());
            }
            return;
        }
        const std::optional<QString> zone = zoneOfWatch(event.wd);
        if (!zone)
            return;
        if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
            // Gone (or moved elsewhere): watched again when it is there once more.
            if (event.mask & IN_MOVE_SELF)
                ::inotify_rm_watch(watchFd_, event.wd);
            zones_[*zone].watch = -1;
        }
        changed.insert(*zone);
    });
    for (const QString& zone : changed)
        zoneFolderChanged(zone);
}

void SyncFolderRecordStore::zoneFolderChanged(const QString& zone) {
    ZoneWatch& watch = zones_[zone];
    if (watch.settle)
        return;
    watch.settle = scheduler_.after(kZoneSettleDelay, this, [this, zone] {
        zones_[zone].settle = 0;
        listZone(zone);
    });
}

void SyncFolderRecordStore::listZone(const QString& zone) {
    ZoneWatch& watch = zones_[zone];
    const quint64 generation = ++watch.generation;
    auto listed = std::make_shared<std::optional<QSet<QString>>>();
    worker_.run(
        [listed, root = folder_.root(), stem = *stemFor(zone)] {
            int error = 0;
            const Dir folder = Dir::open(root).sub(kZones, false, &error).sub(stem, false, &error);
            const std::optional<QStringList> names = syncfiles::listFiles(folder, kSuffix);
            if (!names)
                return;
            QSet<QString> records;
            for (const QString& name : *names) {
                // Records only: temporaries and conflict copies come and go unseen.
                if (syncfiles::decodeStem(name.chopped(kSuffix.size())))
                    records.insert(name);
            }
            *listed = std::move(records);
        },
        this,
        [this, zone, listed, generation] {
            ZoneWatch& watch = zones_[zone];
            if (generation != watch.generation)
                return;
            const bool changed = watch.records && *listed != watch.records;
            watch.records = *listed;
            if (watch.watch < 0)
                watchZoneFolders();
            if (changed)
                emit zoneChanged(zone);
        });
}

}  // namespace velnor::platform
