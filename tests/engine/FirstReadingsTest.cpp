#include <gtest/gtest.h>

#include <QSignalSpy>
#include <memory>

#include "engine/CPUMonitor.h"
#include "engine/NetworkMonitor.h"
#include "engine/ProcessMonitor.h"
#include "engine/SystemMonitor.h"
#include "support/FakeKernelStats.h"
#include "support/FakeNetworkPathMonitor.h"
#include "support/FakeProcessSource.h"
#include "support/FakeTrafficCounters.h"
#include "support/Fixtures.h"
#include "support/StaticSamplers.h"
#include "support/VirtualTime.h"

using namespace std::chrono_literals;
using namespace velnor;
using engine::SystemMonitor;
using platform::CpuTimes;
using R = SystemMonitor::Record;

namespace {

// The processor, network and process samplers over scripted kernel counters, on virtual time;
// the other records fixed.
struct Machine {
    Machine() {
        setTicks();
        counters = std::make_shared<test::FakeTrafficCounters>();
        counters->interfaces = std::vector<platform::InterfaceCounters>{{"eth0", 5'000'000, 1'000}};
        auto source = std::make_unique<test::FakeProcessSource>();
        processes = source.get();
        processes->processes = {test::FakeProcessSource::make(10, "idle", 3.0),
                                test::FakeProcessSource::make(20, "busy", 1.0)};

        auto cpu = std::make_shared<engine::CPUMonitor>(
            QStringLiteral("/nonexistent"), kernel, std::make_shared<test::FakeThermalSensors>());
        auto network = std::make_shared<engine::NetworkMonitor>(
            std::make_unique<CountersView>(counters),
            std::make_unique<test::FakeNetworkPathMonitor>(), time);
        auto table = std::make_shared<engine::ProcessMonitor>(QString(), time, std::move(source));
        engine::Samplers s = fixed.make();
        s.cpu = [cpu] { return cpu->sample(); };
        s.network = [network] { return network->sample(); };
        s.processes = [table] { return table->sample(); };
        s.onlineProcessors = [cpu] { return cpu->onlineProcessors(); };
        s.owner = std::make_shared<std::tuple<decltype(cpu), decltype(network), decltype(table)>>(
            cpu, network, table);
        hub = std::make_unique<SystemMonitor>(std::move(s), time, time, time);
    }

    // A second of the machine: 60 % of the processors' time busy, 1 MB received, and the busy
    // process using one processor for half of it.
    void aSecondPasses() {
        core.user += 60;
        core.idle += 40;
        setTicks();
        counters->interfaces->front().receivedBytes += 1'000'000;
        processes->find(20)->entry.task->cpuNanos += 500'000'000;
        time.advance(1s);
    }

    // Every processor at `core`, the machine-wide line their sum.
    void setTicks() {
        const CpuTimes total{core.user * kCores, 0, core.system * kCores, core.idle * kCores};
        kernel->setTicks(total, std::vector<CpuTimes>(kCores, core));
    }

    // The traffic counters the network sampler owns, read from the test's.
    struct CountersView final : platform::TrafficCounters {
        explicit CountersView(std::shared_ptr<test::FakeTrafficCounters> c) : c(std::move(c)) {}
        std::optional<std::vector<platform::InterfaceCounters>> read() override {
            return c->read();
        }
        std::shared_ptr<test::FakeTrafficCounters> c;
    };

    static constexpr size_t kCores = 4;
    CpuTimes core{1000, 0, 500, 8000};  // each processor's counters
    test::VirtualTime time;
    test::StaticSamplers fixed;
    std::shared_ptr<test::FakeKernelStats> kernel = std::make_shared<test::FakeKernelStats>();
    std::shared_ptr<test::FakeTrafficCounters> counters;
    test::FakeProcessSource* processes = nullptr;
    std::unique_ptr<SystemMonitor> hub;
};

}  // namespace

// The processor's load, the network's rates and the processes' shares are measured between two
// readings: the first reading after launch says nothing of them. Their records are not read
// until the second (the process table's a period after the first, not three seconds), and
// nothing is derived from the first: no history entry, no smoothed load. The records measured at
// once (memory, volumes, graphics) are read at the first pass.
TEST(SystemMonitorFirstReadings, LoadRatesAndSharesAreReadAtTheSecondReading) {
    Machine m;
    SystemMonitor& hub = *m.hub;
    QSignalSpy cpuChanged(&hub, &SystemMonitor::cpuChanged);
    hub.requestProcessData();
    hub.start();

    for (R r : {R::cpu, R::network, R::processes})
        EXPECT_FALSE(hub.isRead(r)) << int(r);
    for (R r : {R::memory, R::disk, R::gpu})
        EXPECT_TRUE(hub.isRead(r)) << int(r);
    EXPECT_EQ(cpuChanged.count(), 0);
    EXPECT_EQ(hub.cpu().busyFraction(), 0);
    EXPECT_TRUE(hub.processes().empty());
    EXPECT_EQ(hub.cpuHistory().size(), 0u);
    EXPECT_EQ(hub.downloadHistory().size(), 0u);
    EXPECT_EQ(hub.memoryHistory().size(), 1u);
    EXPECT_EQ(hub.smoothedCPU(), 0);

    m.aSecondPasses();
    for (R r : {R::cpu, R::network, R::processes})
        EXPECT_TRUE(hub.isRead(r)) << int(r);
    EXPECT_EQ(cpuChanged.count(), 1);
    EXPECT_DOUBLE_EQ(hub.cpu().busyFraction(), 0.6);
    EXPECT_DOUBLE_EQ(hub.network().downloadBytesPerSec, 1'000'000);
    EXPECT_EQ(m.processes->listCalls, 2);
    ASSERT_EQ(hub.processes().size(), 2u);
    EXPECT_EQ(hub.processes().front().name, QStringLiteral("busy"));
    EXPECT_DOUBLE_EQ(hub.processes().front().cpuPercent, 0.5 / 4);
    EXPECT_EQ(hub.cpuHistory().values(), std::vector<double>{0.6});
    EXPECT_EQ(hub.downloadHistory().values(), std::vector<double>{1'000'000});
    EXPECT_DOUBLE_EQ(hub.smoothedCPU(), 0.6 * 0.3);

    // From then on the table is read at its own pace again.
    m.aSecondPasses();
    EXPECT_EQ(m.processes->listCalls, 2);
    hub.releaseProcessData();
}

// The empty processor record lists one idle entry per online processor, counted when the hub is
// made from the machine's counters, so a per-core chart has its size before the first pass.
// Counting takes no baseline: the first sample still measures nothing.
TEST(SystemMonitorFirstReadings, TheEmptyProcessorRecordListsTheOnlineProcessors) {
    const std::pair<const char*, size_t> machines[] = {{"desktop", 16}, {"laptop", 8}, {"vm", 4}};
    for (const auto& [machine, cores] : machines) {
        SCOPED_TRACE(machine);
        test::VirtualTime time;
        SystemMonitor hub(engine::Samplers::forMachine(test::fixture(machine), time, time), time,
                          time, time);
        EXPECT_EQ(hub.cpu().perCore, std::vector<double>(cores, 0.0));
        EXPECT_FALSE(hub.isRead(R::cpu));
        hub.start();
        EXPECT_FALSE(hub.isRead(R::cpu));
    }
    Machine m;
    EXPECT_EQ(m.hub->cpu().perCore, std::vector<double>(Machine::kCores, 0.0));
    m.kernel->ticks.reset();
    engine::CPUMonitor unreadable(QStringLiteral("/nonexistent"), m.kernel);
    EXPECT_EQ(unreadable.onlineProcessors(), 0u);
}
