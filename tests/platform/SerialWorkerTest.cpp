#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QSemaphore>
#include <memory>

#include "platform/SerialWorker.h"

using velnor::platform::SerialWorker;

namespace {

// Counts the events that bring answers back to the main thread.
class AnswerEvents final : public QObject {
public:
    AnswerEvents() { QCoreApplication::instance()->installEventFilter(this); }
    ~AnswerEvents() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MetaCall)
            ++count;
        return false;
    }
    int count = 0;
};

void waitFor(const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace

// Work handed over together runs in order and is answered in one event, in the same order; an
// answer whose context went away meanwhile is dropped without holding back the others.
TEST(SerialWorker, WorkHandedOverTogetherIsAnsweredTogether) {
    SerialWorker worker;
    AnswerEvents events;
    QSemaphore gate;
    QObject context;
    auto gone = std::make_unique<QObject>();
    std::vector<int> ran;  // written on the worker thread, read after the answers
    std::vector<int> answered;

    // The first job waits until all are handed over, as a publish's jobs are in one go.
    worker.run(
        [&] {
            gate.acquire();
            ran.push_back(1);
        },
        &context, [&] { answered.push_back(1); });
    worker.run([&] { ran.push_back(2); }, gone.get(), [&] { answered.push_back(2); });
    worker.run([&] { ran.push_back(3); }, &context, [&] { answered.push_back(3); });
    gone.reset();
    gate.release();
    waitFor([&] { return answered.size() == 2; });

    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(answered, (std::vector<int>{1, 3}));
    EXPECT_EQ(events.count, 1);

    // Work handed over alone is answered alone.
    worker.run([] {}, &context, [&] { answered.push_back(4); });
    waitFor([&] { return answered.size() == 3; });
    EXPECT_EQ(events.count, 2);
}

// Going away does not wait for the work running; the work waiting behind it is dropped at once,
// with what it holds (it may use what its owner destroys together with the worker).
TEST(SerialWorker, GoingAwayDropsTheWorkNotYetStarted) {
    QSemaphore started;
    QSemaphore gate;
    QSemaphore finished;
    auto waiting = std::make_shared<int>(0);
    const std::weak_ptr<int> held = waiting;
    QElapsedTimer going;
    {
        SerialWorker worker;
        worker.run(
            [&] {
                started.release();
                gate.acquire();
                finished.release();
            },
            nullptr, {});
        worker.run([waiting = std::move(waiting)] { ++*waiting; }, nullptr, {});
        started.acquire();
        going.start();
    }
    EXPECT_LT(going.elapsed(), 500);
    EXPECT_TRUE(held.expired());
    // The running work still ends.
    gate.release();
    EXPECT_TRUE(finished.tryAcquire(1, 5000));
}
