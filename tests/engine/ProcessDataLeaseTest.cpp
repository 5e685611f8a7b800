#include "engine/ProcessDataLease.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/SystemMonitor.h"
#include "support/StaticSamplers.h"
#include "support/VirtualTime.h"

using namespace velnor;
using engine::ProcessDataLease;

namespace {

struct Rig {
    test::VirtualTime time;
    test::StaticSamplers samplers;
    std::unique_ptr<engine::SystemMonitor> hub =
        std::make_unique<engine::SystemMonitor>(samplers.make(), time, time, time);
};

TEST(ProcessDataLease, TakesOnceAndGivesBackOnce) {
    Rig r;
    {
        ProcessDataLease lease(r.hub.get());
        EXPECT_EQ(r.hub->processConsumers(), 0);  // made, not yet held
        lease.acquire();
        lease.acquire();
        EXPECT_EQ(r.hub->processConsumers(), 1);
        lease.release();
        lease.release();
        EXPECT_EQ(r.hub->processConsumers(), 0);
        lease.setHeld(true);
        EXPECT_TRUE(lease.isHeld());
        EXPECT_EQ(r.hub->processConsumers(), 1);
    }
    EXPECT_EQ(r.hub->processConsumers(), 0);  // the destructor gave it back

    // Another holder's claim is never given back by this lease.
    r.hub->requestProcessData();
    {
        auto lease = ProcessDataLease::held(r.hub.get());
        EXPECT_EQ(r.hub->processConsumers(), 2);
    }
    EXPECT_EQ(r.hub->processConsumers(), 1);
}

TEST(ProcessDataLease, MovingHandsTheClaimOverWithoutReleasing) {
    Rig r;
    auto first = ProcessDataLease::held(r.hub.get());
    ProcessDataLease second(std::move(first));
    EXPECT_FALSE(first.isHeld());
    EXPECT_TRUE(second.isHeld());
    EXPECT_EQ(r.hub->processConsumers(), 1);

    // Assigning over a held lease gives back the claim it had and takes the other's.
    auto third = ProcessDataLease::held(r.hub.get());
    EXPECT_EQ(r.hub->processConsumers(), 2);
    third = std::move(second);
    EXPECT_EQ(r.hub->processConsumers(), 1);

    std::vector<ProcessDataLease> many;
    for (int i = 0; i < 20; ++i)  // growth moves the leases around
        many.push_back(ProcessDataLease::held(r.hub.get()));
    EXPECT_EQ(r.hub->processConsumers(), 21);
    many.clear();
    EXPECT_EQ(r.hub->processConsumers(), 1);
    third.release();
    first.release();  // moved from: nothing to give back
    EXPECT_EQ(r.hub->processConsumers(), 0);
}

TEST(ProcessDataLease, AHubThatIsGoneIsForgotten) {
    Rig r;
    auto lease = ProcessDataLease::held(r.hub.get());
    r.hub.reset();
    EXPECT_EQ(lease.monitor(), nullptr);
    lease.release();  // no call into a deleted hub
    EXPECT_FALSE(lease.isHeld());
    ProcessDataLease none(nullptr);
    none.acquire();
    EXPECT_FALSE(none.isHeld());
}

}  // namespace
