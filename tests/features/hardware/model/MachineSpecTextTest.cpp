// The Tech Specs cards of a machine the catalogue does not know, from the captured machines.

#include <gtest/gtest.h>

#include "features/hardware/model/MachineSpecText.h"
#include "support/Fixtures.h"

using namespace velnor;
using namespace velnor::screens;
using engine::DeviceInfo;
using test::fixture;

namespace {

using Card = std::pair<QString, QList<SpecItem>>;

// Compares the spec cards made from captured machines, row by row, with the texts they should
// show. DeviceInfo::gather reads a fixture into facts, techSpecGroups turns the facts into groups,
// and cards() reduces these to category and items. It leaves out the group's id, which is new at
// each build and would make equal cards differ. The remaining tests cover the choice between the
// catalogue and the machine's own facts, and the helpers that write clocks, caches and link
// speeds.
QList<Card> cards(const QList<SpecGroup>& groups) {
    QList<Card> out;
    for (const SpecGroup& g : groups)
        out.append({g.category, g.items});
    return out;
}

}  // namespace

// Two ways of counting meet here: memory and drives use the decimal units passed in, caches steps
// of 1024. So 64 × 1024³ bytes of memory read "68.72 GB". The single adapter is labelled "GPU"
// without a number, and there is no Core Layout or Battery card or row.
TEST(MachineSpecText, DesktopCards) {
    const DeviceInfo info = DeviceInfo::gather(fixture("desktop"));
    const QList<Card> expected{
        {"Processor",
         {{"Model", "AMD Ryzen 7 5800X 8-Core Processor"},
          {"Cores", "8 cores · 16 threads"},
          {"Maximum Clock", "4.85 GHz"},
          {"L1 Cache", "32 KB data · 32 KB instruction"},
          {"L2 Cache", "512 KB"},
          {"L3 Cache", "32 MB"},
          {"Instruction Set", "x86-64-v3"}}},
        {"Memory", {{"Installed", "68.72 GB"}, {"Type", "Unbuffered DDR4"}, {"Modules", "4"}}},
        {"Storage",
         {{"NVMe", "Samsung SSD 980 PRO 1TB · 1 TB"},
          {"HDD", "ST4000DM004-2CV1 · 4 TB"},
          {"Removable", "Ultra Fit · 30.75 GB"}}},
        {"Graphics", {{"GPU", "AMD Radeon RX 6800/6800 XT / 6900 XT · amdgpu · 17.16 GB"}}},
        {"Network", {{"enp5s0", "Ethernet · Intel Ethernet Controller I225-V · igc · 2.5 Gb/s"}}},
        {"Firmware",
         {{"Vendor", "American Megatrends Inc."}, {"Version", "2803"}, {"Date", "04/27/2022"}}},
        {"Software",
         {{"Operating System", "Debian GNU/Linux 12 (bookworm)"},
          {"Kernel", "Linux 6.1.0-18-amd64"}}},
    };
    EXPECT_EQ(cards(techSpecGroups(info, false, velnor::theme::ByteUnits::decimal)), expected);
}

// Labels may repeat: "Removable" appears twice in Storage, with the NVMe drive between them, so
// rows can't be keyed by label. Two adapters are numbered "GPU 1" and "GPU 2". A part that is not
// known is left out with its separator, as in "Ethernet · r8152", which has no device name.
TEST(MachineSpecText, LaptopCards) {
    const DeviceInfo info = DeviceInfo::gather(fixture("laptop"));
    const QList<Card> expected{
        {"Processor",
         {{"Model", "13th Gen Intel(R) Core(TM) i3-1315U"},
          {"Cores", "6 cores · 8 threads"},
          {"Core Layout", "2 performance · 4 efficiency"},
          {"Base Clock", "1.2 GHz"},
          {"Boost Clock", "4.5 GHz"},
          {"L1 Cache", "48 KB data · 32 KB instruction"},
          {"L2 Cache", "1.25 MB"},
          {"L3 Cache", "10 MB"},
          {"Instruction Set", "x86-64-v3"}}},
        // No memory blocks: the kernel's total, named as such.
        {"Memory", {{"Total", "16.49 GB"}}},
        {"Storage",
         {{"Removable", "SD64G · 63.86 GB"},
          {"NVMe", "WD PC SN740 SDDPNQD-512G-1002 · 512.11 GB"},
          {"Removable", "Extreme SSD · 1 TB"}}},
        {"Graphics",
         {{"GPU 1", "Intel Iris Xe Graphics · i915"},
          {"GPU 2", "AMD Radeon RX 5500/5500M / Pro 5500M · amdgpu · 4.28 GB"}}},
        {"Network",
         {{"enx00e04c680001", "Ethernet · r8152"},
          {"wlp0s20f3", "Wi-Fi · Intel Raptor Lake PCH CNVi WiFi · iwlwifi"}}},
        {"Battery",
         {{"Design Capacity", "57.0 Wh"}, {"Chemistry", "Li-poly"}, {"Manufacturer", "Celxpert"}}},
        {"Firmware", {{"Vendor", "INSYDE Corp."}, {"Version", "03.05"}, {"Date", "03/29/2024"}}},
        {"Software",
         {{"Operating System", "Fedora Linux 41 (Workstation Edition)"},
          {"Kernel", "Linux 6.11.4-301.fc41.x86_64"}}},
    };
    EXPECT_EQ(cards(techSpecGroups(info, true, velnor::theme::ByteUnits::decimal)), expected);
}

TEST(MachineSpecText, TheCatalogueStaysForTheModelsItKnows) {
    DeviceInfo mac = DeviceInfo::gather(fixture("laptop"));
    // Only the model's identifier and name change; all other facts are still the laptop's. The
    // Display card, which the laptop's own list lacks, therefore comes from the catalogue.
    mac.modelIdentifier = QStringLiteral("Mac15,3");
    mac.modelName = QStringLiteral("MacBook Pro 14\" (M3, 2023)");
    const QList<SpecGroup> groups = techSpecGroups(mac, true, velnor::theme::ByteUnits::decimal);
    // front() on an empty list is undefined, so the test has to stop here if there are no groups.
    ASSERT_FALSE(groups.isEmpty());
    EXPECT_EQ(groups.front().category, QStringLiteral("Display"));
    // Nothing known, nothing shown: no card with empty or invented rows.
    EXPECT_TRUE(techSpecGroups(DeviceInfo{}, false, velnor::theme::ByteUnits::decimal).isEmpty());
    // Every card gets a new identity.
    const DeviceInfo pc = DeviceInfo::gather(fixture("desktop"));
    // The same facts are built twice and still get different ids, so an id kept from an earlier
    // build does not find the card in a later one.
    EXPECT_NE(machineSpecGroups(pc, velnor::theme::ByteUnits::decimal).front().id,
              machineSpecGroups(pc, velnor::theme::ByteUnits::decimal).front().id);
}

TEST(MachineSpecText, Figures) {
    // From 1000 MHz on the clock is written in GHz, with at most two decimals and no trailing
    // zeros: 4673 gives "4.67 GHz" and 1000 gives "1 GHz".
    const std::pair<int64_t, const char*> clocks[] = {
        {800, "800 MHz"}, {1000, "1 GHz"}, {3800, "3.8 GHz"}, {4673, "4.67 GHz"}};
    for (const auto& [mhz, text] : clocks)
        EXPECT_EQ(clockText(mhz), QString::fromUtf8(text));
    // Steps of 1024: 1280 × 1024 bytes are 1280 KB, and 1280 / 1024 = 1.25 MB. Steps of 1000 would
    // give 1.31 MB.
    const std::pair<uint64_t, const char*> caches[] = {
        {32 * 1024, "32 KB"}, {1280 * 1024, "1.25 MB"}, {36ull << 20, "36 MB"}, {1536, "1.5 KB"}};
    for (const auto& [bytes, text] : caches)
        EXPECT_EQ(cacheText(bytes), QString::fromUtf8(text));
    // Link speeds go up in steps of 1000, unlike the caches: 2500 Mb/s is 2.5 Gb/s.
    const std::pair<int64_t, const char*> links[] = {
        {10, "10 Mb/s"}, {1000, "1 Gb/s"}, {2500, "2.5 Gb/s"}, {100000, "100 Gb/s"}};
    for (const auto& [mbps, text] : links)
        EXPECT_EQ(linkSpeedText(mbps), QString::fromUtf8(text));
}
