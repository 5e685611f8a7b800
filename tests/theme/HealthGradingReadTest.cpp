// The wellness grading before its figures are read: before the hub's first pass, and after a
// first reading that measures no load.

#include <gtest/gtest.h>

#include "engine/SystemMonitor.h"
#include "support/StaticSamplers.h"
#include "support/VirtualTime.h"
#include "theme/HealthGrading.h"
#include "theme/ThemePalette.h"

using namespace velnor::theme;
using velnor::test::StaticSamplers;
using velnor::test::VirtualTime;

// Before the hub's first pass the wellness grading shows no state of the machine: every ring is
// not read (value 0, calm, the neutral grey rather than red for a battery at 0 % or the load ramp),
// no signal is graded and the headline waits. A machine without a battery knows it from the
// start, so its third ring is the storage one from the first frame. The first pass reads them.
TEST(HealthGrading, BeforeTheFirstSampleNothingIsGraded) {
    for (const bool battery : {true, false}) {
        SCOPED_TRACE(battery);
        VirtualTime time;
        StaticSamplers samplers;
        if (!battery)
            samplers.battery.state = velnor::engine::BatteryState::notInstalled;
        velnor::engine::Samplers s = samplers.make();
        s.batteryInstalled = [battery] { return battery; };
        velnor::engine::SystemMonitor hub(std::move(s), time, time, time);

        const HealthGrading before(HealthInputs::from(hub, time));
        const auto metrics = before.metrics();
        ASSERT_EQ(metrics.size(), 3u);
        EXPECT_EQ(metrics[2].id, battery ? QStringLiteral("battery") : QStringLiteral("storage"));
        const velnor::theme::ColorPair grey(velnor::theme::Color::fromRgb255(142, 142, 147),
                                            velnor::theme::Color::fromRgb255(142, 142, 147));
        for (const auto& m : metrics) {
            EXPECT_FALSE(m.read) << m.id.toStdString();
            EXPECT_EQ(m.value, 0) << m.id.toStdString();
            EXPECT_EQ(m.level, HealthLevel::nominal) << m.id.toStdString();
            EXPECT_EQ(wellnessColor(m, velnor::theme::ThemePalette::tide()), grey);
        }
        EXPECT_TRUE(before.gradedSignals().empty());
        EXPECT_EQ(before.summary(), HealthGrading::waitingHeadline());

        hub.start();
        const HealthGrading after(HealthInputs::from(hub, time));
        for (const auto& m : after.metrics())
            EXPECT_TRUE(m.read) << m.id.toStdString();
        EXPECT_GT(after.metrics()[2].value, 0);
    }
}

// The first reading after launch measures no processor load: the System Load row is not read
// (no 0 %, no grade) and the load names no signal, while the memory and the battery, measured at
// once, are read and graded. The second reading grades the load.
TEST(HealthGrading, AFirstReadingThatMeasuresNoLoadGradesNoLoad) {
    VirtualTime time;
    StaticSamplers samplers;
    samplers.cpu = StaticSamplers::busyCPU(1.0);
    const StaticSamplers measured = samplers;
    velnor::engine::SystemMonitor hub(samplers.make(), time, time, time);
    samplers = measured.firstReading();
    hub.start();
    const HealthGrading first(HealthInputs::from(hub, time));
    const auto metrics = first.metrics();
    ASSERT_EQ(metrics.size(), 3u);
    EXPECT_FALSE(metrics[0].read);
    EXPECT_EQ(metrics[0].value, 0);
    EXPECT_TRUE(metrics[1].read);
    EXPECT_TRUE(metrics[2].read);
    for (const HealthSignal& s : first.gradedSignals())
        EXPECT_NE(s.id, QStringLiteral("load"));
    EXPECT_EQ(first.summary(), HealthGrading::waitingHeadline());

    samplers = measured;
    time.advance(std::chrono::seconds(1));
    const HealthGrading second(HealthInputs::from(hub, time));
    EXPECT_TRUE(second.metrics()[0].read);
    EXPECT_GT(second.metrics()[0].value, 0);
    EXPECT_NE(second.summary(), HealthGrading::waitingHeadline());
}
