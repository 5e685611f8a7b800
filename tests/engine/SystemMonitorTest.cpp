#include <gtest/gtest.h>

#include <QPointer>
#include <QSignalSpy>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "engine/SystemMonitor.h"
#include "platform/UserDefaults.h"
#include "support/Fixtures.h"
#include "support/VirtualTime.h"

using namespace std::chrono_literals;
using namespace velnor::engine;
using velnor::test::VirtualTime;

namespace {

// Runs each task at once on a thread of its own and waits for it, so it finishes before run()
// returns, like the virtual time worker. A sampler the test marks as stalled blocks its task
// there, as a read stuck in the kernel would: the rest of that task waits with it, and its
// completion is held until the test lets it go. Each task's sampler calls are recorded.
class HoldingWorker final : public velnor::platform::Worker {
public:
    // `mayStall` says whether a sampler may block now; while it does not, tasks run on the calling
    // thread, which is much quicker than a thread each.
    HoldingWorker(std::vector<std::string>& calls, std::function<bool()> mayStall)
        : calls_(calls), mayStall_(std::move(mayStall)) {}
    ~HoldingWorker() override {
        // Nothing is handed back any more; blocked tasks finish so their threads can be joined.
        {
            std::lock_guard lock(mutex_);
            for (auto& job : held_)
                job->released = true;
        }
        changed_.notify_all();
        for (auto& job : held_)
            job->thread.join();
    }

    void run(std::function<void()> work, QObject* context, std::function<void()> done) override {
        if (deferTasks) {
            deferred_.push_back({std::move(work), QPointer<QObject>(context), std::move(done)});
            return;
        }
        if (!mayStall_()) {
            const size_t before = calls_.size();
            QPointer<QObject> guard(context);
            work();
            tasks.emplace_back(calls_.begin() + static_cast<std::ptrdiff_t>(before), calls_.end());
            if (guard)
                done();
            return;
        }
        auto job = std::make_shared<Job>();
        job->context = context;
        job->done = std::move(done);
        const size_t before = calls_.size();
        job->thread = std::thread([this, job, work = std::move(work)] {
            current_ = job.get();
            work();
            std::lock_guard lock(mutex_);
            job->finished = true;
            changed_.notify_all();
        });
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return job->finished || job->stalled; });
        tasks.emplace_back(calls_.begin() + static_cast<std::ptrdiff_t>(before), calls_.end());
        if (job->stalled) {
            held_.push_back(job);
            return;
        }
        lock.unlock();
        job->thread.join();
        if (job->context)
            job->done();
    }

    // Called by a sampler on the task's thread: blocks until the test releases the task.
    void holdThisCall() {
        Job* job = current_;
        std::unique_lock lock(mutex_);
        if (job->released)
            return;
        job->stalled = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return job->released; });
    }
    size_t heldCount() const { return held_.size(); }
    // Lets every blocked task finish, then hands each back, in the order they were held.
    void releaseAll() {
        auto held = std::move(held_);
        held_.clear();
        for (auto& job : held) {
            {
                std::lock_guard lock(mutex_);
                job->released = true;
            }
            changed_.notify_all();
            job->thread.join();
            if (job->context)
                job->done();
        }
    }

    // Runs the tasks handed over while `deferTasks` was set, as a pool with no free thread would
    // once one is free.
    void runDeferred() {
        auto deferred = std::move(deferred_);
        deferred_.clear();
        for (auto& [work, context, done] : deferred)
            run(std::move(work), context, std::move(done));
    }

    bool deferTasks = false;  // tasks wait for runDeferred()
    // The sampler calls of each task, in the order the tasks were handed over (calls a held task
    // makes after its release are not added).
    std::vector<std::vector<std::string>> tasks;

private:
    struct Job {
        QPointer<QObject> context;
        std::function<void()> done;
        std::thread thread;
        bool stalled = false, released = false, finished = false;
    };
    static thread_local Job* current_;
    std::vector<std::string>& calls_;
    std::function<bool()> mayStall_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::shared_ptr<Job>> held_;
    struct Deferred {
        std::function<void()> work;
        QPointer<QObject> context;
        std::function<void()> done;
    };
    std::vector<Deferred> deferred_;
};

thread_local HoldingWorker::Job* HoldingWorker::current_ = nullptr;

// Samplers returning whatever the test puts in, counting their calls.
struct FakeSamplers {
    CPUStats cpu = busyCPU(0.2);
    MemoryStats memory{8'000, 2'000, 1'000, 1'000, 4'000, MemoryPressure::normal, 0, 0};
    NetworkStats network{
        100, 50, 1'000, 500, QStringLiteral("eth0"), true, ConnectionType::ethernet};
    BatteryStats battery{0.8,         BatteryState::discharging, 120, std::nullopt, 300, 91.0, 7.5,
                         std::nullopt};
    GPUStats gpu{0.25, std::nullopt, std::nullopt};
    DiskStats disk{
        {DiskVolume{QStringLiteral("Root"), QStringLiteral("/"), 100, 40, 60, false, false}}};
    ProcessTable processes{{worker42()}, 4};
    PortPowerStats ports{{}, std::nullopt, true};

    std::vector<std::string> calls;
    std::map<std::string, int> count;
    std::set<std::string> stalled;  // calls of these are held by the worker
    std::set<std::string> failing;  // calls of these throw
    HoldingWorker* worker = nullptr;

    static ProcessRecord worker42() {
        ProcessRecord r;
        r.pid = 42;
        r.name = QStringLiteral("worker");
        return r;
    }

    static CPUStats busyCPU(double busy) {
        CPUStats c;
        c.user = busy;
        c.system = 0;
        c.nice = 0;
        c.idle = 1 - busy;
        return c;
    }

    template <typename T>
    std::function<T()> fn(const std::string& name, T FakeSamplers::*field) {
        return [this, name, field] {
            calls.push_back(name);
            ++count[name];
            if (failing.count(name))
                throw std::runtime_error("sampler failed");
            if (stalled.count(name) && worker)
                worker->holdThisCall();
            return this->*field;
        };
    }

    Samplers make() {
        Samplers s;
        s.cpu = fn("cpu", &FakeSamplers::cpu);
        s.memory = fn("memory", &FakeSamplers::memory);
        s.network = fn("network", &FakeSamplers::network);
        s.battery = fn("battery", &FakeSamplers::battery);
        s.gpu = fn("gpu", &FakeSamplers::gpu);
        s.disk = fn("disk", &FakeSamplers::disk);
        s.processes = fn("processes", &FakeSamplers::processes);
        s.ports = fn("ports", &FakeSamplers::ports);
        return s;
    }
};

class SystemMonitorTest : public ::testing::Test {
protected:
    SystemMonitorTest() {
        fake.worker = &worker;
        monitor = std::make_unique<SystemMonitor>(fake.make(), time, time, worker);
    }

    // Seconds on the continuous clock since the test began.
    double secondsSinceStart(std::chrono::nanoseconds t) const {
        return std::chrono::duration<double>(t - start).count();
    }

    VirtualTime time;
    std::chrono::nanoseconds start = time.monotonic();
    FakeSamplers fake;  // outlives the worker: a blocked task may still call its samplers
    HoldingWorker worker{fake.calls, [this] { return !fake.stalled.empty(); }};
    std::unique_ptr<SystemMonitor> monitor;
};

}  // namespace

TEST_F(SystemMonitorTest, InitialValuesBeforeStart) {
    EXPECT_FALSE(monitor->isRunning());
    EXPECT_EQ(monitor->cpu(), CPUStats::empty());
    EXPECT_EQ(monitor->disk(), DiskStats::empty());
    EXPECT_EQ(monitor->network().connectionType, ConnectionType::offline);
    EXPECT_EQ(monitor->battery().state, BatteryState::unknown);
    EXPECT_FALSE(monitor->gpu().utilization);
    EXPECT_EQ(monitor->neuralEngine().availability.reason, QStringLiteral("Initializing…"));
    EXPECT_FALSE(monitor->neuralEngine().availability.available);
    EXPECT_FALSE(monitor->lastSampledAt());
    EXPECT_EQ(monitor->cpuHistory().capacity(), 60);
    EXPECT_TRUE(monitor->cpuHistory().isEmpty());
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(SystemMonitorTest, FirstPassAssignsInOrderAndReadsEverythingButProcesses) {
    std::vector<std::string> order;
    auto log = [&](const char* name) { return [&order, name] { order.emplace_back(name); }; };
    QObject::connect(monitor.get(), &SystemMonitor::diskChanged, log("disk"));
    QObject::connect(monitor.get(), &SystemMonitor::cpuChanged, log("cpu"));
    QObject::connect(monitor.get(), &SystemMonitor::memoryChanged, log("memory"));
    QObject::connect(monitor.get(), &SystemMonitor::networkChanged, log("network"));
    QObject::connect(monitor.get(), &SystemMonitor::batteryChanged, log("battery"));
    QObject::connect(monitor.get(), &SystemMonitor::gpuChanged, log("gpu"));
    QObject::connect(monitor.get(), &SystemMonitor::smoothedCPUChanged, log("smoothed"));
    QObject::connect(monitor.get(), &SystemMonitor::cpuHistoryChanged, log("cpuHistory"));
    QObject::connect(monitor.get(), &SystemMonitor::gpuHistoryChanged, log("gpuHistory"));
    QObject::connect(monitor.get(), &SystemMonitor::processesChanged, log("processes"));
    QObject::connect(monitor.get(), &SystemMonitor::neuralEngineChanged, log("neuralEngine"));
    QObject::connect(monitor.get(), &SystemMonitor::portsChanged, log("ports"));
    QObject::connect(monitor.get(), &SystemMonitor::lastSampledAtChanged, log("lastSampledAt"));
    QObject::connect(monitor.get(), &SystemMonitor::passFinished, log("passFinished"));

    bool firstPassDone = false;
    monitor->start([&] { firstPassDone = true; });

    EXPECT_TRUE(firstPassDone);
    EXPECT_TRUE(monitor->isRunning());
    // The five per-pass samplers start first, then the volume read; processes are not wanted.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"cpu", "memory", "network", "battery", "gpu",
                                                    "disk", "ports"}));
    EXPECT_EQ(order,
              (std::vector<std::string>{"disk", "cpu", "memory", "network", "battery", "gpu",
                                        "smoothed", "cpuHistory", "gpuHistory", "neuralEngine",
                                        "ports", "lastSampledAt", "passFinished"}));
    EXPECT_EQ(monitor->disk(), fake.disk);
    EXPECT_EQ(monitor->ports(), fake.ports);
    EXPECT_TRUE(monitor->processes().empty());
    EXPECT_EQ(monitor->neuralEngine().availability.reason,
              QStringLiteral("Neural Engine is only present on Apple Silicon."));
    EXPECT_EQ(monitor->lastSampledAt(), time.now());
}

TEST_F(SystemMonitorTest, PassesFollowOneSecondAfterEachOtherAndStartTwiceDoesNothing) {
    monitor->start();
    EXPECT_EQ(fake.count["cpu"], 1);
    EXPECT_EQ(time.pendingTasks(), 1u);  // the sleep before the next pass

    int secondDone = 0;
    monitor->start([&] { ++secondDone; });
    EXPECT_EQ(secondDone, 1);  // returns at once
    EXPECT_EQ(fake.count["cpu"], 1);
    EXPECT_EQ(time.pendingTasks(), 1u);  // no second loop

    time.advance(999ms);
    EXPECT_EQ(fake.count["cpu"], 1);
    time.advance(1ms);
    EXPECT_EQ(fake.count["cpu"], 2);
    time.advance(10s);
    EXPECT_EQ(fake.count["cpu"], 12);
    EXPECT_EQ(monitor->cpuHistory().size(), 12);
}

TEST(RefreshPeriod, TwoAndFiveSecondsAsStoredAnythingElseOneSecond) {
    struct Case {
        QVariant stored;  // invalid: absent
        int seconds;
    };
    const Case cases[] = {
        {QVariant(), 1},
        {1.0, 1},
        {2.0, 2},
        {5.0, 5},
        {5, 5},
        {QStringLiteral("5"), 5},    // as the settings file gives it back
        {QStringLiteral(" 2 "), 2},  //
        {7.0, 1},
        {0.0, 1},
        {-5.0, 1},
        {1.5, 1},
        {4.9999, 1},
        {std::numeric_limits<double>::infinity(), 1},
        {std::nan(""), 1},
        {QStringLiteral("five"), 1},
        {true, 1},
        {QStringList{QStringLiteral("5")}, 1},
    };
    for (const Case& c : cases) {
        velnor::platform::MemoryUserDefaults defaults;
        if (c.stored.isValid())
            defaults.setValue(kRefreshIntervalKey, c.stored);
        EXPECT_EQ(refreshPeriod(defaults), std::chrono::seconds(c.seconds))
            << c.stored.toString().toStdString();
    }
}

// The period follows the stored setting from the next pass: a wait already running is timed
// again from the end of the last pass.
TEST_F(SystemMonitorTest, PassesFollowTheStoredRefreshIntervalLive) {
    velnor::platform::MemoryUserDefaults defaults;
    defaults.setValue(kRefreshIntervalKey, 5.0);
    monitor->followRefreshInterval(defaults);
    EXPECT_EQ(monitor->period(), 5s);
    monitor->start();
    time.advance(4999ms);
    EXPECT_EQ(fake.count["cpu"], 1);
    time.advance(1ms);
    EXPECT_EQ(fake.count["cpu"], 2);  // 5 s
    time.advance(10s);
    EXPECT_EQ(fake.count["cpu"], 4);  // 10, 15 s
    EXPECT_EQ(time.pendingTasks(), 1u);

    // Half a second into the wait the user picks every second: the next pass comes a second
    // after the last one ended, then one a second.
    time.advance(500ms);
    defaults.setValue(kRefreshIntervalKey, 1.0);
    EXPECT_EQ(time.pendingTasks(), 1u);  // the wait was timed again, not doubled
    time.advance(499ms);
    EXPECT_EQ(fake.count["cpu"], 4);
    time.advance(1ms);
    EXPECT_EQ(fake.count["cpu"], 5);  // 16 s
    time.advance(2s);
    EXPECT_EQ(fake.count["cpu"], 7);  // 17, 18 s

    // Past the new period already: the next pass starts at once.
    defaults.setValue(kRefreshIntervalKey, 5.0);
    time.advance(3s);
    EXPECT_EQ(fake.count["cpu"], 7);
    defaults.setValue(kRefreshIntervalKey, 2.0);  // 3 s into the wait
    time.advance(0ms);
    EXPECT_EQ(fake.count["cpu"], 8);  // 21 s
    time.advance(2s);
    EXPECT_EQ(fake.count["cpu"], 9);  // 23 s

    // An unknown value, or none, is a second.
    defaults.setValue(kRefreshIntervalKey, 3.0);
    EXPECT_EQ(monitor->period(), 1s);
    defaults.setValue(kRefreshIntervalKey, 2.0);
    defaults.removeAll();
    EXPECT_EQ(monitor->period(), 1s);
    time.advance(1s);
    EXPECT_EQ(fake.count["cpu"], 10);
    EXPECT_EQ(time.pendingTasks(), 1u);
}

// Readings measured in seconds stay in seconds at a slower rate: volumes and ports at most every
// five seconds and processes every three, by elapsed time; the histories take one value a pass.
TEST_F(SystemMonitorTest, TimedReadsKeepTheirSecondsAtALongerPeriod) {
    monitor->setPeriod(2s);
    monitor->requestProcessData();
    monitor->start();
    time.advance(12s);  // passes at 0, 2, ..., 12 s
    EXPECT_EQ(fake.count["cpu"], 7);
    EXPECT_EQ(fake.count["disk"], 3);       // 0, 6, 12
    EXPECT_EQ(fake.count["processes"], 4);  // 0, 4, 8, 12
    EXPECT_EQ(monitor->cpuHistory().size(), 7);
}

// The smoothed load weighs each reading by the seconds it stands for: one pass after five
// seconds moves it as far as five passes a second apart.
TEST_F(SystemMonitorTest, SmoothingFollowsElapsedTimeNotPasses) {
    fake.cpu = FakeSamplers::busyCPU(1.0);
    monitor->setPeriod(5s);
    monitor->start();
    EXPECT_NEAR(monitor->smoothedCPU(), 0.3, 1e-12);  // the first reading counts as a second's
    time.advance(5s);
    EXPECT_NEAR(monitor->smoothedCPU(), 1 - std::pow(0.7, 6), 1e-12);
    time.advance(10s);
    EXPECT_NEAR(monitor->smoothedCPU(), 1 - std::pow(0.7, 16), 1e-12);
}

TEST_F(SystemMonitorTest, StartDuringTheFirstPassStartsNothingNew) {
    fake.stalled = {"memory"};
    monitor->start();
    EXPECT_TRUE(monitor->isRunning());
    EXPECT_FALSE(monitor->lastSampledAt());  // still waiting for memory
    monitor->start();
    EXPECT_EQ(fake.count["cpu"], 1);

    fake.stalled.clear();
    worker.releaseAll();
    EXPECT_TRUE(monitor->lastSampledAt());
    time.advance(1s);
    EXPECT_EQ(fake.count["cpu"], 2);
    EXPECT_EQ(fake.count["memory"], 2);
}

TEST_F(SystemMonitorTest, VolumesAndPortsAreReadAtMostEveryFiveSeconds) {
    monitor->start();
    time.advance(10s);  // passes at 0, 1, ..., 10 s
    EXPECT_EQ(fake.count["cpu"], 11);
    EXPECT_EQ(fake.count["disk"], 3);   // 0, 5, 10
    EXPECT_EQ(fake.count["ports"], 3);  // 0, 5, 10
}

TEST_F(SystemMonitorTest, AReadDueAtFourPointNineSecondsIsSkipped) {
    monitor->start();  // volume and port stamps at 0 s
    time.advance(3s);  // passes at 1, 2, 3 s
    monitor->setPeriod(1900ms);
    time.advance(1900ms);  // this pass comes 4.9 s after the stamps
    EXPECT_EQ(fake.count["disk"], 1);
    EXPECT_EQ(fake.count["ports"], 1);
    monitor->setPeriod(1s);
    time.advance(1s);  // 5.9 s
    EXPECT_EQ(fake.count["disk"], 2);
    EXPECT_EQ(fake.count["ports"], 2);
}

// The timed reads count time on the continuous clock: a wall clock set back or forward (by the
// user, or by a time server) neither holds them up nor hurries them.
TEST_F(SystemMonitorTest, TimedReadsKeepTheirPeriodsWhenTheWallClockIsSet) {
    for (const auto step : {-1h, 1h}) {
        SCOPED_TRACE(step.count());
        fake.count.clear();
        SystemMonitor hub(fake.make(), time, time, worker);
        hub.requestProcessData();
        hub.start();  // every timed read at 0 s
        time.advance(2s);
        time.shiftWall(step);
        time.advance(1s);  // 3 s: processes again, volumes and ports not yet
        EXPECT_EQ(fake.count["processes"], 2);
        EXPECT_EQ(fake.count["disk"], 1);
        EXPECT_EQ(fake.count["ports"], 1);
        time.advance(7s);  // 10 s: processes at 6 and 9, volumes and ports at 5 and 10
        EXPECT_EQ(fake.count["cpu"], 11);
        EXPECT_EQ(fake.count["processes"], 4);
        EXPECT_EQ(fake.count["disk"], 3);
        EXPECT_EQ(fake.count["ports"], 3);
        // The stamps shown stay wall time.
        EXPECT_EQ(hub.lastSampledAt(), time.now());
    }
}

TEST_F(SystemMonitorTest, ProcessesAreSampledEveryThreeSecondsWhileSomeoneNeedsThem) {
    QSignalSpy consumers(monitor.get(), &SystemMonitor::processConsumersChanged);
    monitor->requestProcessData();
    monitor->start();
    EXPECT_EQ(fake.count["processes"], 1);
    EXPECT_EQ(monitor->processes(), fake.processes.records);
    time.advance(6s);  // read at 0, 3, 6 s
    EXPECT_EQ(fake.count["processes"], 3);

    monitor->requestProcessData();
    monitor->releaseProcessData();
    monitor->releaseProcessData();
    EXPECT_EQ(monitor->processConsumers(), 0);
    EXPECT_EQ(consumers.count(), 4);

    fake.processes.records.clear();
    time.advance(10s);
    EXPECT_EQ(fake.count["processes"], 3);
    EXPECT_EQ(monitor->processes().size(), 1u);  // the last table stays

    monitor->releaseProcessData();  // already 0: stays 0, nobody notified
    EXPECT_EQ(monitor->processConsumers(), 0);
    EXPECT_EQ(consumers.count(), 4);

    monitor->requestProcessData();  // the stamp is old: read at the next pass
    time.advance(1s);
    EXPECT_EQ(fake.count["processes"], 4);
    EXPECT_TRUE(monitor->processes().empty());
}

TEST_F(SystemMonitorTest, SmoothedLoadFollowsAFullyBusyProcessor) {
    fake.cpu = FakeSamplers::busyCPU(1.0);
    monitor->start();
    std::vector<double> smoothed{monitor->smoothedCPU()};
    for (int i = 0; i < 3; ++i) {
        time.advance(1s);
        smoothed.push_back(monitor->smoothedCPU());
    }
    const double expected[] = {0.3, 0.51, 0.657, 0.7599};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(smoothed[i], expected[i], 1e-12) << "pass " << i + 1;
}

TEST_F(SystemMonitorTest, OverThresholdStampFollowsTheBusyFraction) {
    struct Pass {
        double busy;
        int expectedStampPass;  // the pass whose time is the stamp, -1 for absent
    };
    const Pass passes[] = {{0.75, -1}, {0.8, 1}, {0.8, 1},          {0.8, 1},
                           {0.7, -1},  {0.8, 5}, {std::nan(""), -1}};
    for (size_t i = 0; i < std::size(passes); ++i) {
        fake.cpu = FakeSamplers::busyCPU(passes[i].busy);
        if (i == 0)
            monitor->start();
        else
            time.advance(1s);
        const auto& since = monitor->cpuOverThresholdSince();
        if (passes[i].expectedStampPass < 0) {
            EXPECT_FALSE(since) << "pass " << i;
        } else {
            ASSERT_TRUE(since) << "pass " << i;
            EXPECT_DOUBLE_EQ(secondsSinceStart(*since), passes[i].expectedStampPass)
                << "pass " << i;
        }
    }
}

TEST_F(SystemMonitorTest, NaNBusyFractionLeavesTheSmoothedLoadAlone) {
    fake.cpu = FakeSamplers::busyCPU(1.0);
    monitor->start();
    ASSERT_DOUBLE_EQ(monitor->smoothedCPU(), 0.3);
    QSignalSpy cpuSpy(monitor.get(), &SystemMonitor::cpuChanged);
    fake.cpu = FakeSamplers::busyCPU(std::numeric_limits<double>::quiet_NaN());
    time.advance(2s);
    EXPECT_DOUBLE_EQ(monitor->smoothedCPU(), 0.3);
    EXPECT_EQ(cpuSpy.count(), 2);  // a record holding NaN always notifies
    EXPECT_EQ(monitor->cpuHistory().last(), 0.0);
    fake.cpu = FakeSamplers::busyCPU(1.0);
    time.advance(1s);
    EXPECT_DOUBLE_EQ(monitor->smoothedCPU(), 0.51);
}

TEST_F(SystemMonitorTest, HistoriesTakeOneValuePerPassAndKeepSixty) {
    fake.memory = MemoryStats{};  // total 0
    fake.gpu = GPUStats{};        // no utilisation
    fake.cpu = FakeSamplers::busyCPU(0.5);
    monitor->start();
    EXPECT_EQ(monitor->memoryHistory().last(), 0.0);
    EXPECT_EQ(monitor->gpuHistory().last(), 0.0);
    EXPECT_EQ(monitor->downloadHistory().last(), 100.0);
    EXPECT_EQ(monitor->uploadHistory().last(), 50.0);
    EXPECT_EQ(monitor->batteryHistory().last(), 0.8);

    fake.memory = MemoryStats{1000, 300, 100, 100, 500, MemoryPressure::normal, 0, 0};
    fake.cpu = FakeSamplers::busyCPU(0.25);
    time.advance(60s);  // 61 passes in all
    for (const History* h :
         {&monitor->cpuHistory(), &monitor->memoryHistory(), &monitor->downloadHistory(),
          &monitor->uploadHistory(), &monitor->batteryHistory(), &monitor->gpuHistory()})
        EXPECT_EQ(h->size(), 60);
    EXPECT_EQ(monitor->cpuHistory().values().front(), 0.25);  // the first pass's 0.5 is gone
    EXPECT_DOUBLE_EQ(monitor->memoryHistory().last(), 0.5);
}

TEST_F(SystemMonitorTest, PowerIsMeasuredOnlyWhileDischargingAboveATenthOfAWatt) {
    struct Case {
        const char* name;
        BatteryState state;
        std::optional<double> draw;
        double busy;
        std::optional<double> gpu;
        double watts;
        bool measured;
    };
    const Case cases[] = {
        {"discharging at 0.1 W", BatteryState::discharging, 0.1, 0.0, std::nullopt, 5.5, false},
        {"discharging at 8.2 W", BatteryState::discharging, 8.2, 0.9, 0.5, 8.2, true},
        {"charging at 12 W", BatteryState::charging, 12.0, 0.5, 0.25, 23.5, false},
        {"full, no figures", BatteryState::full, std::nullopt, 0.0, std::nullopt, 5.5, false},
        {"no battery, busy", BatteryState::notInstalled, std::nullopt, 1.0, 1.0, 49.5, false},
    };
    for (const Case& c : cases) {
        fake.battery = BatteryStats{};
        fake.battery.state = c.state;
        fake.battery.powerDrawWatts = c.draw;
        fake.cpu = FakeSamplers::busyCPU(c.busy);
        fake.gpu = GPUStats{c.gpu, std::nullopt, std::nullopt};
        if (!monitor->isRunning())
            monitor->start();
        else
            time.advance(1s);
        EXPECT_DOUBLE_EQ(monitor->estimatedPowerWatts(), c.watts) << c.name;
        EXPECT_EQ(monitor->isPowerMeasured(), c.measured) << c.name;
    }
}

TEST_F(SystemMonitorTest, EqualReadingsStoreSilentlyWhileHistoriesNotifyEveryPass) {
    monitor->start();
    QSignalSpy cpu(monitor.get(), &SystemMonitor::cpuChanged);
    QSignalSpy memory(monitor.get(), &SystemMonitor::memoryChanged);
    QSignalSpy network(monitor.get(), &SystemMonitor::networkChanged);
    QSignalSpy battery(monitor.get(), &SystemMonitor::batteryChanged);
    QSignalSpy gpu(monitor.get(), &SystemMonitor::gpuChanged);
    QSignalSpy disk(monitor.get(), &SystemMonitor::diskChanged);
    QSignalSpy ports(monitor.get(), &SystemMonitor::portsChanged);
    QSignalSpy neuralEngine(monitor.get(), &SystemMonitor::neuralEngineChanged);
    QSignalSpy threshold(monitor.get(), &SystemMonitor::cpuOverThresholdSinceChanged);
    QSignalSpy history(monitor.get(), &SystemMonitor::memoryHistoryChanged);
    QSignalSpy sampledAt(monitor.get(), &SystemMonitor::lastSampledAtChanged);
    QSignalSpy running(monitor.get(), &SystemMonitor::isRunningChanged);

    time.advance(5s);  // same records; the volume list is read again at 5 s
    for (QSignalSpy* spy : {&cpu, &memory, &network, &battery, &gpu, &disk, &ports, &neuralEngine,
                            &threshold, &running})
        EXPECT_EQ(spy->count(), 0);
    EXPECT_EQ(fake.count["disk"], 2);
    EXPECT_EQ(history.count(), 5);
    EXPECT_EQ(sampledAt.count(), 5);

    fake.network.downloadBytesPerSec = 200;
    time.advance(1s);
    EXPECT_EQ(network.count(), 1);
    EXPECT_EQ(cpu.count(), 0);
}

TEST_F(SystemMonitorTest, AStalledSamplerNeverBlocksTheOtherFigures) {
    fake.stalled = {"disk"};
    monitor->start();
    EXPECT_FALSE(monitor->lastSampledAt());  // the pass waits a while for the volume list
    time.advance(2s);
    ASSERT_TRUE(monitor->lastSampledAt());  // then carries on without it
    EXPECT_EQ(monitor->disk(), DiskStats::empty());
    EXPECT_EQ(monitor->cpu(), fake.cpu);
    EXPECT_EQ(monitor->cpuHistory().size(), 1);

    // While the call is out, the sampler is skipped and passes run at their usual pace.
    fake.cpu = FakeSamplers::busyCPU(0.6);
    time.advance(10s);
    EXPECT_EQ(fake.count["disk"], 1);
    EXPECT_EQ(monitor->cpuHistory().size(), 11);
    EXPECT_EQ(monitor->cpu(), fake.cpu);

    // When the call finally comes back, the next pass takes its result without calling again.
    fake.stalled.clear();
    worker.releaseAll();
    EXPECT_EQ(monitor->disk(), DiskStats::empty());
    time.advance(1s);
    EXPECT_EQ(monitor->disk(), fake.disk);
    EXPECT_EQ(fake.count["disk"], 1);
    time.advance(5s);
    EXPECT_EQ(fake.count["disk"], 2);
}

TEST_F(SystemMonitorTest, AStalledProcessorSamplerKeepsItsRecordWhileTheHistoriesGrow) {
    monitor->start();
    const CPUStats before = monitor->cpu();
    fake.stalled = {"cpu"};
    fake.memory.appBytes = 3'000;
    time.advance(1s);
    EXPECT_FALSE(monitor->lastSampledAt() == time.now());
    time.advance(2s);  // the pass gives up on the processor after 2 s
    EXPECT_EQ(monitor->lastSampledAt(), time.now());
    EXPECT_EQ(monitor->cpu(), before);
    EXPECT_EQ(monitor->memory(), fake.memory);
    time.advance(3s);
    EXPECT_EQ(fake.count["cpu"], 2);  // never two calls at once
    EXPECT_EQ(monitor->cpuHistory().size(), 5);
}

TEST_F(SystemMonitorTest, AFailingSamplerKeepsItsPreviousRecord) {
    monitor->start();
    fake.failing = {"battery"};
    fake.battery.level = 0.1;
    time.advance(1s);
    EXPECT_EQ(monitor->battery().level, 0.8);
    EXPECT_EQ(monitor->cpuHistory().size(), 2);
    fake.failing.clear();
    time.advance(1s);
    EXPECT_EQ(monitor->battery().level, 0.1);
}

TEST_F(SystemMonitorTest, ACallComingBackAfterTheHubIsGoneIsDropped) {
    fake.stalled = {"gpu"};
    monitor->start();
    ASSERT_EQ(worker.heldCount(), 1u);
    monitor.reset();
    worker.releaseAll();
    time.advance(5s);
    EXPECT_EQ(time.pendingTasks(), 0u);
}

namespace {
using Calls = std::vector<std::string>;
const Calls kEveryPass{"cpu", "memory", "network", "battery", "gpu"};

Calls everyPassAnd(std::initializer_list<const char*> more) {
    Calls calls = kEveryPass;
    calls.insert(calls.end(), more.begin(), more.end());
    return calls;
}
}  // namespace

TEST_F(SystemMonitorTest, EachPassSendsAllItsReadsAsOneTask) {
    QSignalSpy passes(monitor.get(), &SystemMonitor::passFinished);
    monitor->requestProcessData();
    monitor->start();
    time.advance(5s);  // passes at 0 ... 5 s; processes every 3 s, volumes and ports every 5 s
    EXPECT_EQ(worker.tasks, (std::vector<Calls>{everyPassAnd({"disk", "processes", "ports"}),
                                                kEveryPass, kEveryPass, everyPassAnd({"processes"}),
                                                kEveryPass, everyPassAnd({"disk", "ports"})}));
    EXPECT_EQ(passes.count(), 6);
    EXPECT_EQ(monitor->processes(), fake.processes.records);
}

TEST_F(SystemMonitorTest, AThrowingSamplerLeavesTheRestOfItsTaskToRun) {
    monitor->start();
    const CPUStats before = monitor->cpu();
    fake.failing = {"cpu"};
    fake.cpu = FakeSamplers::busyCPU(0.9);
    fake.memory.appBytes = 3'000;
    fake.gpu.utilization = 0.5;
    time.advance(1s);
    EXPECT_EQ(worker.tasks.back(), kEveryPass);
    EXPECT_EQ(monitor->cpu(), before);
    EXPECT_EQ(monitor->memory(), fake.memory);
    EXPECT_EQ(monitor->gpu(), fake.gpu);
    EXPECT_EQ(monitor->lastSampledAt(), time.now());
}

TEST_F(SystemMonitorTest, ReadsQueuedBehindAStuckOneMoveToTasksOfTheirOwn) {
    monitor->start();
    worker.tasks.clear();
    fake.stalled = {"memory"};
    fake.cpu = FakeSamplers::busyCPU(0.4);
    fake.network.downloadBytesPerSec = 300;
    time.advance(1s);  // the pass at 1 s reads the processor, then the memory read sticks
    EXPECT_EQ(worker.tasks, (std::vector<Calls>{{"cpu", "memory"}}));
    EXPECT_NE(monitor->lastSampledAt(), time.now());

    // At the deadline the reads waiting behind it go out one by one, and the pass ends with them.
    time.advance(2s);
    EXPECT_EQ(worker.tasks,
              (std::vector<Calls>{{"cpu", "memory"}, {"network"}, {"battery"}, {"gpu"}}));
    EXPECT_EQ(monitor->lastSampledAt(), time.now());
    EXPECT_EQ(monitor->cpu(), fake.cpu);
    EXPECT_EQ(monitor->network(), fake.network);

    // Later passes leave the stuck sampler out and send the rest as one task again.
    worker.tasks.clear();
    time.advance(2s);  // passes at 4 and 5 s
    EXPECT_EQ(worker.tasks,
              (std::vector<Calls>{{"cpu", "network", "battery", "gpu"},
                                  {"cpu", "network", "battery", "gpu", "disk", "ports"}}));
    EXPECT_EQ(monitor->cpuHistory().size(), 4);

    // The stuck read comes back: its result is taken by the next pass without a new call.
    fake.stalled.clear();
    fake.memory.appBytes = 3'000;
    worker.releaseAll();
    worker.tasks.clear();
    time.advance(2s);  // passes at 6 and 7 s
    EXPECT_EQ(monitor->memory(), fake.memory);
    EXPECT_EQ(worker.tasks, (std::vector<Calls>{{"cpu", "network", "battery", "gpu"}, kEveryPass}));
}

TEST_F(SystemMonitorTest, AMovedReadThatSticksTooIsGivenUpAtTheNextDeadline) {
    monitor->start();
    fake.stalled = {"memory", "battery"};
    fake.gpu.utilization = 0.5;
    time.advance(1s);  // memory sticks
    time.advance(2s);  // network, battery and gpu move; battery sticks as well
    EXPECT_NE(monitor->lastSampledAt(), time.now());
    time.advance(2s);  // the pass waits no longer
    EXPECT_EQ(monitor->lastSampledAt(), time.now());
    EXPECT_EQ(monitor->gpu(), fake.gpu);
    EXPECT_EQ(monitor->battery().level, 0.8);
    EXPECT_EQ(worker.heldCount(), 2u);

    worker.tasks.clear();
    time.advance(1s);
    EXPECT_EQ(worker.tasks, (std::vector<Calls>{{"cpu", "network", "gpu", "disk", "ports"}}));
    EXPECT_EQ(monitor->lastSampledAt(), time.now());
}

TEST_F(SystemMonitorTest, ATaskTheWorkerHasNotStartedIsGivenUpWithoutCallingTwice) {
    monitor->start();
    const CPUStats before = monitor->cpu();
    worker.deferTasks = true;  // no free thread for the next task
    fake.cpu = FakeSamplers::busyCPU(0.9);
    time.advance(3s);  // the pass at 1 s gives up at 3 s with the previous records
    EXPECT_EQ(monitor->lastSampledAt(), time.now());
    EXPECT_EQ(monitor->cpu(), before);
    time.advance(1s);  // every sampler still has a call out: the pass at 4 s asks nothing
    EXPECT_EQ(monitor->lastSampledAt(), time.now());
    EXPECT_EQ(fake.count["cpu"], 1);

    worker.deferTasks = false;
    worker.runDeferred();  // the task finally runs; its results come back late
    EXPECT_EQ(fake.count["cpu"], 2);
    time.advance(1s);
    EXPECT_EQ(monitor->cpu(), fake.cpu);
    EXPECT_EQ(fake.count["cpu"], 2);
    time.advance(1s);
    EXPECT_EQ(fake.count["cpu"], 3);
}

// A record counts as read once its sampler answered: not before the first pass, not while its
// call is stalled, and its first reading notifies even when it equals the empty value.
TEST_F(SystemMonitorTest, ARecordIsReadOnceItsSamplerAnswered) {
    using R = SystemMonitor::Record;
    const R all[] = {R::cpu,     R::memory, R::disk,      R::network,
                     R::battery, R::gpu,    R::processes, R::ports};
    for (R r : all)
        EXPECT_FALSE(monitor->isRead(r)) << int(r);

    fake.gpu = GPUStats{};  // no graphics figure: the same as the empty record
    fake.stalled = {"network"};
    QSignalSpy gpu(monitor.get(), &SystemMonitor::gpuChanged);
    monitor->start();
    time.advance(2s);
    EXPECT_EQ(gpu.count(), 1);
    EXPECT_TRUE(monitor->isRead(R::gpu));
    for (R r : {R::cpu, R::memory, R::disk, R::battery, R::ports})
        EXPECT_TRUE(monitor->isRead(r)) << int(r);
    EXPECT_FALSE(monitor->isRead(R::network));    // still out
    EXPECT_FALSE(monitor->isRead(R::processes));  // nobody asked for them
}

// A machine without a battery says so when the hub is made, before any pass: nothing shows a
// battery for a moment. With one, the battery is not read until its sampler answers.
TEST(SystemMonitorBattery, AMachineWithoutABatteryIsKnownBeforeTheFirstPass) {
    struct Case {
        const char* machine;
        BatteryState before;
        bool read;
    } cases[] = {
        {"desktop", BatteryState::notInstalled, true},  // a wireless mouse's battery only
        {"vm", BatteryState::notInstalled, true},
        {"laptop", BatteryState::unknown, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        VirtualTime time;
        SystemMonitor hub(Samplers::forMachine(velnor::test::fixture(c.machine), time, time), time,
                          time, time);
        EXPECT_EQ(hub.battery().state, c.before);
        EXPECT_EQ(hub.isRead(SystemMonitor::Record::battery), c.read);
    }
}
