#include <gtest/gtest.h>

#include "platform/UserDefaults.h"
#include "support/VirtualTime.h"
#include "update/UpdateService.h"

using namespace std::chrono_literals;
using namespace velnor;
using update::UpdateService;

namespace {

TEST(UpdateService, CreationReadsSettingsAndStartsNothing) {
    test::VirtualTime time;
    platform::MemoryUserDefaults defaults;
    defaults.setValue(UpdateService::kLastCheckedKey, 700'000'000.0);
    defaults.setValue(UpdateService::kDismissedKey, QStringLiteral("1.4.0"));
    UpdateService service(defaults, time);
    EXPECT_TRUE(service.autoCheckEnabled());  // absent means on
    EXPECT_EQ(service.lastCheckedAt(), platform::dateFromReferenceSeconds(700'000'000.0));
    EXPECT_EQ(service.dismissedBannerVersion(), QStringLiteral("1.4.0"));
    EXPECT_FALSE(service.hasUpdate());
    EXPECT_EQ(service.phase(), UpdateService::Phase::idle);
    EXPECT_EQ(time.pendingTasks(), 0u);
}

TEST(UpdateService, CheckLoopAfterTwoSecondsThenEverySixHoursRestartedNotDoubled) {
    test::VirtualTime time;
    platform::MemoryUserDefaults defaults;
    UpdateService service(defaults, time);
    service.startAutoCheck();
    time.advance(1999ms);
    EXPECT_EQ(service.automaticChecks(), 0);
    time.advance(1ms);
    EXPECT_EQ(service.automaticChecks(), 1);
    time.advance(21'600s);
    EXPECT_EQ(service.automaticChecks(), 2);

    // Starting again replaces the loop.
    service.startAutoCheck();
    service.startAutoCheck();
    time.advance(2s);
    EXPECT_EQ(service.automaticChecks(), 3);
    EXPECT_EQ(time.pendingTasks(), 1u);

    defaults.setValue(UpdateService::kAutoCheckKey, false);
    service.startAutoCheck();
    EXPECT_FALSE(service.isAutoChecking());
    time.advance(48h);
    EXPECT_EQ(service.automaticChecks(), 3);
}

TEST(UpdateService, HasUpdateFollowsWhatIsOnOffer) {
    test::VirtualTime time;
    platform::MemoryUserDefaults defaults;
    UpdateService service(defaults, time);
    int changes = 0;
    QObject::connect(&service, &UpdateService::availableChanged, [&] { ++changes; });
    service.setAvailable(UpdateService::Available{QStringLiteral("2.0")});
    service.setAvailable(UpdateService::Available{QStringLiteral("2.0")});
    EXPECT_TRUE(service.hasUpdate());
    service.setAvailable(std::nullopt);
    EXPECT_FALSE(service.hasUpdate());
    EXPECT_EQ(changes, 2);
}

}  // namespace
