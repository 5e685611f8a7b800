#include "platform/SerialWorker.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace velnor::platform {

struct SerialWorker::Queue {
    struct Job {
        std::function<void()> work;
        QPointer<QObject> guard;
        QObject* receiver = nullptr;
        std::function<void()> done;
    };
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool closed = false;

    void loop() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return closed || !jobs.empty(); });
                if (jobs.empty())
                    return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            job.work();
            // Completions are posted only while the worker exists; the receiver (the application
            // object, or the context itself) outlives it.
            std::lock_guard lock(mutex);
            if (closed || !job.done)
                continue;
            QMetaObject::invokeMethod(
                job.receiver,
                [guard = job.guard, done = std::move(job.done)] {
                    if (guard)
                        done();
                },
                Qt::QueuedConnection);
        }
    }
};

SerialWorker::SerialWorker() : queue_(std::make_shared<Queue>()) {
    std::thread([queue = queue_] { queue->loop(); }).detach();
}

SerialWorker::~SerialWorker() {
    std::lock_guard lock(queue_->mutex);
    queue_->closed = true;
    queue_->wake.notify_all();
}

void SerialWorker::run(std::function<void()> work, QObject* context, std::function<void()> done) {
    QObject* receiver = QCoreApplication::instance();
    if (!receiver || (context && receiver->thread() != context->thread()))
        receiver = context;
    std::lock_guard lock(queue_->mutex);
    queue_->jobs.push_back(Queue::Job{std::move(work), QPointer<QObject>(context), receiver,
                                      context ? std::move(done) : std::function<void()>{}});
    queue_->wake.notify_one();
}

}  // namespace velnor::platform
