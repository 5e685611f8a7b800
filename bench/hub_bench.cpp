// One whole sampling pass of the hub over this machine's real samplers, run on the thread pool
// as the application runs it. Each pass moves the wall clock on by 5 s, so the volume and port
// reads are due every time; the second variant also has a screen asking for processes.
// "Time" is the pass's wall time, "CPU" the CPU time of the whole process (every thread).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <map>

#include "bench_app.h"
#include "engine/SystemMonitor.h"
#include "platform/Clock.h"

namespace {

using namespace std::chrono_literals;
using velnor::engine::Samplers;
using velnor::engine::SystemMonitor;

// One application for every benchmark in the process: the widget benchmarks need a GUI one.
void app() {
    velnor::bench::guiApp();
}

// The system clock with a wall clock that the benchmark moves on by hand.
class SteppedClock final : public velnor::platform::Clock {
public:
    QDateTime now() const override {
        return velnor::platform::systemClock().now().addMSecs(offsetMs_);
    }
    std::chrono::nanoseconds monotonic() const override {
        return velnor::platform::systemClock().monotonic();
    }
    void step(std::chrono::milliseconds by) { offsetMs_ += by.count(); }

private:
    qint64 offsetMs_ = 0;
};

// Keeps the hub's timers until the benchmark fires them: the pass loop runs exactly when asked.
class HeldScheduler final : public velnor::platform::Scheduler {
public:
    Handle after(std::chrono::milliseconds delay, QObject*, std::function<void()> task) override {
        tasks_[next_] = {delay, std::move(task)};
        return next_++;
    }
    void cancel(Handle handle) override { tasks_.erase(handle); }
    // Runs the pending one-second sleep of the pass loop, which starts the next pass.
    bool runNextPass() {
        for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
            if (it->second.first != 1000ms)
                continue;
            auto task = std::move(it->second.second);
            tasks_.erase(it);
            task();
            return true;
        }
        return false;
    }

private:
    Handle next_ = 1;
    std::map<Handle, std::pair<std::chrono::milliseconds, std::function<void()>>> tasks_;
};

void BM_HubPass(benchmark::State& state) {
    app();
    SteppedClock clock;
    HeldScheduler scheduler;
    SystemMonitor monitor(Samplers::forMachine(QStringLiteral("/"), velnor::platform::systemClock(),
                                               velnor::platform::systemScheduler()),
                          clock, scheduler, velnor::platform::threadPoolWorker());
    if (state.range(0) != 0)
        monitor.requestProcessData();

    QEventLoop loop;
    QObject::connect(&monitor, &SystemMonitor::passFinished, &loop, &QEventLoop::quit);
    monitor.start();
    loop.exec();  // the first pass sets every sampler's baseline

    for (auto _ : state) {
        clock.step(5s);
        if (!scheduler.runNextPass()) {
            state.SkipWithError("no pass scheduled");
            break;
        }
        loop.exec();
    }
    state.counters["processes"] = static_cast<double>(monitor.processes().size());
    state.counters["volumes"] = static_cast<double>(monitor.disk().volumes.size());
}

}  // namespace

BENCHMARK(BM_HubPass)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("processes")
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
