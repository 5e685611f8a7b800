#include "storage/SnapshotStream.h"

#include <QMetaObject>
#include <QPointer>
#include <atomic>
#include <mutex>

namespace velnor::storage {

// The mailbox between the walk's thread and the reading thread.
class SnapshotChannel final : public SnapshotContinuation {
public:
    explicit SnapshotChannel(SnapshotStream* receiver) : receiver_(receiver) {}

    bool isCancelled() const override { return stopped_.load(std::memory_order_relaxed); }

    void yield(ScanSnapshot snapshot) override {
        std::lock_guard lock(mutex_);
        if (!receiver_ || finished_)
            return;
        if (snapshot.isComplete)
            complete_ = std::move(snapshot);
        else if (!complete_)
            progress_ = std::move(snapshot);
        post();
    }

    void finish() override {
        std::lock_guard lock(mutex_);
        if (!receiver_ || finished_)
            return;
        finished_ = true;
        post();
    }

    struct Mail {
        std::optional<ScanSnapshot> progress;
        std::optional<ScanSnapshot> complete;
        bool finished = false;
    };

    Mail take() {
        std::lock_guard lock(mutex_);
        posted_ = false;
        Mail mail{std::move(progress_), std::move(complete_), finished_ && !finishTaken_};
        progress_.reset();
        complete_.reset();
        if (mail.finished)
            finishTaken_ = true;
        return mail;
    }

    // The reader stops: the walk sees the flag at its next entry, and nothing is posted again.
    void detach() {
        stopped_.store(true, std::memory_order_relaxed);
        std::lock_guard lock(mutex_);
        receiver_ = nullptr;
        progress_.reset();
        complete_.reset();
    }

private:
    // Under the lock, with a live receiver: a delivery posted now is dropped by Qt if the
    // receiver is destroyed before it runs, and none can be posted after detach().
    void post() {
        if (posted_)
            return;
        posted_ = true;
        SnapshotStream* receiver = receiver_;
        QMetaObject::invokeMethod(
            receiver, [receiver] { receiver->deliver(); }, Qt::QueuedConnection);
    }

    std::atomic<bool> stopped_{false};
    std::mutex mutex_;
    SnapshotStream* receiver_;
    std::optional<ScanSnapshot> progress_;
    std::optional<ScanSnapshot> complete_;
    bool finished_ = false;
    bool finishTaken_ = false;
    bool posted_ = false;
};

SnapshotStream::SnapshotStream(QObject* parent)
    : QObject(parent), channel_(std::make_shared<SnapshotChannel>(this)) {}

SnapshotStream::~SnapshotStream() {
    channel_->detach();
}

std::shared_ptr<SnapshotContinuation> SnapshotStream::continuation() const {
    return channel_;
}

void SnapshotStream::read(std::function<void(ScanSnapshot)> onSnapshot,
                          std::function<void()> onEnd) {
    onSnapshot_ = std::move(onSnapshot);
    onEnd_ = std::move(onEnd);
}

void SnapshotStream::stop() {
    if (stopped_)
        return;
    stopped_ = true;
    channel_->detach();
}

void SnapshotStream::deliver() {
    if (stopped_ || ended_)
        return;
    SnapshotChannel::Mail mail = channel_->take();
    // A handler may stop or destroy this stream: copies are called, and every step checks.
    QPointer<SnapshotStream> self(this);
    const auto live = [&] { return self && !self->stopped_; };
    for (std::optional<ScanSnapshot>* s : {&mail.progress, &mail.complete}) {
        if (!*s || !live())
            continue;
        auto handler = onSnapshot_;
        if (handler)
            handler(std::move(**s));
    }
    if (mail.finished && live()) {
        ended_ = true;
        auto handler = onEnd_;
        if (handler)
            handler();
    }
}

}  // namespace velnor::storage
