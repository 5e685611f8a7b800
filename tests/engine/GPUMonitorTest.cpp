#include <gtest/gtest.h>

#include <limits>

#include "engine/GPUMonitor.h"
#include "platform/Graphics.h"
#include "support/FakePowerSources.h"
#include "support/Fixtures.h"

using namespace velnor::engine;
using velnor::platform::GraphicsCard;
using velnor::test::FakeGraphicsSource;
using velnor::test::fixture;

namespace {
GPUStats busy(std::optional<double> utilization) {
    return {utilization, std::nullopt, std::nullopt};
}
}  // namespace

TEST(GPUMonitor, ReadsCapturedMachines) {
    struct Case {
        const char* machine;
        GPUStats expected;
    };
    const Case cases[] = {
        // An awake amdgpu card at 37 %.
        {"desktop", busy(0.37)},
        // Intel's card has no figure; the AMD GPU sleeps and reads as idle, although its
        // file holds a stale 87.
        {"laptop", busy(0.0)},
        // virtio has no figure at all.
        {"vm", GPUStats{}},
        {"does-not-exist", GPUStats{}},
        // Garbage in the first card's file, 250 % in the second's.
        {"bad/power", busy(1.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        GPUMonitor monitor(fixture(c.machine));
        EXPECT_EQ(monitor.sample(), c.expected);
    }
}

TEST(GPUMonitor, ListsCardsInKernelOrderWithoutConnectorsOrRenderNodes) {
    auto source = velnor::platform::makeDrmGraphicsSource(fixture("laptop"), std::string());
    const auto cards = source->cards();
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0], (GraphicsCard{"card0", "i915", "0000:00:02.0", false, false}));
    EXPECT_EQ(cards[1], (GraphicsCard{"card1", "amdgpu", "0000:03:00.0", true, true}));
    // Asked anyway, a sleeping card is not touched and reads as idle.
    EXPECT_EQ(source->busyPercent(cards[1]), 0.0);

    // Without NVIDIA's library an NVIDIA card has no figure.
    for (const std::string library : {"", "libvelnor-no-such-library.so.1"}) {
        auto bad = velnor::platform::makeDrmGraphicsSource(fixture("bad/power"), library);
        const auto badCards = bad->cards();
        ASSERT_EQ(badCards.size(), 3u);
        EXPECT_EQ(badCards[2], (GraphicsCard{"card2", "nvidia", "0000:01:00.0", false, false}));
        EXPECT_EQ(bad->busyPercent(badCards[2]), std::nullopt);
    }
}

TEST(GPUMonitor, NeverAsksASleepingGPU) {
    auto source = std::make_shared<FakeGraphicsSource>();
    source->list = {{"card0", "i915", "0000:00:02.0", false, false},
                    {"card1", "amdgpu", "0000:03:00.0", true, true},
                    {"card2", "amdgpu", "0000:04:00.0", false, true}};
    source->busy = {{"card1", 90.0}, {"card2", 40.0}};
    GPUMonitor monitor(QString(), source);
    EXPECT_EQ(monitor.sample(), busy(0.0));
    EXPECT_TRUE(source->reads.empty());

    // Awake again: its own figure counts and the card after it is never read.
    source->list[1].suspended = false;
    EXPECT_EQ(monitor.sample(), busy(0.9));
    EXPECT_EQ(source->reads, std::vector<std::string>{"card1"});
}

TEST(GPUMonitor, FirstCardWithAFigureWinsAndIsClamped) {
    struct Case {
        const char* name;
        std::optional<double> first;
        std::optional<double> second;
        GPUStats expected;
    };
    const Case cases[] = {
        {"first figure wins", 10.0, 90.0, busy(0.1)},
        {"an unreadable card is skipped", std::nullopt, 90.0, busy(0.9)},
        {"none readable", std::nullopt, std::nullopt, GPUStats{}},
        {"above 100 % is whole", 150.0, std::nullopt, busy(1.0)},
        {"negative is 0", -5.0, 90.0, busy(0.0)},
        {"NaN is 0", std::numeric_limits<double>::quiet_NaN(), 90.0, busy(0.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = std::make_shared<FakeGraphicsSource>();
        source->list = {{"card0", "amdgpu", "0000:03:00.0", false, true},
                        {"card1", "nvidia", "0000:01:00.0", false, true}};
        source->busy = {{"card0", c.first}, {"card1", c.second}};
        GPUMonitor monitor(QString(), source);
        const GPUStats s = monitor.sample();
        EXPECT_EQ(s, c.expected);
        EXPECT_FALSE(s.rendererUtilization);
        EXPECT_FALSE(s.tilerUtilization);
    }
}
