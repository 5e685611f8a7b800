/*
 * Checks the plain value records the engine passes around, together with the fixed-size history
 * buffer. Each test builds records by hand, so no sampler or clock takes part. The cases pin down
 * figures computed from stored fields, equality and hashing that must agree with each other, exact
 * conversion between enum values and their texts, and which samples the buffer drops once full.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/SampleBuffer.h"
#include "engine/Stats.h"

using namespace velnor::engine;

TEST(Stats, EmptyValuesAndDerivedFigures) {
    EXPECT_DOUBLE_EQ(CPUStats::empty().busyFraction(), 0.0);
    EXPECT_DOUBLE_EQ(CPUStats::empty().idle, 1.0);
    EXPECT_EQ(CPUStats::empty().thermalState, ThermalLevel::nominal);

    // The total stays zero here while some bytes are in use, so the fraction has to come out as 0
    // instead of a division by zero.
    MemoryStats zero;
    zero.appBytes = 10;
    EXPECT_DOUBLE_EQ(zero.usedFraction(), 0.0);
    MemoryStats m{1000, 100, 200, 50, 600, MemoryPressure::normal, 0, 0};
    // 100 + 200 + 50 = 350; the 600 is not counted. Over the total of 1000 that gives 0.35.
    EXPECT_EQ(m.usedBytes(), 350u);
    EXPECT_DOUBLE_EQ(m.usedFraction(), 0.35);
}

TEST(Stats, PortPowerDerivedLists) {
    EXPECT_TRUE(PortPowerStats::empty().externalDevices().empty());
    EXPECT_DOUBLE_EQ(PortPowerStats::empty().totalAllocatedWatts(), 0.0);
    EXPECT_FALSE(PortPowerStats::empty().hasSampled);

    PortPowerStats s;
    s.devices = {{"a", "Keyboard", std::nullopt, 1, 500, 5.0, false},
                 {"b", "Stick", QString("Acme"), 2, 0, 5.0, false},
                 {"c", "Camera", std::nullopt, 3, 900, 5.0, true}};
    // Only "a" contributes: 500 × 5.0 / 1000 = 2.5. "b" has a zero allocation, and "c", whose last
    // field is true, is left out, otherwise it would add 4.5.
    EXPECT_DOUBLE_EQ(s.totalAllocatedWatts(), 2.5);
    // Stops the test on a wrong size, because the next line indexes the first element.
    ASSERT_EQ(s.unmeteredDevices().size(), 1u);
    EXPECT_EQ(s.unmeteredDevices()[0].id, "b");
    EXPECT_EQ(s.externalDevices().size(), 2u);

    PortPowerStats builtInOnly;
    builtInOnly.devices = {{"c", "Camera", std::nullopt, 3, 900, 5.0, true}};
    EXPECT_TRUE(builtInOnly.externalDevices().empty());
    EXPECT_TRUE(builtInOnly.unmeteredDevices().empty());
    EXPECT_DOUBLE_EQ(builtInOnly.totalAllocatedWatts(), 0.0);
}

TEST(Stats, EqualityFollowsEveryField) {
    NetworkStats a, b;
    EXPECT_EQ(a, b);
    b.primaryInterface = QString("eth0");
    EXPECT_NE(a, b);

    NeuralEngineStats n1, n2;
    n1.availability = NeuralEngineStats::Availability::unavailable("one");
    n2.availability = NeuralEngineStats::Availability::unavailable("two");
    EXPECT_NE(n1, n2);
    n2.availability = NeuralEngineStats::Availability::unavailable("one");
    EXPECT_EQ(n1, n2);

    // A NaN never equals anything, not even the same record.
    CPUStats nan;
    nan.user = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(nan, nan);
    GPUStats g;
    g.utilization = std::nan("");
    EXPECT_NE(g, g);

    // Canonically equivalent texts are equal: "é" precomposed and decomposed.
    DiskVolume v1, v2;
    // Four code units against five: U+00E9 on one side, "e" followed by U+0301 on the other. A
    // plain QString comparison would call them different.
    v1.name = QString::fromUtf8("Caf\xC3\xA9");
    v2.name = QString::fromUtf8("Cafe\xCC\x81");
    EXPECT_EQ(v1, v2);
    ProcessRecord p1, p2;
    p1.name = v1.name;
    p2.name = v2.name;
    EXPECT_EQ(p1, p2);
    // Equal records must hash alike or hashed containers would miss them, so the hash has to treat
    // both spellings as one.
    EXPECT_EQ(qHash(p1), qHash(p2));
    // Negative zero equals zero but has different bits, so hashing the raw bits would separate
    // equal values.
    p2.cpuPercent = -0.0;
    EXPECT_EQ(qHash(p1), qHash(p2));

    // A pid reused by another process, or the same process seen under another owner, is a
    // different record.
    p1.pid = p2.pid = 40;
    p1.startTime = 100;
    p2.startTime = 9000;
    EXPECT_NE(p1, p2);
    // Unequal records may share a hash in general; this shows that the start time feeds it too.
    EXPECT_NE(qHash(p1), qHash(p2));
    p2.startTime = 100;
    p2.ownerUid = 0;
    EXPECT_NE(p1, p2);
    EXPECT_NE(qHash(p1), qHash(p2));
    // With the owner restored, the sandbox ID is the only difference left.
    p2.ownerUid = p1.ownerUid;
    p2.sandboxAppID = QStringLiteral("org.gnome.Calculator");
    EXPECT_NE(p1, p2);
    EXPECT_NE(qHash(p1), qHash(p2));
    p1.sandboxAppID = QStringLiteral("org.gnome.Calculator");
    EXPECT_EQ(p1, p2);
    EXPECT_EQ(qHash(p1), qHash(p2));
}

TEST(Stats, RawTextsConvertExactly) {
    struct Case {
        QString text;
        bool converts;
    };
    for (const Case& c : {Case{"nominal", true}, Case{"Nominal", false}, Case{" nominal", false},
                          Case{"critical", true}, Case{"", false}}) {
        EXPECT_EQ(fromRaw<ThermalLevel>(c.text).has_value(), c.converts) << c.text.toStdString();
    }
    EXPECT_EQ(fromRaw<ThermalLevel>("nominal"), ThermalLevel::nominal);
    EXPECT_EQ(fromRaw<BatteryState>("notInstalled"), BatteryState::notInstalled);
    EXPECT_EQ(fromRaw<ConnectionType>("offline"), ConnectionType::offline);
    EXPECT_EQ(fromRaw<MemoryPressure>("urgent"), MemoryPressure::urgent);
    EXPECT_EQ(fromRaw<ProcessKind>("appleSilicon"), ProcessKind::appleSilicon);
    EXPECT_EQ(toRaw(BatteryState::notInstalled), "notInstalled");
    EXPECT_EQ(toRaw(ConnectionType::wifi), "wifi");
}

TEST(SampleBufferTest, KeepsTheNewestCapacityValues) {
    SampleBuffer<double> buffer(60);
    for (int i = 1; i <= 3; ++i)
        buffer.append(i);
    EXPECT_EQ(buffer.values(), (std::vector<double>{1, 2, 3}));
    // The 61st value pushes out the 1, leaving 2 to 61.
    for (int i = 4; i <= 61; ++i)
        buffer.append(i);
    ASSERT_EQ(buffer.size(), 60);
    EXPECT_EQ(buffer.values().front(), 2);
    EXPECT_EQ(buffer.values().back(), 61);
    EXPECT_EQ(buffer.capacity(), 60);
    // A requested capacity of zero is raised to one.
    EXPECT_EQ(SampleBuffer<double>(0).capacity(), 1);
}
