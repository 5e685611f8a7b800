#include "platform/SerialWorker.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace velnor::platform {

struct SerialWorker::Queue {
    struct Job {
        std::function<void()> work;
        QPointer<QObject> guard;
        QObject* receiver = nullptr;
        std::function<void()> done;
    };
    struct Answer {
        QPointer<QObject> guard;
        QObject* receiver = nullptr;
        std::function<void()> done;
    };
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool closed = false;

    void loop() {
        std::vector<Answer> answers;
        std::chrono::steady_clock::time_point firstAnswer;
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
            std::lock_guard lock(mutex);
            if (closed)
                continue;
            if (job.done) {
                if (answers.empty())
                    firstAnswer = std::chrono::steady_clock::now();
                answers.push_back(Answer{job.guard, job.receiver, std::move(job.done)});
            }
            // Work handed over together is answered together: one wake of the receiving thread
            // for a burst instead of one per job. A long burst still answers as it goes.
            if (answers.empty() ||
                (!jobs.empty() && std::chrono::steady_clock::now() - firstAnswer < kHoldAnswers))
                continue;
            post(answers);
            answers.clear();
        }
    }

    // Completions are posted only while the worker exists (the caller holds the lock); the
    // receiver (the application object, or the context itself) outlives it. Answers for one
    // receiver go in one event, in the order their work ran.
    static void post(std::vector<Answer>& answers) {
        for (std::size_t first = 0; first < answers.size();) {
            std::size_t end = first + 1;
            while (end < answers.size() && answers[end].receiver == answers[first].receiver)
                ++end;
            std::vector<Answer> batch(std::make_move_iterator(answers.begin() + qsizetype(first)),
                                      std::make_move_iterator(answers.begin() + qsizetype(end)));
            QObject* receiver = batch.front().receiver;
            QMetaObject::invokeMethod(
                receiver,
                [batch = std::move(batch)] {
                    for (const Answer& answer : batch) {
                        if (answer.guard)
                            answer.done();
                    }
                },
                Qt::QueuedConnection);
            first = end;
        }
    }

    static constexpr std::chrono::milliseconds kHoldAnswers{100};
};

SerialWorker::SerialWorker() : queue_(std::make_shared<Queue>()) {
    std::thread([queue = queue_] { queue->loop(); }).detach();
}

SerialWorker::~SerialWorker() {
    std::deque<Queue::Job> dropped;
    {
        std::lock_guard lock(queue_->mutex);
        queue_->closed = true;
        dropped.swap(queue_->jobs);
    }
    queue_->wake.notify_all();
    // What the dropped work holds is released here, outside the lock.
}

void SerialWorker::run(std::function<void()> work, QObject* context, std::function<void()> done) {
    QObject* receiver = QCoreApplication::instance();
    if (!receiver || (context && receiver->thread() != context->thread()))
        receiver = context;
    {
        std::lock_guard lock(queue_->mutex);
        queue_->jobs.push_back(Queue::Job{std::move(work), QPointer<QObject>(context), receiver,
                                          context ? std::move(done) : std::function<void()>{}});
    }
    // Woken after the lock is free, so the worker does not wake only to wait for it.
    queue_->wake.notify_one();
}

}  // namespace velnor::platform
