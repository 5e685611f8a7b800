/*
 * Checks the colour a badge takes for each status, and one status word, against a theme service
 * built on test stores and virtual time.
 */
#include <gtest/gtest.h>

#include "kit/HealthBadge.h"
#include "platform/UserDefaults.h"
#include "support/FakeKeyValueStore.h"
#include "support/VirtualTime.h"
#include "theme/ThemeService.h"

using namespace velnor::dashboard;

TEST(HealthBadge, ColoursAndWords) {
    velnor::platform::MemoryUserDefaults defaults;
    velnor::test::FakeKeyValueStore shared;
    velnor::test::VirtualTime time;
    velnor::theme::ThemeService theme(defaults, shared, time, time);
    using velnor::theme::ColorPair;
    const ColorPair green(0x5BC79A, 0x5FD0A2);

    const velnor::theme::Color issue = velnor::theme::Color::fromRgb255(197, 56, 78);
    EXPECT_EQ(HealthBadge::color(HealthBadge::Status::issue, theme), ColorPair(issue, issue));
    EXPECT_EQ(HealthBadge::color(HealthBadge::Status::healthy, theme), green);
    // Watch is compared with the accent this same theme reports, while issue and healthy are held
    // to fixed colour values.
    EXPECT_EQ(HealthBadge::color(HealthBadge::Status::watch, theme), theme.accent());
    EXPECT_EQ(HealthBadge::word(HealthBadge::Status::watch), QStringLiteral("Watch"));
}
