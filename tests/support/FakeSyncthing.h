/*
 * In-memory doubles for the two Syncthing interfaces: one looks folders up in settings a test
 * fills in, the other logs requests and returns preset answers. Their methods lock a mutex, but
 * the public fields bypass it, so set them before other threads call in and read them once those
 * calls have ended.
 */
#pragma once

#include <QStringList>
#include <mutex>
#include <vector>

#include "platform/Syncthing.h"

namespace velnor::test {

// Syncthing settings held in memory; counts how often they are read.
class FakeSyncthingConfig final : public platform::SyncthingConfig {
public:
    std::optional<platform::SyncthingFolder> folderHolding(const QString& path) const override {
        std::lock_guard lock(mutex_);
        // Counted before the lookup, so a path that no folder holds counts too.
        ++reads;
        return platform::syncthing::folderHolding(settings, path);
    }

    platform::SyncthingSettings settings;
    mutable int reads = 0;

private:
    mutable std::mutex mutex_;
};

// A Syncthing instance that records what it is asked and answers as told.
class FakeSyncthingApi final : public platform::SyncthingApi {
public:
    struct Rescan {
        platform::SyncthingAddress api;
        QString folderID;
        QString subPath;
    };

    bool rescan(const platform::SyncthingAddress& api, const QString& folderID,
                const QString& subPath) override {
        std::lock_guard lock(mutex_);
        // Logged whatever `answers` says, so a refused rescan still shows up in `rescans`.
        rescans.push_back({api, folderID, subPath});
        return answers;
    }
    Devices otherDevices(const platform::SyncthingAddress&, const QString&) override {
        std::lock_guard lock(mutex_);
        ++deviceQuestions;
        return devices;
    }

    // Built under the lock in call order, repeats kept, so it can be polled while rescans still
    // arrive.
    QStringList subPaths() const {
        std::lock_guard lock(mutex_);
        QStringList out;
        for (const Rescan& r : rescans)
            out << r.subPath;
        return out;
    }

    bool answers = true;
    Devices devices;
    std::vector<Rescan> rescans;
    int deviceQuestions = 0;

private:
    mutable std::mutex mutex_;
};

}  // namespace velnor::test
