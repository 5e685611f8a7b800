/*
 * Checks how USB devices become a sorted power listing with watt totals and a port budget. One
 * group of tests points a monitor at captured fixture trees, so reading, parsing and sorting run
 * together; the other hands it a fake source or calls the parsing helpers directly, so one rule
 * can be pinned at a time. Expected rows are compared in order, which makes each device table a
 * check of the sorting as well. An absent value and a zero are kept apart throughout.
 */
#include <gtest/gtest.h>

#include "engine/PortPowerMonitor.h"
#include "platform/UsbDevices.h"
#include "support/FakePowerSources.h"
#include "support/Fixtures.h"

using namespace velnor::engine;
using velnor::platform::UsbDevice;
using velnor::test::FakeUsbSource;
using velnor::test::fixture;

namespace {

// One expected device. Tables fill it by position, so the field order must match the braces below.
// Voltage has no field because the helper expects 5.0 for each row.
struct Row {
    const char* id;
    const char* name;
    std::optional<QString> vendor;
    std::optional<uint64_t> location;
    int64_t milliamps;
    bool builtIn;
};

// Compares position by position, so a right set of devices in the wrong order fails. The size
// check comes first because the loop indexes both vectors by the row count; when it fails it
// leaves only this helper, and the calling test goes on.
void expectDevices(const std::vector<PortPowerInfo>& devices, const std::vector<Row>& rows) {
    ASSERT_EQ(devices.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        // Rows share the same check lines, so the index is what tells which row failed.
        SCOPED_TRACE(i);
        const PortPowerInfo& d = devices[i];
        EXPECT_EQ(d.id, rows[i].id);
        EXPECT_EQ(d.name, rows[i].name);
        EXPECT_EQ(d.vendor, rows[i].vendor);
        EXPECT_EQ(d.locationID, rows[i].location);
        EXPECT_EQ(d.allocatedMilliamps, rows[i].milliamps);
        EXPECT_EQ(d.voltage, 5.0);
        EXPECT_EQ(d.isBuiltIn, rows[i].builtIn);
    }
}

// Builds a device for the fake-driven tests. A null product leaves the field at its default, which
// readDevice later shows as "Unknown device"; an absent current or location likewise stays absent
// instead of turning into 0.
UsbDevice usb(const char* product, std::optional<long long> milliamps, bool builtIn = false,
              std::optional<uint64_t> location = std::nullopt) {
    UsbDevice d;
    if (product)
        d.product = product;
    d.maxPowerMilliamps = milliamps;
    d.isBuiltIn = builtIn;
    d.locationID = location;
    return d;
}

}  // namespace

// A laptop with a USB-C dock: hubs, a device without a product string, built-in camera and
// Bluetooth, root hubs and interfaces left out.
TEST(PortPowerMonitor, ReadsLaptopTree) {
    PortPowerMonitor monitor(fixture("laptop"));
    const PortPowerStats s = monitor.sample();
    EXPECT_TRUE(s.hasSampled);
    // Tests that there is no budget at all; a budget of 0 W would fail here.
    EXPECT_FALSE(s.portCapacityWatts);
    const std::optional<QString> none;
    expectDevices(
        s.devices,
        {
            // 896 mA as the kernel reports a SuperSpeed device: not doubled.
            {"34668544:Extreme SSD", "Extreme SSD", "SanDisk", 0x02110000, 896, false},
            {"18087936:USB Keyboard", "USB Keyboard", "SONiX", 0x01140000, 500, false},
            {"18022400:Unknown device", "Unknown device", none, 0x01130000, 500, false},
            {"17956864:USB Optical Mouse", "USB Optical Mouse", "PixArt", 0x01120000, 100, false},
            {"17825792:USB2.0 Hub", "USB2.0 Hub", "GenesysLogic", 0x01100000, 100, false},
            {"34603008:USB3.0 Hub", "USB3.0 Hub", "GenesysLogic", 0x02100000, 0, false},
            // removable "fixed" and a hard-wired port are both built in.
            {"19922944:Integrated Camera", "Integrated Camera", "Chicony Electronics Co.,Ltd.",
             0x01300000, 500, true},
            {"27262976:Unknown device", "Unknown device", none, 0x01A00000, 100, true},
        });
    // Stops the test unless there is exactly one entry, since the next line reads element 0.
    ASSERT_EQ(s.unmeteredDevices().size(), 1u);
    EXPECT_EQ(s.unmeteredDevices()[0].name, "USB3.0 Hub");
    // Built-in devices are left out of the total: 896 + 500 + 500 + 100 + 100 + 0 = 2096 mA, or
    // 2.096 A at 5 V. The camera's 500 mA and the other built-in's 100 mA would make it 2.696 A.
    EXPECT_DOUBLE_EQ(s.totalAllocatedWatts(), 2.096 * 5.0);
}

TEST(PortPowerMonitor, ReadsOtherTrees) {
    const std::optional<QString> none;
    {
        SCOPED_TRACE("desktop");
        PortPowerMonitor monitor(fixture("desktop"));
        // Being external outranks current: the 98 mA receiver comes before the built-in device at
        // 100 mA. At equal current "USB2.0 Hub" precedes "Unknown device", so names compare with
        // case, capital S before small n.
        expectDevices(
            monitor.sample().devices,
            {
                {"20971520:USB Audio", "USB Audio", "Generic", 0x01400000, 250, false},
                {"69206016:Ultra", "Ultra", "USB", 0x04200000, 224, false},
                {"18874368:USB2.0 Hub", "USB2.0 Hub", "GenesysLogic", 0x01200000, 100, false},
                {"19070976:Unknown device", "Unknown device", "Generic", 0x01230000, 100, false},
                {"18939904:USB Receiver", "USB Receiver", "Logitech", 0x01210000, 98, false},
                {"22020096:Unknown device", "Unknown device", none, 0x01500000, 100, true},
                {"51380224:AURA LED Controller", "AURA LED Controller", "AsusTek Computer Inc.",
                 0x03100000, 16, true},
            });
    }
    {
        SCOPED_TRACE("vm");
        PortPowerMonitor monitor(fixture("vm"));
        expectDevices(monitor.sample().devices, {{"17825792:QEMU USB Tablet", "QEMU USB Tablet",
                                                  "QEMU", 0x01100000, 100, false}});
    }
    {
        // Unparseable power, an empty product, a port that does not fit a location, a junk
        // entry name.
        SCOPED_TRACE("bad");
        PortPowerMonitor monitor(fixture("bad/power"));
        // Without a location the identifier falls back to name and current, hence "Widget:2".
        // Power that cannot be parsed still lists the device, at 0 mA.
        expectDevices(monitor.sample().devices,
                      {
                          {"Widget:2", "Widget", none, std::nullopt, 2, false},
                          {"17825792:Unknown device", "Unknown device", none, 0x01100000, 0, false},
                          {"18874368:Unknown device", "Unknown device", none, 0x01200000, 0, false},
                      });
    }
    {
        SCOPED_TRACE("no USB at all");
        PortPowerMonitor monitor(fixture("does-not-exist"));
        const PortPowerStats s = monitor.sample();
        EXPECT_TRUE(s.devices.empty());
        EXPECT_FALSE(s.portCapacityWatts);
        // A missing tree still counts as a completed sample, so an empty list can be told from one
        // not yet read.
        EXPECT_TRUE(s.hasSampled);
    }
}

// The bus number fills the top byte and each port takes one hex digit below it, from the left:
// "3-1.2" gives 0x03, then 1, then 2, so 0x03120000. That leaves room for buses up to 255, ports
// up to 15 and six levels; anything beyond gives no location instead of a cut-off one that could
// match another device.
TEST(PortPowerMonitor, LocationFromKernelName) {
    struct Case {
        const char* name;
        std::optional<uint64_t> expected;
    };
    const Case cases[] = {
        {"1-1", 0x01100000},
        {"3-1.2", 0x03120000},
        {"1-10", 0x01A00000},
        {"255-15", 0xFFF00000},
        {"2-1.2.3.4.5.6", 0x02123456},
        {"2-1.2.3.4.5.6.7", std::nullopt},  // deeper than a location can say
        {"1-16", std::nullopt},
        {"256-1", std::nullopt},
        {"9223372036854775808-1", std::nullopt},   // beyond a signed 64-bit number
        {"18446744073709551615-1", std::nullopt},  // the largest unsigned one
        {"usb1", std::nullopt},
        {"1-0:1.0", std::nullopt},
        {"1-", std::nullopt},
        {"1-1.", std::nullopt},
        {"1-1..2", std::nullopt},
        {"-1", std::nullopt},
        {"x-1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(velnor::platform::usbLocationID(c.name), c.expected);
    }
}

// The unit and the space before it are optional, but the number must be whole and unbroken:
// "1.5mA" gives nothing, not 1. A negative figure passes through here and is only raised to 0 in
// readDevice.
TEST(PortPowerMonitor, MilliampsAreTakenAsWritten) {
    struct Case {
        const char* text;
        std::optional<long long> expected;
    };
    const Case cases[] = {
        {"500mA", 500}, {"500mA\n", 500}, {"0mA", 0},   {"250", 250},  {"lots", {}},    {"", {}},
        {"mA", {}},     {"5 00mA", {}},   {"-2mA", -2}, {"1.5mA", {}}, {"500 mA", 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(velnor::platform::parseMilliamps(c.text), c.expected);
    }
}

TEST(PortPowerMonitor, DeviceRecordAndIdentity) {
    // With a location the current plays no part in the identifier; it stands in only when the
    // location is missing.
    EXPECT_EQ(PortPowerInfo::makeID(20, "Hub", 500), "20:Hub");
    EXPECT_EQ(PortPowerInfo::makeID(std::nullopt, "Hub", 500), "Hub:500");

    // A negative figure grants nothing; the identifier keeps the figure as read.
    PortPowerInfo odd = PortPowerMonitor::readDevice(usb("Gadget", -20));
    EXPECT_EQ(odd.allocatedMilliamps, 0);
    EXPECT_EQ(odd.id, "Gadget:-20");

    // 0x14000000 is 335544320 in decimal, the form the identifier uses.
    PortPowerInfo bare = PortPowerMonitor::readDevice(usb(nullptr, std::nullopt, true, 0x14000000));
    EXPECT_EQ(bare.name, "Unknown device");
    EXPECT_EQ(bare.id, "335544320:Unknown device");
    EXPECT_EQ(bare.allocatedMilliamps, 0);
    EXPECT_FALSE(bare.vendor);
    EXPECT_TRUE(bare.isBuiltIn);
    EXPECT_EQ(bare.voltage, 5.0);
}

// The locations 1 to 8 number the devices in listing order, so each expected identifier shows
// where its device started. Camera draws the most, 900 mA, yet follows Idle at 0 mA because it is
// built in.
TEST(PortPowerMonitor, SortsExternalThenDrawingThenCurrentThenName) {
    auto source = std::make_shared<FakeUsbSource>();
    source->list = {usb("Camera", 900, true, 1),    usb("Idle", 0, false, 2),
                    usb("Mouse", 500, false, 3),    usb("Hub", 0, false, 4),
                    usb("Keyboard", 500, false, 5), usb("Dongle", 100, false, 6),
                    usb("Hub", 0, false, 7),        usb("Sensor", 0, true, 8)};
    PortPowerMonitor monitor(QString(), source);
    const PortPowerStats s = monitor.sample();
    std::vector<QString> order;
    for (const auto& d : s.devices)
        order.push_back(d.id);
    EXPECT_EQ(order, (std::vector<QString>{"5:Keyboard", "3:Mouse", "6:Dongle", "4:Hub", "7:Hub",
                                           "2:Idle", "1:Camera", "8:Sensor"}));
    // Idle and the two hubs; Sensor also draws nothing but is built in, so it is not counted.
    EXPECT_EQ(s.unmeteredDevices().size(), 3u);
    // 500 + 500 + 100 mA at 5 V; Camera's 900 mA is left out.
    EXPECT_DOUBLE_EQ(s.totalAllocatedWatts(), 5.5);
}

// The budget comes from the largest limit, not the sum: 900 mA at 5 V is 4.5 W, where adding 500
// and 900 would give 7 W.
TEST(PortPowerMonitor, PortBudgetFromControllerLimits) {
    struct Case {
        std::vector<long long> limits;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {{500, 900}, 4.5},
        {{0, 0}, std::nullopt},  // no usable limit is no budget, not 0 W
        {{}, std::nullopt},
        {{-100}, std::nullopt},
    };
    for (const Case& c : cases) {
        // A new source and monitor for each case, so no budget carries over from the one before.
        auto source = std::make_shared<FakeUsbSource>();
        source->limits = c.limits;
        PortPowerMonitor monitor(QString(), source);
        const PortPowerStats s = monitor.sample();
        EXPECT_EQ(s.portCapacityWatts, c.expected);
        EXPECT_TRUE(s.hasSampled);
    }
}
