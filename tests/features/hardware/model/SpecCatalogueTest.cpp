// The technical-specification catalogue: dispatch, families, chip flags and the conditional
// values, as one table of machines.

#include <gtest/gtest.h>

#include <QSet>
#include <map>

#include "features/hardware/model/SpecCatalogue.h"

using namespace velnor::screens;

namespace {

// Runs invented and real machine descriptions through the catalogue's free functions and compares
// the answers with fixed expectations. One table feeds the main test: each row's name, identifier,
// brand and battery flag go to macFamily and specGroups, and the helpers here pull group names and
// single values out of the result. The remaining tests call the same functions directly, to count
// the identifiers that have a fixed family, to check that group ids are fresh, and to check which
// machines count as known. Names and brands must already be lower-cased, while identifiers keep
// their case.
QString valueOf(const QList<SpecGroup>& groups, const QString& category, const QString& label) {
    for (const SpecGroup& g : groups)
        if (g.category == category)
            for (const SpecItem& item : g.items)
                if (item.label == label)
                    return item.value;
    // Missing group and missing row give the same marker, so a table row can demand absence with
    // an ordinary string comparison. An empty string would not do, because it could not be told
    // from a row whose value is empty.
    return QStringLiteral("<absent>");
}

// Keeps order and duplicates, so comparing the result with an expected list also fails when groups
// are swapped or repeated.
QStringList categories(const QList<SpecGroup>& groups) {
    QStringList out;
    for (const SpecGroup& g : groups)
        out.append(g.category);
    return out;
}

// One machine: four inputs, then what the catalogue must answer. The table fills it by position,
// so a new or moved field means changing every entry.
struct Case {
    const char* what;
    QString name;  // lower-cased, as the page passes it
    QString identifier;
    QString brand;  // lower-cased
    // Decides the family only when nothing stronger does: "Mac99,1" with "apple m9" is "mba" with
    // a battery and "mini" without, yet the name "mac mini" stays "mini" even with one.
    bool battery;
    // Compared only for rows that do not expect kMobile. The empty string means that no Mac family
    // applies.
    QString family;
    // The complete list of groups in display order, unlike rows, which names just the values worth
    // checking.
    QStringList groups;
    // (group, label) -> value; "<absent>" for a row that must not be there.
    std::map<std::pair<QString, QString>, QString> rows;
};

const QStringList kMbp = {"Display", "Ports",   "Wireless",  "Audio",
                          "Camera",  "Battery", "Dimensions"};
// The display group of a MacBook Pro depends on a size in its name. "macbook pro (m1)" has none,
// and neither has a machine recognised only by its chip, so both get this list.
const QStringList kMbpNoDisplay = {"Ports", "Wireless", "Audio", "Camera", "Battery", "Dimensions"};
// Unlike a MacBook Pro, an Air has its display group even with an empty name: "Mac15,12" alone
// yields 13.6 inch.
const QStringList kMba = {"Display", "Ports",   "Display Support",     "Wireless",  "Audio",
                          "Camera",  "Battery", "Keyboard & Trackpad", "Dimensions"};
// Shared by the mini and the studio, so for these two the family check is what tells them apart,
// not the groups.
const QStringList kDesk = {"Ports", "Display Support", "Wireless", "Audio", "Dimensions"};
// The desktop list without audio; the rack measurements are a row inside "Dimensions", not a group
// of their own.
const QStringList kPro = {"Ports", "Display Support", "Wireless", "Dimensions"};
const QStringList kIMac = {"Display", "Ports",  "Wireless",  "Audio",
                           "Camera",  "Colors", "Dimensions"};
// The text "imac pro" contains both "imac" and "mac pro", so this family has to be recognised
// before those two. A wrong order would show up here as extra groups such as "Camera" or as a
// missing "Display".
const QStringList kIMacPro = {"Display", "Ports", "Wireless", "Audio"};
// Goes with the empty family: a PC, empty facts, or "mac16,8", whose lower-case m keeps it from
// matching as a Mac identifier. specGroups still answers with these two groups instead of an empty
// list.
const QStringList kGeneric = {"Ports", "Wireless"};
// Serves phones and tablets alike. The main test also compares a row's groups with this list to
// decide whether to skip the family check.
const QStringList kMobile = {"Display", "Camera",  "Connector", "Wireless",
                             "Audio",   "Battery", "Sensors"};

// Returns a reference to a table built on the first call and kept until the program ends, so
// looping over it copies nothing.
const std::vector<Case>& cases() {
    // Many rows pin one rule by changing one fact. For "macbook pro 14 16" the display takes the
    // 14-inch figures (14.2 inch) while battery and weight take the 16-inch ones (99.6 Wh, 2.14
    // kg), so the two size checks run in different orders. A row with an empty map checks only
    // family and groups.
    static const std::vector<Case> table = {
        {"14-inch M4 Pro MacBook Pro",
         "macbook pro (14-inch, m4 pro, 2024)",
         "Mac16,8",
         "apple m4 pro",
         true,
         "mbp",
         kMbp,
         {{{"Ports", "Thunderbolt 5 (USB-C)"}, "3 ports"},
          {{"Ports", "HDMI"}, "HDMI 2.1 (up to 8K 60Hz)"},
          {{"Wireless", "Wi-Fi"}, "Wi-Fi 7 (802.11be)"},
          {{"Wireless", "Bluetooth"}, "Bluetooth 5.3"},
          {{"Battery", "Capacity"}, "72 Wh"},
          {{"Dimensions", "Weight"}, "1.62 kg"},
          {{"Display", "Size"}, "14.2 inch"},
          {{"Display", "Resolution"}, "3024 × 1964 (254 ppi)"}}},
        {"plain M4 is not top tier",
         "macbook pro (14-inch, m4, 2024)",
         "Mac16,1",
         "apple m4",
         true,
         "mbp",
         kMbp,
         {{{"Ports", "Thunderbolt 4 (USB-C)"}, "3 ports"},
          {{"Ports", "Thunderbolt 5 (USB-C)"}, "<absent>"},
          {{"Ports", "HDMI"}, "HDMI 2.1"},
          {{"Wireless", "Wi-Fi"}, "Wi-Fi 6E (802.11ax)"},
          {{"Battery", "Capacity"}, "70 Wh"},
          {{"Dimensions", "Weight"}, "1.55 kg"}}},
        {"M1 MacBook Pro without a size has no display group",
         "macbook pro (m1)",
         "MacBookPro17,1",
         "apple m1",
         true,
         "mbp",
         kMbpNoDisplay,
         {{{"Wireless", "Wi-Fi"}, "Wi-Fi 6 (802.11ax)"},
          {{"Wireless", "Bluetooth"}, "Bluetooth 5.0"}}},
        {"14 is tested before 16 for the display only",
         "macbook pro 14 16",
         "X",
         "",
         true,
         "mbp",
         kMbp,
         {{{"Display", "Size"}, "14.2 inch"},
          {{"Display", "Resolution"}, "3024 × 1964 (254 ppi)"},
          {{"Battery", "Capacity"}, "99.6 Wh"},
          {{"Dimensions", "Size"}, "35.57 × 24.81 × 1.68 cm"},
          {{"Dimensions", "Weight"}, "2.14 kg"}}},
        {"16-inch",
         "macbook pro (16-inch, m3 max)",
         "Mac15,9",
         "apple m3 max",
         true,
         "mbp",
         kMbp,
         {{{"Display", "Size"}, "16.2 inch"},
          {{"Display", "Resolution"}, "3456 × 2234 (254 ppi)"}}},
        {"M1 and M2 together are not M1 only",
         "macbook air m1 m2",
         "X",
         "",
         true,
         "mba",
         kMba,
         {{{"Wireless", "Wi-Fi"}, "Wi-Fi 6E (802.11ax)"},
          {{"Display Support", "External"}, "1 external display · 6K @ 60Hz"}}},
        {"15-inch M4 MacBook Air",
         "macbook air (15-inch, m4)",
         "Mac16,13x",
         "apple m4",
         true,
         "mba",
         kMba,
         {{{"Display", "Size"}, "15.3 inch"},
          {{"Display", "Brightness"}, "500 nits SDR · 1000 nits HDR"},
          {{"Display Support", "External"}, "Up to 2 external displays (lid closed) · 6K @ 60Hz"},
          {{"Camera", "Resolution"}, "12MP Center Stage with Desk View"},
          {{"Battery", "Capacity"}, "66.5 Wh"},
          {{"Audio", "Speakers"}, "Six-speaker sound system with force-cancelling woofers"}}},
        {"M3 air through the identifier",
         "",
         "Mac15,12",
         "",
         true,
         "mba",
         kMba,
         {{{"Display Support", "External"}, "Up to 2 external displays (lid closed) · 6K @ 60Hz"},
          {{"Display", "Brightness"}, "500 nits"},
          {{"Display", "Size"}, "13.6 inch"}}},
        {"M4 mini",
         "mac mini (m4)",
         "Mac16,11",
         "apple m4",
         false,
         "mini",
         kDesk,
         {{{"Ports", "USB-A"}, "—"}, {{"Dimensions", "Size"}, "12.7 × 12.7 × 5 cm"}}},
        {"M2 mini",
         "mac mini (m2)",
         "Mac14,3",
         "apple m2",
         false,
         "mini",
         kDesk,
         {{{"Ports", "USB-A"}, "2× USB 3.2 Gen 2"},
          {{"Display Support", "External"}, "Up to 2 displays (6K + 4K via HDMI)"}}},
        {"studio by identifier",
         "",
         "Mac14,13",
         "apple m2 max",
         false,
         "studio",
         kDesk,
         {{{"Ports", "Thunderbolt 4 (USB-C)"}, "6 ports (front: 2 · rear: 4)"}}},
        {"imac pro before mac pro",
         "imac pro",
         "X",
         "",
         false,
         "imacpro",
         kIMacPro,
         {{{"Wireless", "Wi-Fi"}, "Wi-Fi 5 (802.11ac)"},
          {{"Wireless", "Bluetooth"}, "Bluetooth 4.2"}}},
        {"mac pro",
         "mac pro (2023)",
         "X",
         "",
         false,
         "pro",
         kPro,
         {{{"Dimensions", "Rack"}, "8.6 × 48.3 × 65.4 cm · 18.41 kg"}}},
        {"imac with M4",
         "imac (24-inch, m4)",
         "X",
         "",
         false,
         "imac",
         kIMac,
         {{{"Camera", "Resolution"}, "12MP Center Stage"}}},
        {"iMacPro prefix", "", "iMacPro1,1", "", false, "imacpro", kIMacPro, {}},
        {"MacPro prefix", "", "MacPro7,1", "", false, "pro", kPro, {}},
        {"Macmini prefix", "", "Macmini9,1", "", false, "mini", kDesk, {}},
        {"iMac prefix", "", "iMac21,1", "", false, "imac", kIMac, {}},
        {"MacBookAir prefix", "", "MacBookAir10,1", "", true, "mba", kMba, {}},
        {"identifiers are case-sensitive", "", "mac16,8", "", true, "", kGeneric, {}},
        {"unknown Mac with a battery and max",
         "",
         "Mac99,1",
         "apple m9 max",
         true,
         "mbp",
         kMbpNoDisplay,
         {}},
        {"unknown Mac with a battery", "", "Mac99,1", "apple m9", true, "mba", kMba, {}},
        {"unknown Mac without a battery and ultra",
         "",
         "Mac99,1",
         "apple m9 ultra",
         false,
         "studio",
         kDesk,
         {}},
        {"unknown Mac without a battery", "", "Mac99,1", "apple m9", false, "mini", kDesk, {}},
        {"Apple brand without a Mac identifier",
         "",
         "Board",
         "apple m2 pro",
         true,
         "mbp",
         kMbpNoDisplay,
         {}},
        {"battery decides nothing before rule 10", "mac mini", "X", "", true, "mini", kDesk, {}},
        {"a PC",
         "thinkpad x1 carbon gen 11",
         "21HMCTO1WW",
         "13th gen intel(r) core(tm) i7-1365u",
         true,
         "",
         kGeneric,
         {{{"Ports", "Thunderbolt"}, "USB-C, Thunderbolt 3+ (varies by model)"},
          {{"Wireless", "Wi-Fi"}, "Wi-Fi 6E (802.11ax)"},
          {{"Wireless", "Bluetooth"}, "Bluetooth 5.3"}}},
        {"empty facts", "", "", "", false, "", kGeneric, {}},
        {"a 200-character identifier", "", QString(200, u'M'), "", false, "", kGeneric, {}},
        {"iPhone by identifier, even with a Mac name",
         "macbook pro",
         "iPhone17,1",
         "",
         true,
         "mbp",
         kMobile,
         {{{"Display", "Dynamic Island"}, "Supported"},
          {{"Wireless", "Wi-Fi"}, "Wi-Fi 7 (802.11be) · 2×2 MIMO"}}},
        {"iPhone 16 Pro Max",
         "iphone 16 pro max",
         "X",
         "",
         true,
         "",
         kMobile,
         {{{"Camera", "Telephoto"}, "12MP 5× zoom (120mm), ƒ/2.8"},
          {{"Battery", "Video Playback"}, "Up to 33 hours"},
          {{"Wireless", "Cellular"}, "5G (sub-6 GHz / mmWave US)"},
          {{"Display", "Always-On"}, "Supported"}}},
        {"iPhone 15",
         "iphone 15",
         "X",
         "",
         true,
         "",
         kMobile,
         {{{"Display", "Type"}, "Super Retina XDR"},
          {{"Display", "Always-On"}, "<absent>"},
          {{"Display", "Dynamic Island"}, "<absent>"},
          {{"Camera", "Telephoto"}, "<absent>"},
          {{"Connector", "Port"}, "USB-C (USB 2)"},
          {{"Wireless", "Wi-Fi"}, "Wi-Fi 6E (802.11ax)"},
          {{"Wireless", "Ultra Wideband"}, "First-gen U1 chip"}}},
        {"iPhone 12",
         "iphone 12",
         "X",
         "",
         true,
         "",
         kMobile,
         {{{"Connector", "Port"}, "Lightning"},
          {{"Connector", "MagSafe"}, "—"},
          {{"Wireless", "Wi-Fi"}, "Wi-Fi 6 (802.11ax)"},
          {{"Wireless", "Bluetooth"}, "Bluetooth 5.0"},
          {{"Battery", "Video Playback"}, "Up to 22 hours"}}},
        {"iPhone 14 Pro",
         "iphone 14 pro",
         "X",
         "",
         true,
         "",
         kMobile,
         {{{"Wireless", "Wi-Fi"}, "Wi-Fi 6E (802.11ax)"},
          {{"Connector", "MagSafe"}, "Up to 25W (Qi2 wireless)"},
          {{"Camera", "Telephoto"}, "12MP 3× zoom (77mm), ƒ/2.8"}}},
        {"iPad Pro M4 13-inch by identifier",
         "ipad 13",
         "iPad16,5",
         "",
         true,
         "",
         kMobile,
         {{{"Display", "Size"}, "13 inch"},
          {{"Display", "Resolution"}, "2752 × 2064 (264 ppi)"},
          {{"Wireless", "Wi-Fi"}, "Wi-Fi 6E (802.11ax)"},
          {{"Connector", "Apple Pencil"}, "Pro · USB-C · Hover"}}},
        {"iPad Pro 12.9",
         "ipad pro (12.9-inch)",
         "iPad14,5x",
         "",
         true,
         "",
         kMobile,
         {{{"Display", "Size"}, "12.9 inch"},
          {{"Display", "Resolution"}, "<absent>"},
          {{"Display", "Type"}, "Liquid Retina XDR (mini-LED)"},
          {{"Wireless", "Wi-Fi"}, "Wi-Fi 6 (802.11ax)"},
          {{"Sensors", "Identity"}, "Face ID (TrueDepth)"}}},
        {"iPad Air M2 Wi-Fi exception",
         "ipad air 13 m2",
         "X",
         "",
         true,
         "",
         kMobile,
         {{{"Display", "Size"}, "13 inch"},
          {{"Wireless", "Wi-Fi"}, "Wi-Fi 6E (802.11ax)"},
          {{"Sensors", "Identity"}, "Touch ID (top button)"}}},
        {"iPad mini A17",
         "ipad mini a17",
         "X",
         "",
         true,
         "",
         kMobile,
         {{{"Display", "Size"}, "8.3 inch"}, {{"Wireless", "Wi-Fi"}, "Wi-Fi 6E (802.11ax)"}}},
        {"base iPad",
         "ipad (10th generation)",
         "X",
         "",
         true,
         "",
         kMobile,
         {{{"Display", "Size"}, "10.9 inch"},
          {{"Connector", "Port"}, "USB-C"},
          {{"Wireless", "Wi-Fi"}, "Wi-Fi 6 (802.11ax)"}}},
    };
    return table;
}

TEST(SpecCatalogue, EveryMachineOfTheTable) {
    for (const Case& c : cases()) {
        // Adds the row's description to any failure below; without it a mismatch in this loop
        // would not say which machine it belongs to.
        SCOPED_TRACE(c.what);
        // Taken from the expected groups, not from the result. A phone wrongly treated as a Mac
        // therefore still fails, at the comparison of groups.
        const bool mobile = c.groups == kMobile;
        // macFamily is not asked about phones and tablets: the iPhone row named "macbook pro"
        // carries "mbp", yet specGroups must give it the mobile groups because of its identifier.
        if (!mobile) {
            EXPECT_EQ(macFamily(c.name, c.identifier, c.brand, c.battery), c.family);
        }
        const QList<SpecGroup> groups = specGroups(c.name, c.identifier, c.brand, c.battery);
        // A failed expectation does not stop the loop, so one run reports every wrong row of the
        // table.
        EXPECT_EQ(categories(groups), c.groups);
        for (const auto& [key, value] : c.rows)
            EXPECT_EQ(valueOf(groups, key.first, key.second), value)
                << key.first.toStdString() << " / " << key.second.toStdString();
    }
}

// Finds the table's entries from outside by asking twice for each identifier, once with a battery
// and once without. Adding or removing a model in the scanned range changes the counts below,
// which must then be updated together.
TEST(SpecCatalogue, TheIdentifierTableHoldsThirtyFourModelsOfSixFamilies) {
    // Outside the table, a Mac identifier is classified by its chip, which gives a laptop with a
    // battery and a desktop without one; a table entry has the same family either way.
    std::map<QString, int> perFamily;
    int entries = 0;
    // Five major numbers with minors 0 to 39 make 200 identifiers. An entry beyond these ranges
    // would not be counted, so a new major number has to be added here.
    for (int major : {13, 14, 15, 16, 17})
        for (int minor = 0; minor < 40; ++minor) {
            const QString id = QStringLiteral("Mac%1,%2").arg(major).arg(minor);
            // The name is empty so that it cannot settle the family, and the brand "x" holds
            // neither "max" nor "ultra", which would choose another family for an unlisted Mac.
            const QString withBattery = macFamily({}, id, QStringLiteral("x"), true);
            if (withBattery == macFamily({}, id, QStringLiteral("x"), false)) {
                // The first use of a family creates its counter at zero.
                ++perFamily[withBattery];
                ++entries;
            }
        }
    // The six counts below add up to the same figure, 17 + 7 + 4 + 3 + 2 + 1 = 34, so together
    // they leave no room for a seventh family or an empty one.
    EXPECT_EQ(entries, 34);
    EXPECT_EQ(perFamily[QStringLiteral("mbp")], 17);
    EXPECT_EQ(perFamily[QStringLiteral("mba")], 7);
    EXPECT_EQ(perFamily[QStringLiteral("mini")], 4);
    EXPECT_EQ(perFamily[QStringLiteral("imac")], 3);
    EXPECT_EQ(perFamily[QStringLiteral("studio")], 2);
    EXPECT_EQ(perFamily[QStringLiteral("pro")], 1);
}

// Two calls with equal arguments must share no id, which rules out both constant ids and a cached
// result.
TEST(SpecCatalogue, EveryCallBuildsNewGroupIds) {
    const auto first = specGroups(QStringLiteral("mac mini"), {}, {}, false);
    const auto second = specGroups(QStringLiteral("mac mini"), {}, {}, false);
    ASSERT_EQ(first.size(), second.size());
    // A set drops duplicates, so its size reaches the number of groups only if all ids differ,
    // within one call and across both.
    QSet<QUuid> ids;
    for (const auto& list : {first, second})
        for (const SpecGroup& g : list) {
            // Checked separately, so that an unset id is reported as such and not merely as a
            // short count at the end.
            EXPECT_FALSE(g.id.isNull());
            ids.insert(g.id);
        }
    // With the five groups of kDesk for a mini, two calls must leave 10 distinct ids.
    EXPECT_EQ(ids.size(), first.size() * 2);
}

// specGroups answers for any machine, even a PC, so its result cannot show whether the model is
// known; this separate question does.
TEST(SpecCatalogue, KnowsMacsPhonesAndPadsOnly) {
    // A PC: the generic groups would state facts nobody read.
    EXPECT_FALSE(catalogueKnowsModel(QStringLiteral("optiplex 7010"),
                                     QStringLiteral("OptiPlex 7010"),
                                     QStringLiteral("intel(r) core(tm) i5"), false));
    // A battery alone does not make a machine known when name, identifier and brand are all empty.
    EXPECT_FALSE(catalogueKnowsModel({}, {}, {}, true));
    // An Intel Mac counts as known: its name and identifier suffice without an Apple chip in the
    // brand.
    EXPECT_TRUE(catalogueKnowsModel(QStringLiteral("macbook pro (16-inch, 2019)"),
                                    QStringLiteral("MacBookPro16,1"), QStringLiteral("intel"),
                                    true));
    // For phones and tablets the identifier is enough, with name and brand both empty.
    EXPECT_TRUE(catalogueKnowsModel({}, QStringLiteral("iPhone16,1"), {}, true));
    EXPECT_TRUE(catalogueKnowsModel({}, QStringLiteral("iPad16,5"), {}, true));
}

}  // namespace
