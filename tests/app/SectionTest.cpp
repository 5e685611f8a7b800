/*
 * Pins the fourteen sections against one table: their order in allCases(), the raw name, title and
 * image name each one gives, and the way back from the raw name. The first test walks the table
 * and allCases() by the same index, so a section out of place fails even when its texts are right.
 * The second feeds near misses to the parser.
 */
#include <gtest/gtest.h>

#include <QHash>

#include "zones/Section.h"

using velnor::ui::Section;

namespace {

struct Expected {
    Section section;
    const char* raw;
    const char* title;
    const char* image;
};

// Row i must be what allCases() holds at i. A new section needs its row at the matching place, and
// both 14s in the test below raised.
const Expected kTable[] = {
    {Section::dashboard, "dashboard", "Dashboard", "square.grid.2x2.fill"},
    {Section::cpu, "cpu", "CPU", "cpu"},
    {Section::memory, "memory", "Memory", "memorychip"},
    {Section::disk, "disk", "Disk", "internaldrive"},
    {Section::network, "network", "Network", "wifi"},
    {Section::battery, "battery", "Battery", "battery.75"},
    {Section::gpu, "gpu", "GPU", "display"},
    {Section::neuralEngine, "neuralEngine", "Neural Engine", "brain.head.profile"},
    {Section::energy, "energy", "Energy", "bolt.fill"},
    {Section::processes, "processes", "Processes", "list.bullet.rectangle"},
    {Section::deviceInfo, "deviceInfo", "Device Info", "info.circle"},
    {Section::insights, "insights", "Insights", "sparkles"},
    {Section::remoteDevice, "remoteDevice", "Remote Monitor", "dot.radiowaves.left.and.right"},
    {Section::settings, "settings", "Settings", "gearshape.fill"},
};

TEST(Section, CasesInOrderWithTheirTextsAndRoundTrip) {
    const QList<Section>& all = Section::allCases();
    // Stops the test here on a mismatch, since the loop would index past the end of a shorter
    // list.
    ASSERT_EQ(all.size(), 14);
    for (int i = 0; i < 14; ++i) {
        const Expected& e = kTable[i];
        SCOPED_TRACE(e.raw);
        EXPECT_EQ(all[i], e.section);
        EXPECT_EQ(e.section.rawValue(), QLatin1String(e.raw));
        EXPECT_EQ(e.section.id(), QLatin1String(e.raw));
        EXPECT_EQ(e.section.title(), QLatin1String(e.title));
        EXPECT_EQ(e.section.systemImage(), QLatin1String(e.image));
        EXPECT_EQ(Section::fromRawValue(e.section.rawValue()), e.section);
        // A section hashes like its raw-value text.
        EXPECT_EQ(qHash(e.section, 7), qHash(QString::fromLatin1(e.raw), 7));
    }
}

TEST(Section, RawValuesParseOnlyLetterForLetter) {
    // Wrong case, outer spaces, a title in place of the raw name: the parser neither trims nor
    // folds case.
    for (const char* text : {"CPU", "Cpu", " cpu", "cpu ", "", "ram", "neuralengine",
                             "Remote Monitor", "remote_device"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Section::fromRawValue(QString::fromLatin1(text)).has_value());
    }
    // Which sections may stand in the sidebar order is not this type's business.
    EXPECT_EQ(Section::fromRawValue(QStringLiteral("settings")), Section::settings);
    EXPECT_EQ(Section::fromRawValue(QStringLiteral("dashboard")), Section::dashboard);
}

}  // namespace
