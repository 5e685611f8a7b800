#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "storage/HomeWalk.h"

namespace velnor::storage {

class SnapshotChannel;

// The reading end of a walk's snapshots, on the thread that created it. It keeps the newest
// unread progress snapshot and, apart from it, the complete one; both are handed over in one
// queued delivery, never more than one in flight. Stopping it, or destroying it, ends the walk;
// after that nothing more is delivered, not even the complete snapshot.
class SnapshotStream : public QObject {
    Q_OBJECT
public:
    explicit SnapshotStream(QObject* parent = nullptr);
    ~SnapshotStream() override;

    // The producer's side, shared with the walk.
    std::shared_ptr<SnapshotContinuation> continuation() const;

    // `onSnapshot` gets each delivered snapshot in order, `onEnd` the end of the stream (once,
    // after the complete snapshot when there is one). Either may stop or destroy the stream.
    void read(std::function<void(ScanSnapshot)> onSnapshot, std::function<void()> onEnd);

    void stop();
    bool hasEnded() const { return ended_; }

private:
    friend class SnapshotChannel;
    void deliver();

    std::shared_ptr<SnapshotChannel> channel_;
    std::function<void(ScanSnapshot)> onSnapshot_;
    std::function<void()> onEnd_;
    bool stopped_ = false;
    bool ended_ = false;
};

// Makes a snapshot stream; the application's is startHomeWalk, tests script their own.
using WalkFactory = std::function<std::unique_ptr<SnapshotStream>()>;

}  // namespace velnor::storage
