#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <functional>
#include <limits>
#include <map>
#include <memory>

#include "platform/UserDefaults.h"
#include "platform/linux/SyncFolderKeyValueStore.h"
#include "support/FakeKeyValueStore.h"
#include "support/HeldWorker.h"
#include "support/VirtualTime.h"
#include "theme/ThemeService.h"
#include "theme/WindowIcon.h"

using namespace velnor::theme;
using velnor::platform::MemoryUserDefaults;
using velnor::test::FakeKeyValueStore;
using velnor::test::VirtualTime;
namespace keys = velnor::theme::themekeys;
using namespace std::chrono_literals;

namespace {

struct IconCall {
    QString themeID;
    bool isDefault;
};

// One device: its user defaults, the shared store as it sees it, virtual time and the icons shown.
class ThemeServiceTest : public ::testing::Test {
protected:
    ThemeService& start() {
        service = std::make_unique<ThemeService>(defaults, shared, time, time,
                                                 [this](const QString& id, const QImage& image) {
                                                     icons.push_back({id, image.isNull()});
                                                 });
        return *service;
    }
    // Lets queued tasks (icons, external changes) run.
    void settle() { time.advance(0ms); }

    VirtualTime time;
    MemoryUserDefaults defaults;
    // Keeps the time of each write, as the shared store does.
    FakeKeyValueStore shared{time};
    std::vector<IconCall> icons;
    std::unique_ptr<ThemeService> service;
};

QString record(const QString& id, const QString& name, const QString& hex) {
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"id", id}, {"name", name}, {"anchorHex", hex}})
            .toJson(QJsonDocument::Compact));
}

QString list(const QStringList& records) {
    return QLatin1Char('[') + records.join(QLatin1Char(',')) + QLatin1Char(']');
}

QStringList ids(const QList<ThemePalette>& palettes) {
    QStringList out;
    for (const ThemePalette& p : palettes)
        out << p.id;
    return out;
}

}  // namespace

TEST_F(ThemeServiceTest, FirstStartWithNothingStored) {
    ThemeService& s = start();
    EXPECT_EQ(s.activePresetID(), "tide");
    EXPECT_TRUE(s.customThemes().isEmpty());
    EXPECT_TRUE(s.sidebarOrder().isEmpty());
    EXPECT_EQ(defaults.stringValue(keys::activePreset), "tide");
    EXPECT_EQ(shared.string(keys::sharedActivePreset), "tide");
    EXPECT_FALSE(defaults.contains(keys::sidebarOrder));
    EXPECT_GE(shared.synchronizations, 2);  // before reading and after writing
    // The icon follows on a later turn.
    EXPECT_TRUE(icons.empty());
    settle();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].themeID, "tide");
    EXPECT_TRUE(icons[0].isDefault);
}

TEST_F(ThemeServiceTest, StartUpResolvesTheActiveId) {
    struct Case {
        const char* name;
        std::optional<QString> sharedID;
        std::optional<QString> localID;
        QString active;
        std::optional<QString> sharedAfter;
        std::optional<QString> localAfter;
    };
    const Case cases[] = {
        {"older id in the shared store", "royal", std::nullopt, "nocturne", "nocturne", "nocturne"},
        {"older id locally", std::nullopt, "coral", "solstice", "solstice", "solstice"},
        {"shared wins", "solstice", "tide", "solstice", "solstice", "solstice"},
        {"local fills an empty shared store", std::nullopt, "nocturne", "nocturne", "nocturne",
         "nocturne"},
        {"empty shared id counts as missing", "", "solstice", "tide", "tide", "tide"},
        {"older ids compare exactly", "Royal", std::nullopt, "tide", "Royal", std::nullopt},
        // An id that does not resolve stays as stored in both stores.
        {"unknown custom id", "custom-5-0", "custom-5-0", "tide", "custom-5-0", "custom-5-0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryUserDefaults localDefaults;
        FakeKeyValueStore sharedStore;
        if (c.sharedID)
            sharedStore.setExternally(keys::sharedActivePreset, *c.sharedID);
        if (c.localID)
            localDefaults.setValue(keys::activePreset, *c.localID);
        std::vector<QString> shownIcons;
        ThemeService s(localDefaults, sharedStore, time, time,
                       [&](const QString& id, const QImage&) { shownIcons.push_back(id); });
        EXPECT_EQ(s.activePresetID(), c.active);
        EXPECT_EQ(sharedStore.string(keys::sharedActivePreset), c.sharedAfter);
        EXPECT_EQ(localDefaults.optionalString(keys::activePreset), c.localAfter);
        settle();
        ASSERT_EQ(shownIcons.size(), 1u);
        EXPECT_EQ(shownIcons[0], c.active);
    }
}

TEST_F(ThemeServiceTest, ValidSharedIdIsNotRewrittenAtStartUp) {
    shared.setExternally(keys::sharedActivePreset, "solstice");
    start();
    // Rewriting would stamp an old choice as new and override another device's later one.
    EXPECT_FALSE(shared.writes.contains(keys::sharedActivePreset));
    EXPECT_EQ(defaults.stringValue(keys::activePreset), "solstice");
}

TEST_F(ThemeServiceTest, StartUpResolvesAStoredCustomId) {
    shared.setExternally(keys::sharedCustomThemes,
                         list({record("custom-9-0", "Lagoon", "#30B0C7")}));
    shared.setExternally(keys::sharedActivePreset, "custom-9-0");
    ThemeService& s = start();
    EXPECT_EQ(s.activePresetID(), "custom-9-0");
    EXPECT_EQ(s.activePalette().name, "Lagoon");
    // The list read at start-up is not written back anywhere.
    EXPECT_FALSE(shared.writes.contains(keys::sharedCustomThemes));
    EXPECT_FALSE(defaults.contains(keys::customThemes));
    settle();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_TRUE(icons[0].isDefault);  // custom palettes show the default icon
}

TEST_F(ThemeServiceTest, SidebarOrderAtStartUp) {
    struct Case {
        const char* name;
        std::optional<QString> shared, local, older;
        QString order;
        std::optional<QString> localAfter, sharedAfter, olderAfter;
    };
    const Case cases[] = {
        {"shared wins and is copied", "cpu,disk", "memory", std::nullopt, "cpu,disk", "cpu,disk",
         "cpu,disk", std::nullopt},
        {"local only", std::nullopt, "memory", std::nullopt, "memory", "memory", std::nullopt,
         std::nullopt},
        {"empty local text is a value", std::nullopt, "", "memory,cpu", "", "", std::nullopt,
         "memory,cpu"},
        {"older key migrated", std::nullopt, std::nullopt, "memory,cpu", "memory,cpu", "memory,cpu",
         "memory,cpu", std::nullopt},
        {"empty older text left alone", std::nullopt, std::nullopt, "", "", std::nullopt,
         std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryUserDefaults localDefaults;
        FakeKeyValueStore sharedStore;
        if (c.shared)
            sharedStore.setExternally(keys::sharedSidebarOrder, *c.shared);
        if (c.local)
            localDefaults.setValue(keys::sidebarOrder, *c.local);
        if (c.older)
            localDefaults.setValue(keys::legacySidebarOrder, *c.older);
        ThemeService s(localDefaults, sharedStore, time, time,
                       [](const QString&, const QImage&) {});
        EXPECT_EQ(s.sidebarOrder(), c.order);
        EXPECT_EQ(localDefaults.optionalString(keys::sidebarOrder), c.localAfter);
        EXPECT_EQ(sharedStore.string(keys::sharedSidebarOrder), c.sharedAfter);
        EXPECT_EQ(localDefaults.optionalString(keys::legacySidebarOrder), c.olderAfter);
    }
}

TEST(CustomThemeDecoding, RecordByRecord) {
    const QString good1 = record("custom-1-0", "One", "#30B0C7");
    const QString good3 = record("custom-3-2", "Three", "#FF0000");
    struct Case {
        const char* name;
        std::optional<QString> text;
        QStringList ids;
        bool readable;
    };
    const Case cases[] = {
        {"absent", std::nullopt, {}, true},
        {"empty list", "[]", {}, true},
        {"bad hex digit in the second",
         list({good1, record("custom-2-1", "Two", "#30B0GZ"), good3}),
         {"custom-1-0", "custom-3-2"},
         true},
        {"missing anchorHex",
         list({good1, R"({"id":"custom-2-1","name":"Two"})", good3}),
         {"custom-1-0", "custom-3-2"},
         true},
        {"wrong types and non-objects",
         list({R"({"id":5,"name":"X","anchorHex":"#000000"})", "7", "null", good3}),
         {"custom-3-2"},
         true},
        {"extra keys ignored",
         list({R"({"id":"custom-4-0","name":"Four","anchorHex":"#010203","x":1})"}),
         {"custom-4-0"},
         true},
        {"not JSON", "[{\"id\":", {}, false},
        {"not an array", R"({"id":"custom-1-0"})", {}, false},
        {"empty text", "", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedThemes decoded = decodeCustomThemesChecked(c.text);
        EXPECT_EQ(ids(decoded.palettes), c.ids);
        EXPECT_EQ(decoded.readable, c.readable);
    }
    const QList<ThemePalette> one = decodeCustomThemes(list({good1}));
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0], ThemePalette::custom("custom-1-0", "One", Color::fromRgb255(48, 176, 199)));
}

TEST_F(ThemeServiceTest, UnreadableSharedListFallsBackToTheLocalCopy) {
    const QString local = list({record("custom-1-0", "Mine", "#112233")});
    defaults.setValue(keys::customThemes, local);
    shared.setExternally(keys::sharedCustomThemes, "not json");
    ThemeService& s = start();
    EXPECT_EQ(ids(s.customThemes()), QStringList{"custom-1-0"});
    EXPECT_EQ(defaults.stringValue(keys::customThemes), local);

    // A readable shared list, even an empty one, wins.
    MemoryUserDefaults d2;
    FakeKeyValueStore s2;
    d2.setValue(keys::customThemes, local);
    s2.setExternally(keys::sharedCustomThemes, "[]");
    ThemeService other(d2, s2, time, time, [](const QString&, const QImage&) {});
    EXPECT_TRUE(other.customThemes().isEmpty());

    // The next write keeps the unreadable text aside before replacing it.
    s.addCustomTheme("New", Color::fromHex(0x445566));
    EXPECT_EQ(defaults.stringValue(keys::unreadableSharedCustomThemes), "not json");
    EXPECT_EQ(ids(decodeCustomThemes(shared.string(keys::sharedCustomThemes))).size(), 2);
}

TEST_F(ThemeServiceTest, AddingCustomThemes) {
    ThemeService& s = start();
    QSignalSpy listSpy(&s, &ThemeService::customThemesChanged);
    QSignalSpy activeSpy(&s, &ThemeService::activePresetIDChanged);
    const qint64 ms = time.now().toMSecsSinceEpoch();

    const ThemePalette first = s.addCustomTheme("  ocean \n", Color::fromRgb255(48, 176, 199));
    EXPECT_EQ(first.id, QStringLiteral("custom-%1-0").arg(ms));
    EXPECT_EQ(first.name, "ocean");
    EXPECT_FALSE(first.isBuiltIn);
    // Same millisecond: the count keeps the ids apart.
    EXPECT_EQ(s.addCustomTheme("Ocean", Color::fromHex(0x102030)).id,
              QStringLiteral("custom-%1-1").arg(ms));

    struct Case {
        const char* input;
        const char* name;
    };
    const Case cases[] = {
        {"Ocean", "Ocean 3"},  // "ocean" and "Ocean 2" are taken, regardless of case
        {"tide", "tide 2"},    // built-in names count
        {"   ", "Custom"},     // blank names become Custom
        {"", "Custom 2"},     {"NOCTURNE", "NOCTURNE 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(s.addCustomTheme(c.input, Color::fromHex(0x808080)).name,
                  QString::fromUtf8(c.name));
    }
    EXPECT_EQ(s.customThemes()[1].name, "Ocean 2");
    EXPECT_EQ(s.customThemes().size(), 7);
    EXPECT_EQ(listSpy.count(), 7);
    EXPECT_EQ(activeSpy.count(), 0);
    EXPECT_EQ(s.activePresetID(), "tide");

    // Both stores hold the same compact JSON; the anchors round-trip through their hex form.
    const QString stored = defaults.stringValue(keys::customThemes);
    EXPECT_EQ(shared.string(keys::sharedCustomThemes), stored);
    EXPECT_FALSE(stored.contains(QLatin1Char(' ')) && !stored.contains("Ocean 2"));
    EXPECT_EQ(decodeCustomThemes(stored), s.customThemes());
    const QJsonArray array = QJsonDocument::fromJson(stored.toUtf8()).array();
    EXPECT_EQ(array[0].toObject().value("anchorHex").toString(), "#30B0C7");
}

TEST_F(ThemeServiceTest, DeletingCustomThemes) {
    ThemeService& s = start();
    const ThemePalette a = s.addCustomTheme("A", Color::fromHex(0x112233));
    time.advance(5ms);
    const ThemePalette b = s.addCustomTheme("B", Color::fromHex(0x445566));
    s.selectPreset(b);
    settle();
    icons.clear();

    QSignalSpy listSpy(&s, &ThemeService::customThemesChanged);
    s.deleteCustomTheme(b.id);
    EXPECT_EQ(ids(s.customThemes()), QStringList{a.id});
    EXPECT_EQ(s.activePresetID(), "tide");
    EXPECT_EQ(defaults.stringValue(keys::activePreset), "tide");
    EXPECT_EQ(shared.string(keys::sharedActivePreset), "tide");
    EXPECT_EQ(ids(decodeCustomThemes(shared.string(keys::sharedCustomThemes))), QStringList{a.id});
    settle();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_TRUE(icons[0].isDefault);

    // An id not in the list still rewrites the JSON and notifies.
    shared.writes.clear();
    s.deleteCustomTheme("custom-0-9");
    EXPECT_EQ(listSpy.count(), 2);
    EXPECT_TRUE(shared.writes.contains(keys::sharedCustomThemes));
    EXPECT_EQ(s.activePresetID(), "tide");
}

TEST_F(ThemeServiceTest, SelectingPresetsSwitchesTheIcon) {
    ThemeService& s = start();
    settle();
    icons.clear();
    QSignalSpy spy(&s, &ThemeService::activePresetIDChanged);
    for (const ThemePalette& p :
         {ThemePalette::nocturne(), ThemePalette::solstice(), ThemePalette::tide()}) {
        s.selectPreset(p);
        settle();
    }
    ASSERT_EQ(icons.size(), 3u);
    EXPECT_EQ(icons[0].themeID, "nocturne");
    EXPECT_FALSE(icons[0].isDefault);
    EXPECT_EQ(icons[1].themeID, "solstice");
    EXPECT_FALSE(icons[1].isDefault);
    EXPECT_TRUE(icons[2].isDefault);
    EXPECT_EQ(spy.count(), 3);
    // Selecting the active palette again stores it again but notifies no one.
    const int syncs = shared.synchronizations;
    s.selectPreset(ThemePalette::tide());
    EXPECT_EQ(spy.count(), 3);
    EXPECT_GT(shared.synchronizations, syncs);
}

TEST_F(ThemeServiceTest, SidebarOrderIsStoredEvenWhenUnchanged) {
    ThemeService& s = start();
    QSignalSpy spy(&s, &ThemeService::sidebarOrderChanged);
    s.setSidebarOrder("memory,cpu,disk");
    s.setSidebarOrder("memory,cpu,disk");
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(shared.writes.count(keys::sharedSidebarOrder), 2);
    EXPECT_EQ(defaults.stringValue(keys::sidebarOrder), "memory,cpu,disk");
}

TEST_F(ThemeServiceTest, ExternalChanges) {
    ThemeService& s = start();
    settle();
    icons.clear();

    // A palette and the choice of it arriving together, the id listed first: the list is
    // applied first, so the palette becomes active instead of Tide.
    const QString lagoon = list({record("custom-7-0", "Lagoon", "#30B0C7")});
    shared.setExternally(keys::sharedCustomThemes, lagoon);
    shared.setExternally(keys::sharedActivePreset, "custom-7-0");
    shared.deliverExternalChange(
        {keys::sharedActivePreset, keys::sharedCustomThemes, "velnor.device.X"});
    EXPECT_EQ(s.activePresetID(), "tide");  // handled on a later turn
    settle();
    EXPECT_EQ(s.activePresetID(), "custom-7-0");
    EXPECT_EQ(s.activePalette().name, "Lagoon");
    EXPECT_EQ(defaults.stringValue(keys::activePreset), "custom-7-0");
    EXPECT_EQ(defaults.stringValue(keys::customThemes), lagoon);
    settle();
    ASSERT_EQ(icons.size(), 1u);

    // Nothing is written back to the shared store while handling.
    shared.writes.clear();
    shared.setExternally(keys::sharedSidebarOrder, "disk,cpu");
    s.kvsDidChangeExternally({keys::sharedSidebarOrder});
    EXPECT_EQ(s.sidebarOrder(), "disk,cpu");
    EXPECT_EQ(defaults.stringValue(keys::sidebarOrder), "disk,cpu");
    shared.setExternally(keys::sharedSidebarOrder, QJsonValue::Undefined);
    s.kvsDidChangeExternally({keys::sharedSidebarOrder});
    EXPECT_EQ(s.sidebarOrder(), "");
    EXPECT_EQ(defaults.optionalString(keys::sidebarOrder), QString());
    EXPECT_TRUE(shared.writes.isEmpty());

    // An unreadable list changes nothing and never overwrites the good local copy.
    shared.setExternally(keys::sharedCustomThemes, "[{\"id\":");
    s.kvsDidChangeExternally({keys::sharedCustomThemes});
    EXPECT_EQ(ids(s.customThemes()), QStringList{"custom-7-0"});
    EXPECT_EQ(defaults.stringValue(keys::customThemes), lagoon);

    // The same active id again: nothing happens, no icon.
    icons.clear();
    shared.setExternally(keys::sharedActivePreset, "custom-7-0");
    s.kvsDidChangeExternally({keys::sharedActivePreset});
    settle();
    EXPECT_TRUE(icons.empty());

    // An older id from another device is mapped; an unknown one falls back to Tide.
    shared.setExternally(keys::sharedActivePreset, "iris");
    s.kvsDidChangeExternally({keys::sharedActivePreset});
    EXPECT_EQ(s.activePresetID(), "nocturne");
    shared.setExternally(keys::sharedActivePreset, "custom-404-0");
    s.kvsDidChangeExternally({keys::sharedActivePreset});
    EXPECT_EQ(s.activePresetID(), "tide");

    // A removed list empties the local one and stores "[]".
    shared.setExternally(keys::sharedCustomThemes, QJsonValue::Undefined);
    s.kvsDidChangeExternally({keys::sharedCustomThemes});
    EXPECT_TRUE(s.customThemes().isEmpty());
    EXPECT_EQ(defaults.stringValue(keys::customThemes), "[]");
    EXPECT_TRUE(shared.writes.isEmpty());
}

// Each of the three settings: the newer of the local and the shared value wins at start-up, and a
// newer local value goes to the shared store as made then. A change that arrives later but was
// made before the local value changes nothing (the local value is offered again); a later one
// replaces it.
TEST_F(ThemeServiceTest, TheNewerOfTheLocalAndTheSharedValueWins) {
    const qint64 now = time.now().toMSecsSinceEpoch();
    const qint64 before = now - 60'000;
    const QString paletteOne = record("custom-1-0", "One", "#112233");
    const QString one = list({paletteOne});
    const QString two = list({paletteOne, record("custom-2-1", "Two", "#445566")});
    struct Setting {
        QString local, shared;
        std::function<QString(const ThemeService&)> shown;
        QString localValue, sharedValue;
    };
    const Setting settings[] = {
        {keys::sidebarOrder, keys::sharedSidebarOrder,
         [](const ThemeService& s) { return s.sidebarOrder(); }, "memory,cpu", "disk,cpu"},
        {keys::activePreset, keys::sharedActivePreset,
         [](const ThemeService& s) { return s.activePresetID(); }, "nocturne", "solstice"},
        {keys::customThemes, keys::sharedCustomThemes,
         [](const ThemeService& s) { return s.encodeCustomThemes(); }, one, two},
    };
    for (const Setting& setting : settings) {
        for (const bool localNewer : {true, false}) {
            SCOPED_TRACE((setting.local + (localNewer ? " set later here" : " set later elsewhere"))
                             .toStdString());
            MemoryUserDefaults localDefaults;
            FakeKeyValueStore sharedStore(time);
            localDefaults.setValue(setting.local, setting.localValue);
            localDefaults.setValue(setting.local + keys::modifiedSuffix, localNewer ? now : before);
            sharedStore.setExternally(setting.shared, setting.sharedValue,
                                      localNewer ? before : now);
            ThemeService s(localDefaults, sharedStore, time, time,
                           [](const QString&, const QImage&) {});
            const QString newer = localNewer ? setting.localValue : setting.sharedValue;
            const QString older = localNewer ? setting.sharedValue : setting.localValue;
            EXPECT_EQ(setting.shown(s), newer);
            EXPECT_EQ(sharedStore.string(setting.shared), newer);
            EXPECT_EQ(sharedStore.modifiedAt(setting.shared), now);
            if (!localNewer)
                continue;

            sharedStore.setExternally(setting.shared, older, now - 1);
            s.kvsDidChangeExternally({setting.shared});
            EXPECT_EQ(setting.shown(s), newer);
            EXPECT_EQ(sharedStore.string(setting.shared), newer);
            EXPECT_EQ(sharedStore.modifiedAt(setting.shared), now);

            sharedStore.setExternally(setting.shared, older, now + 1);
            s.kvsDidChangeExternally({setting.shared});
            EXPECT_EQ(setting.shown(s), older);
            EXPECT_EQ(localDefaults.stringValue(setting.local), older);
            EXPECT_EQ(localDefaults.intValue(setting.local + keys::modifiedSuffix, 0), now + 1);
        }
    }
}

TEST_F(ThemeServiceTest, ExternalChangeAfterTheStoreIsGoneIsDropped) {
    start();
    shared.deliverExternalChange({keys::sharedActivePreset});
    service.reset();
    settle();  // must not touch the destroyed store
    SUCCEED();
}

TEST_F(ThemeServiceTest, ColourAccessors) {
    ThemeService& s = start();
    const ColorPair tideAccent(0x1C82E2, 0x3D9BFF);
    EXPECT_EQ(s.accent(), tideAccent);
    EXPECT_EQ(s.levelColor(ColorLevel::normal), tideAccent);
    const ColorPair override(0x000001, 0x000002);
    EXPECT_EQ(s.levelColor(ColorLevel::normal, override), override);
    EXPECT_EQ(s.levelColor(ColorLevel::elevated, override), ColorPair(0x3D9BFF, 0x6FB4FF));
    EXPECT_EQ(s.levelColor(ColorLevel::high, override), ColorPair(0xF5B23C, 0xF7BE55));
    EXPECT_EQ(s.levelColor(ColorLevel::critical, override), ColorPair(0xFF566A, 0xFF6B7C));

    for (const ThemePalette& p :
         {ThemePalette::tide(), ThemePalette::nocturne(), ThemePalette::solstice()}) {
        s.selectPreset(p);
        SCOPED_TRACE(p.id.toStdString());
        EXPECT_EQ(s.color("battery"), ColorPair(0x5BC79A, 0x5FD0A2));
        for (const char* key : {"Battery", "", "cpu", "memory", "thermal", "anything"})
            EXPECT_EQ(s.color(QString::fromUtf8(key)), p.accent()) << key;
    }

    // An id that matches nothing (a palette deleted elsewhere): everything is Tide's.
    s.selectPreset(ThemePalette::custom("custom-gone-0", "Gone", Color::fromHex(0xFF00FF)));
    EXPECT_EQ(s.activePresetID(), "custom-gone-0");
    EXPECT_EQ(s.activePalette(), ThemePalette::tide());
    EXPECT_EQ(s.levelColor(ColorLevel::elevated), ColorPair(0x3D9BFF, 0x6FB4FF));
    const BackgroundGradient g = s.backgroundGradient();
    EXPECT_EQ(g.start, tideAccent.withAlpha(0.2));
    EXPECT_EQ(g.end, tideAccent.withAlpha(0.1));

    // Built-ins are searched before custom palettes with the same id.
    const ThemePalette shadow = ThemePalette::custom("nocturne", "Fake", Color::fromHex(0x010101));
    shared.setExternally(keys::sharedCustomThemes, list({record("nocturne", "Fake", "#010101")}));
    s.kvsDidChangeExternally({keys::sharedCustomThemes});
    s.selectPreset(shadow);
    EXPECT_EQ(s.activePalette(), ThemePalette::nocturne());
}

TEST(WindowIcon, RoundedImagesForNocturneAndSolstice) {
    for (const char* id : {"tide", "custom-1-0", "", "royal"})
        EXPECT_TRUE(windowIconImage(id).isNull()) << id;
    EXPECT_TRUE(iconArtwork("MacIconTide").isNull());
    for (const char* id : {"nocturne", "solstice"}) {
        SCOPED_TRACE(id);
        const QImage icon = windowIconImage(id);
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(icon.size(), QSize(1024, 1024));
        // The 10 % margin and the rounded corners stay transparent; the middle is opaque.
        EXPECT_EQ(qAlpha(icon.pixel(50, 512)), 0);
        EXPECT_EQ(qAlpha(icon.pixel(110, 110)), 0);
        EXPECT_EQ(qAlpha(icon.pixel(512, 150)), 255);
        EXPECT_EQ(qAlpha(icon.pixel(512, 512)), 255);
    }
    EXPECT_NE(windowIconImage("nocturne"), windowIconImage("solstice"));
}

TEST(ThemeServiceTwoDevices, ChoosingNocturneOnOneSwitchesTheOther) {
    QTemporaryDir folder;
    VirtualTime timeA, timeB;
    MemoryUserDefaults defaultsA, defaultsB;
    velnor::platform::SyncFolderKeyValueStore storeA(folder.path(), "DEVICE-A", timeA, timeA,
                                                     timeA);
    velnor::platform::SyncFolderKeyValueStore storeB(folder.path(), "DEVICE-B", timeB, timeB,
                                                     timeB);
    std::vector<QString> iconsB;
    ThemeService a(defaultsA, storeA, timeA, timeA, [](const QString&, const QImage&) {});
    ThemeService b(defaultsB, storeB, timeB, timeB,
                   [&](const QString& id, const QImage&) { iconsB.push_back(id); });
    timeA.advance(1s);
    timeB.advance(1s);
    iconsB.clear();

    a.selectPreset(ThemePalette::nocturne());
    a.setSidebarOrder("disk,cpu");
    const ThemePalette lagoon = a.addCustomTheme("Lagoon", Color::fromRgb255(48, 176, 199));
    timeA.advance(velnor::platform::SyncFolderKeyValueStore::kFlushDelay);
    timeB.advance(velnor::platform::SyncFolderKeyValueStore::kRescanInterval);
    EXPECT_EQ(b.activePresetID(), "nocturne");
    EXPECT_EQ(defaultsB.stringValue(keys::activePreset), "nocturne");
    EXPECT_EQ(b.sidebarOrder(), "disk,cpu");
    EXPECT_EQ(b.customThemes(), QList<ThemePalette>{lagoon});
    EXPECT_EQ(iconsB, std::vector<QString>{"nocturne"});

    // And back: B picks the synced palette, A follows.
    timeB.advance(1s);
    b.selectPreset(lagoon);
    timeB.advance(velnor::platform::SyncFolderKeyValueStore::kFlushDelay);
    timeA.advance(velnor::platform::SyncFolderKeyValueStore::kRescanInterval);
    EXPECT_EQ(a.activePresetID(), lagoon.id);

    // A third start on B's files sees the latest state.
    MemoryUserDefaults fresh;
    velnor::platform::SyncFolderKeyValueStore storeC(folder.path(), "DEVICE-C", timeB, timeB,
                                                     timeB);
    ThemeService c(fresh, storeC, timeB, timeB, [](const QString&, const QImage&) {});
    EXPECT_EQ(c.activePresetID(), lagoon.id);
    EXPECT_EQ(c.sidebarOrder(), "disk,cpu");
}

namespace {

using velnor::platform::SyncFolderKeyValueStore;
using velnor::test::HeldWorker;

void noIcon(const QString&, const QImage&) {}

// Lets a store on a held worker write what it has: its flush falls due and the folder answers.
void letTheFolderAnswer(VirtualTime& time, HeldWorker& worker) {
    for (int i = 0; i < 3; ++i) {
        worker.releaseAll();
        time.advance(SyncFolderKeyValueStore::kFlushDelay);
    }
    worker.releaseAll();
}

}  // namespace

// The sidebar order and a new palette, changed just before a quit that came before the folder
// took them: the next start keeps both (an older value, this device's own or another device's,
// never replaces them) and writes them to the folder. The quit keeps the unwritten entries on the
// local disk; a process that ended without a quit kept nothing, and the local settings are the
// newer ones then.
TEST(ThemeServiceRestart, ChangesMadeJustBeforeTheQuitSurviveTheNextStart) {
    for (const bool keptAtQuit : {true, false}) {
        SCOPED_TRACE(keptAtQuit ? "kept at the quit" : "ended without a quit");
        QTemporaryDir folder, local;
        const QString unwritten = keptAtQuit ? local.filePath("unwritten.json") : QString();
        VirtualTime time;
        MemoryUserDefaults defaults;
        {
            // An earlier session: its order reached the folder.
            SyncFolderKeyValueStore store(folder.path(), "A", time, time, time, unwritten);
            ThemeService theme(defaults, store, time, time, noIcon);
            theme.setSidebarOrder("memory,cpu");
            time.advance(SyncFolderKeyValueStore::kFlushDelay);
        }
        time.advance(1min);
        {
            // Another device's order, later than that one.
            SyncFolderKeyValueStore store(folder.path(), "B", time, time, time);
            store.setString(keys::sharedSidebarOrder, "gpu,cpu");
        }
        time.advance(1min);
        QString lagoon;
        {
            // The last session: the folder answers slowly, and the quit comes first.
            HeldWorker slow;
            SyncFolderKeyValueStore store(folder.path(), "A", time, time, slow, unwritten);
            slow.releaseAll();
            ThemeService theme(defaults, store, time, time, noIcon);
            time.advance(0ms);
            slow.releaseAll();
            time.advance(1s);
            theme.setSidebarOrder("disk,cpu");
            lagoon = theme.addCustomTheme("Lagoon", Color::fromRgb255(48, 176, 199)).id;
        }
        time.advance(1min);

        // The next start: the folder is read on the worker, after the theme has started.
        HeldWorker slow;
        SyncFolderKeyValueStore store(folder.path(), "A", time, time, slow, unwritten);
        ThemeService theme(defaults, store, time, time, noIcon);
        letTheFolderAnswer(time, slow);
        EXPECT_EQ(theme.sidebarOrder(), "disk,cpu");
        EXPECT_EQ(defaults.stringValue(keys::sidebarOrder), "disk,cpu");
        EXPECT_EQ(ids(theme.customThemes()), QStringList{lagoon});

        // And the other devices have them.
        SyncFolderKeyValueStore other(folder.path(), "B", time, time, time);
        EXPECT_EQ(other.string(keys::sharedSidebarOrder), "disk,cpu");
        EXPECT_EQ(ids(decodeCustomThemes(other.string(keys::sharedCustomThemes))),
                  QStringList{lagoon});
    }
}

// A palette chosen on another device while this one was off stays chosen when this one starts:
// this device's older choice does not come back over it, here or there.
TEST(ThemeServiceRestart, AnotherDevicesLaterChoiceSurvivesAStart) {
    QTemporaryDir folder;
    VirtualTime time;
    MemoryUserDefaults defaultsA, defaultsB;
    {
        SyncFolderKeyValueStore store(folder.path(), "A", time, time, time);
        ThemeService a(defaultsA, store, time, time, noIcon);
        a.selectPreset(ThemePalette::solstice());
    }
    time.advance(1min);
    SyncFolderKeyValueStore storeB(folder.path(), "B", time, time, time);
    ThemeService b(defaultsB, storeB, time, time, noIcon);
    b.selectPreset(ThemePalette::nocturne());
    time.advance(1min);

    HeldWorker slow;
    SyncFolderKeyValueStore storeA(folder.path(), "A", time, time, slow);
    ThemeService a(defaultsA, storeA, time, time, noIcon);
    letTheFolderAnswer(time, slow);
    EXPECT_EQ(a.activePresetID(), "nocturne");
    EXPECT_EQ(defaultsA.stringValue(keys::activePreset), "nocturne");
    storeB.rescanNow();
    time.advance(0ms);
    EXPECT_EQ(b.activePresetID(), "nocturne");
    EXPECT_EQ(storeB.string(keys::sharedActivePreset), "nocturne");
}

namespace {

QStringList names(const QList<ThemePalette>& palettes) {
    QStringList out;
    for (const ThemePalette& p : palettes)
        out << p.name;
    return out;
}

// One session of computer "A" on the folder: its store and theme, what the user does, and the
// write that follows.
void sessionOfA(const QString& folder, MemoryUserDefaults& defaults, VirtualTime& time,
                const std::function<void(ThemeService&)>& use) {
    SyncFolderKeyValueStore store(folder, "A", time, time, time);
    ThemeService theme(defaults, store, time, time, noIcon);
    use(theme);
    time.advance(SyncFolderKeyValueStore::kFlushDelay);
}

// The local settings of the three keys as a backup holds them: each value and its time.
std::map<QString, QVariant> backupOf(const MemoryUserDefaults& defaults) {
    std::map<QString, QVariant> out;
    for (const QString& key : {keys::activePreset, keys::sidebarOrder, keys::customThemes}) {
        for (const QString& stored : {key, key + keys::modifiedSuffix})
            out[stored] = defaults.value(stored);
    }
    return out;
}

}  // namespace

// Settings restored from an older backup of this computer (or a save of them that failed while
// the folder took the change): at the next start this computer's newer entries in the folder win
// over the older local values, as another computer's would, and the user's next change keeps
// everything the folder held.
TEST(ThemeServiceRestart, OlderLocalSettingsGiveWayToThisComputersNewerEntries) {
    QTemporaryDir folder;
    VirtualTime time;
    MemoryUserDefaults defaults;
    sessionOfA(folder.path(), defaults, time, [](ThemeService& theme) {
        theme.selectPreset(ThemePalette::nocturne());
        theme.setSidebarOrder("memory,cpu");
        theme.addCustomTheme("One", Color::fromHex(0x112233));
    });
    const std::map<QString, QVariant> backup = backupOf(defaults);
    time.advance(1min);
    sessionOfA(folder.path(), defaults, time, [](ThemeService& theme) {
        theme.selectPreset(ThemePalette::solstice());
        theme.setSidebarOrder("disk,cpu");
        theme.addCustomTheme("Two", Color::fromHex(0x445566));
    });
    time.advance(1min);
    for (const auto& [key, value] : backup)
        defaults.setValue(key, value);

    // The next start: the folder is read on the worker, after the theme has started.
    HeldWorker slow;
    SyncFolderKeyValueStore store(folder.path(), "A", time, time, slow);
    QSignalSpy outside(&store, &velnor::platform::KeyValueStore::changedExternally);
    ThemeService theme(defaults, store, time, time, noIcon);
    letTheFolderAnswer(time, slow);
    EXPECT_EQ(theme.activePresetID(), "solstice");
    EXPECT_EQ(theme.sidebarOrder(), "disk,cpu");
    EXPECT_EQ(names(theme.customThemes()), (QStringList{"One", "Two"}));
    EXPECT_EQ(defaults.stringValue(keys::activePreset), "solstice");
    EXPECT_EQ(defaults.stringValue(keys::sidebarOrder), "disk,cpu");
    EXPECT_EQ(names(decodeCustomThemes(defaults.optionalString(keys::customThemes))),
              (QStringList{"One", "Two"}));
    // This computer's own entries are no other computer's change.
    EXPECT_EQ(outside.count(), 0);

    time.advance(1s);
    theme.addCustomTheme("Three", Color::fromHex(0x778899));
    letTheFolderAnswer(time, slow);
    SyncFolderKeyValueStore other(folder.path(), "B", time, time, time);
    EXPECT_EQ(names(decodeCustomThemes(other.string(keys::sharedCustomThemes))),
              (QStringList{"One", "Two", "Three"}));
    EXPECT_EQ(other.string(keys::sharedSidebarOrder), "disk,cpu");
    EXPECT_EQ(other.string(keys::sharedActivePreset), "solstice");
}

// A damaged time beside a local setting counts as none: the shared value counts as newer, the
// damaged time is never offered to the store, and the user's next change reaches the other
// computers.
TEST(ThemeServiceRestart, ADamagedLocalTimeCountsAsNone) {
    struct Case {
        const char* name;
        QVariant modified;
    };
    const Case cases[] = {
        {"garbage", QStringLiteral("12:30")},
        {"negative", qint64(-5)},
        {"past the latest time the store takes", qint64(9'000'000'000'000'001)},
        {"the largest number", std::numeric_limits<qint64>::max()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        VirtualTime time;
        MemoryUserDefaults defaults;
        sessionOfA(folder.path(), defaults, time,
                   [](ThemeService& theme) { theme.setSidebarOrder("memory,cpu"); });
        time.advance(1min);
        defaults.setValue(keys::sidebarOrder, "gpu,cpu");
        defaults.setValue(keys::sidebarOrder + keys::modifiedSuffix, c.modified);

        HeldWorker slow;
        SyncFolderKeyValueStore store(folder.path(), "A", time, time, slow);
        ThemeService theme(defaults, store, time, time, noIcon);
        letTheFolderAnswer(time, slow);
        EXPECT_EQ(theme.sidebarOrder(), "memory,cpu");
        EXPECT_EQ(store.string(keys::sharedSidebarOrder), "memory,cpu");

        time.advance(1s);
        theme.setSidebarOrder("disk,cpu");
        letTheFolderAnswer(time, slow);
        SyncFolderKeyValueStore other(folder.path(), "B", time, time, time);
        EXPECT_EQ(other.string(keys::sharedSidebarOrder), "disk,cpu");
        EXPECT_EQ(defaults.value(keys::sidebarOrder + keys::modifiedSuffix).toLongLong(),
                  other.modifiedAt(keys::sharedSidebarOrder));
    }
}
