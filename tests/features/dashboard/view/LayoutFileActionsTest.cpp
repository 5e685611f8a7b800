/*
 * Takes a dashboard layout out to a JSON file and back in, and pins down what happens when a panel
 * is cancelled, a write fails or a file is unusable. Settings travel from the in-memory defaults
 * through the store into a file in a temporary folder, then back through an import into the same
 * defaults and the store's tiles. Lambdas stand in for the file panels and alerts, so no dialog
 * opens and each message can be checked. Every test builds its own harness, so nothing carries
 * over between them.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "features/dashboard/view/LayoutFileActions.h"
#include "platform/UserDefaults.h"
#include "zones/DashboardLayout.h"

using namespace velnor::dashboard;
using velnor::platform::MemoryUserDefaults;

namespace {

// Ids "N0000001", "N0000002", ... so new tiles are predictable.
std::function<QString()> counterIds() {
    // The count lives behind a shared pointer because std::function may be copied, and all copies
    // must go on from the same number. It is raised before use, so the first id is 1 padded to
    // seven digits.
    auto n = std::make_shared<int>(0);
    return [n] { return QStringLiteral("N%1").arg(++*n, 7, 10, QLatin1Char('0')); };
}

// Keeps tile order and repeats, so a comparison checks both which zones are shown and their
// sequence.
QString zonesOf(const QList<DashboardTile>& tiles) {
    QStringList names;
    for (const DashboardTile& tile : tiles)
        names.append(toRaw(tile.zone));
    return names.join(QLatin1Char(','));
}

// The member order matters: defaults must be built before the store that is constructed from it.
// The lambdas capture this, so a harness has to stay where it was made.
struct Harness {
    QTemporaryDir dir;
    MemoryUserDefaults defaults;
    DashboardLayoutStore store{defaults, counterIds()};
    // Left empty, either path plays the part of a cancelled panel.
    QString exportPath;
    QString importPath;
    QStringList alerts;
    LayoutFilePrompts prompts;

    Harness() {
        // The path is read when the panel is asked for, not here, so a test can set it after
        // construction.
        prompts.chooseExportPath = [this](QWidget*) { return exportPath; };
        prompts.chooseImportPath = [this](QWidget*) { return importPath; };
        prompts.alert = [this](QWidget*, const QString& title, const QString& message) {
            alerts.append(title + QLatin1Char('|') + message);
        };
    }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // The file object closes on return, so the bytes are flushed before an import opens the path.
    QString write(const char* name, const QByteArray& bytes) const {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    // Copies every key, so a comparison also catches settings that were added or removed.
    QHash<QString, QVariant> snapshot() const {
        QHash<QString, QVariant> values;
        for (const QString& key : defaults.keys())
            values.insert(key, defaults.value(key));
        return values;
    }
};

}  // namespace

TEST(LayoutFile, ExportThenImportRestoresAllFourSettingsVerbatim) {
    Harness h;
    // Entries that don't parse cleanly are deliberate: the file must carry the raw text, not a
    // tidied reading of it.
    h.defaults.setValue(layoutkeys::zoneOrder, QStringLiteral("a1:cpu, junk,b2:gpu"));
    // Only disk ends up hidden. The upper-case CPU does not match, as the zone list at the end
    // still has cpu.
    h.defaults.setValue(layoutkeys::hiddenZones, QStringLiteral("disk,CPU"));
    h.defaults.setValue(layoutkeys::tileSizes, QStringLiteral("a1:full,a1:third"));
    h.defaults.setValue(layoutkeys::tileStyleVariants, QStringLiteral("b2:spark,x:y:z"));
    const LayoutBundle saved = h.store.currentBundle();

    h.exportPath = h.path("Velnor-Layout.json");
    ASSERT_TRUE(exportLayout(nullptr, h.store, h.prompts));
    EXPECT_TRUE(h.alerts.isEmpty());

    // Resetting in between means the old values have to come back from the file.
    h.store.resetLayout();
    h.importPath = h.exportPath;
    ASSERT_TRUE(importLayout(nullptr, h.store, h.prompts));
    EXPECT_EQ(h.defaults.stringValue(layoutkeys::hiddenZones), saved.hiddenZones);
    EXPECT_EQ(h.defaults.stringValue(layoutkeys::tileSizes), saved.tileSizes);
    EXPECT_EQ(h.defaults.stringValue(layoutkeys::tileStyleVariants), saved.tileVariants);
    // The order is rewritten by the load in id:zone form.
    EXPECT_TRUE(h.store.tiles().constFirst() ==
                (DashboardTile{QStringLiteral("a1"), DashboardZone::cpu}));
    EXPECT_TRUE(
        h.defaults.stringValue(layoutkeys::zoneOrder).startsWith(QStringLiteral("a1:cpu,b2:gpu,")));
    // cpu and gpu keep their saved places, junk is dropped, and the zones the order lacked follow,
    // without the hidden disk.
    EXPECT_EQ(zonesOf(h.store.tiles()),
              QStringLiteral("cpu,gpu,memory,network,battery,thermal,energy,processes"));
}

TEST(LayoutFile, CancelledPanelsDoNothing) {
    Harness h;
    // Loading can itself write settings, so it has to come before the snapshot.
    h.store.loadTiles();
    const auto before = h.snapshot();
    EXPECT_FALSE(exportLayout(nullptr, h.store, h.prompts));
    EXPECT_FALSE(importLayout(nullptr, h.store, h.prompts));
    // A cancel returns false just as a failure does; the absence of an alert tells them apart.
    EXPECT_TRUE(h.alerts.isEmpty());
    EXPECT_EQ(h.snapshot(), before);
    EXPECT_TRUE(QDir(h.dir.path()).isEmpty());
}

TEST(LayoutFile, FailedExportIsReported) {
    Harness h;
    h.exportPath = h.path("missing-folder/Velnor-Layout.json");
    EXPECT_FALSE(exportLayout(nullptr, h.store, h.prompts));
    // Stops here on a mismatch, since the next check indexes the first alert.
    ASSERT_EQ(h.alerts.size(), 1);
    EXPECT_TRUE(
        h.alerts[0].startsWith(QStringLiteral("Export Failed|Couldn't write layout file: ")))
        << h.alerts[0].toStdString();
}

TEST(LayoutFile, BadFilesFailWithoutChangingOneSetting) {
    Harness h;
    h.defaults.setValue(layoutkeys::tileSizes, QStringLiteral("a1:full"));
    h.store.loadTiles();
    const auto before = h.snapshot();
    const QList<DashboardTile> tilesBefore = h.store.tiles();

    const QByteArray secret = "SECRET-CONTENT";
    // The zone order alone fills the size limit, so the surrounding JSON pushes the file over it.
    // The content is otherwise well formed, leaving size as the reason to refuse it.
    QByteArray big = R"({"version":1,"zoneOrder":")" + QByteArray(kMaxLayoutFileBytes, 'a') +
                     R"(","hiddenZones":"","tileSizes":"","tileVariants":""})";
    QStringList paths{
        h.path("absent.json"),
        h.dir.path(),  // a folder
        h.write("invalid.json", "{" + secret),
        h.write("array.json", "[\"" + secret + "\"]"),
        h.write("missing.json",
                R"({"version":1,"zoneOrder":"SECRET-CONTENT","hiddenZones":"","tileSizes":""})"),
        h.write(
            "null.json",
            R"({"version":1,"zoneOrder":"cpu","hiddenZones":null,"tileSizes":"","tileVariants":""})"),
        h.write(
            "badversion.json",
            R"({"version":"SECRET-CONTENT","zoneOrder":"cpu","hiddenZones":"","tileSizes":"","tileVariants":""})"),
        h.write("big.json", big),
    };
    // The content is valid, so only the permissions can make this one fail.
    QFile unreadable(h.write(
        "unreadable.json",
        R"({"version":1,"zoneOrder":"cpu","hiddenZones":"","tileSizes":"","tileVariants":""})"));
    if (unreadable.setPermissions(QFileDevice::WriteOwner) && !unreadable.open(QIODevice::ReadOnly))
        paths.append(unreadable.fileName());  // root can read anything; skip then

    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        // Cleared for each file so that the count of one below belongs to this import alone.
        h.alerts.clear();
        h.importPath = path;
        EXPECT_FALSE(importLayout(nullptr, h.store, h.prompts));
        ASSERT_EQ(h.alerts.size(), 1);
        EXPECT_TRUE(
            h.alerts[0].startsWith(QStringLiteral("Import Failed|Couldn't read layout file: ")));
        // The message may explain the failure but must not quote what the file held.
        EXPECT_FALSE(h.alerts[0].contains(QLatin1String(secret)));
        EXPECT_EQ(h.snapshot(), before);
        EXPECT_EQ(h.store.tiles(), tilesBefore);
    }
}

TEST(LayoutFile, ImportAcceptsOtherVersionsAndCanHideEverything) {
    Harness h;
    h.store.loadTiles();
    h.importPath = h.write(
        "all-hidden.json",
        R"({"version":7,"zoneOrder":"a:cpu","hiddenZones":"cpu,memory,network,disk,battery,thermal,energy,gpu,processes","tileSizes":"","tileVariants":"","extra":{}})");
    ASSERT_TRUE(importLayout(nullptr, h.store, h.prompts));
    EXPECT_TRUE(h.store.tiles().isEmpty());
    // The fallback "x" would come back if the order were not stored, so this tells an empty order
    // from an absent one.
    EXPECT_EQ(h.defaults.stringValue(layoutkeys::zoneOrder, QStringLiteral("x")), QString());
}
