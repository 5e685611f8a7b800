/*
 * Checks how the remote tile cards and their grid turn a device record into rows, texts, colours
 * and sizes. Most tests go through a rig that holds an in-memory store, a layout on top of it and
 * a grid on top of that: sizes and styles are stored, a record is reconciled into display keys,
 * the grid shows it and is then laid out at a chosen width. Cells and geometry are read only after
 * those steps, since cells exist only for displayed tiles. Other tests build a single card or ring
 * directly, where rows and width play no part. The last test feeds extreme numbers through the
 * whole path.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <cmath>
#include <limits>

#include "features/remote/model/RemoteTileLayout.h"
#include "features/remote/model/RemoteTileRules.h"
#include "features/remote/view/RemoteTileBlocks.h"
#include "features/remote/view/RemoteTileGrid.h"
#include "kit/SoftTile.h"
#include "kit/TileBuildingBlocks.h"
#include "platform/UserDefaults.h"
#include "support/Screenshot.h"
#include "theme/Formatters.h"

using namespace velnor;
using remote::RTileKey;
using remote::TileLayout;
using remote::TileSize;
using remote::TileStyleVariant;
using ui::RemoteTileGrid;
using ui::remotetiles::TileCard;
namespace keys = remote::remotelayoutkeys;

namespace {

const remote::RemoteDevice kLaptop{"L-1", "Work Laptop", "MacBook Pro", "laptopcomputer"};

// Expected texts and bar lengths below come from these figures: 8 of 16 billion bytes is the 50%
// of the memory tile, and 12.44 W is expected as "12.4", with one decimal.
remote::RemoteDeviceStats fixedRecord() {
    remote::RemoteDeviceStats s;
    s.cpuPercent = 0.42;
    s.memoryPercent = 0.5;
    s.diskPercent = 0.63;
    s.batteryLevel = 0.8;
    s.isCharging = true;
    s.thermalState = QStringLiteral("Serious");
    s.downloadBytesPerSec = 2'000'000;
    s.uploadBytesPerSec = 500'000;
    s.gpuPercent = 0.3;
    s.memoryUsedBytes = 8'000'000'000;
    s.memoryTotalBytes = 16'000'000'000;
    s.diskUsedBytes = 300'000'000'000;
    s.diskTotalBytes = 500'000'000'000;
    s.systemPowerWatts = 12.44;
    return s;
}

// Sixty samples of smooth figures.
remote::RemoteDeviceHistory fullHistory() {
    // The sine keeps cpu between 0.15 and 0.85, and the other fractions are scaled to stay within
    // 0 to 1 as well, so the graphs get ordinary input.
    remote::RemoteDeviceHistory h;
    for (int i = 0; i < remote::RemoteDeviceHistory::kCapacity; ++i) {
        const double wave = 0.5 + 0.35 * std::sin(i / 6.0);
        remote::RemoteDeviceStats s;
        s.cpuPercent = wave;
        s.memoryPercent = 0.45 + 0.05 * std::cos(i / 9.0);
        s.diskPercent = 0.63;
        s.batteryLevel = 0.6 + i * 0.003;
        s.gpuPercent = 0.3 * wave;
        s.downloadBytesPerSec = 1e6 * (1 + wave);
        s.uploadBytesPerSec = 3e5 * (1.5 - wave);
        s.systemPowerWatts = 8 + 6 * wave;
        h.append(s);
    }
    return h;
}

// Declaration order matters: layout is built from defaults and grid from layout. Members are
// constructed top down and destroyed bottom up, so the grid goes before the layout it was given.
struct GridRig {
    platform::MemoryUserDefaults defaults;
    remote::RemoteTileLayout layout{defaults, [] { return std::optional(kLaptop); }};
    RemoteTileGrid grid{layout, nullptr};

    // Both arguments are comma-separated key=value text, such as "disk=full" or
    // "cpu=ring,memory=bar". The body runs after layout and grid have been constructed, so a
    // layout that read the store only in its constructor would miss these values.
    explicit GridRig(const QString& sizes = {}, const QString& styles = {}) {
        defaults.setValue(keys::tileSizes, sizes);
        defaults.setValue(keys::tileVariants, styles);
        grid.setAttribute(Qt::WA_DontShowOnScreen);
    }
    void show(const remote::RemoteDeviceStats& stats,
              const remote::RemoteDeviceHistory& history = {}) {
        // The display keys are brought in line with the record first, so that the grid builds its
        // cells from the current keys and not from those of the previous record.
        layout.reconcileDisplayKeys(stats);
        grid.showRecord(stats, history);
    }
    // Lays the grid out for a content column `width` points wide.
    void layOut(int width) {
        // The content width excludes the overhang that the card shadows need, so the widget is
        // made wider by both side margins, and the height is asked for that outer width. Handling
        // events and activating the layout settles the cell geometry before a test reads it.
        grid.setContainerWidth(width);
        const QMargins m = grid.visualOverhang();
        const int outer = width + m.left() + m.right();
        grid.resize(outer, grid.heightForWidth(outer));
        grid.show();
        QApplication::processEvents();
        grid.layout()->activate();
    }
    // A cell's card as it shows (its widget less the shadows), in grid coordinates.
    QRect visible(RTileKey key) const {
        // The key must be displayed: a hidden tile has no cell, and the null pointer would be
        // dereferenced here.
        const QWidget* cell = grid.cellFor(key);
        return cell->geometry().marginsRemoved(ui::SoftTile::shadowMargins());
    }
};

// Writes rows as one string, keys split by spaces and rows by bars, for example "cpu memory gpu |
// power disk", so that a failed comparison shows the whole packing.
QString rowsText(const QList<remote::TileRow>& rows) {
    QStringList out;
    for (const remote::TileRow& row : rows) {
        QStringList one;
        for (RTileKey key : row.keys)
            one << remote::toRaw(key);
        out << one.join(' ');
    }
    return out.join(QStringLiteral(" | "));
}

}  // namespace

// Compares widget pointers and the grid's build counter before and after each change. This tells a
// figure updated in place from one shown by a replaced widget, which the texts alone could not.
TEST(RemoteTileGrid, PollsUpdateTheFiguresInPlaceAndRowsAreRebuiltOnlyWhenTheyChange) {
    GridRig rig;
    remote::RemoteDeviceStats stats = fixedRecord();
    rig.show(stats);
    rig.layOut(1000);
    EXPECT_EQ(rowsText(rig.grid.rows()), "cpu memory gpu | power disk | battery network | thermal");
    // Taken after the first layout, so the later checks count only the builds that follow.
    const int builds = rig.grid.rowBuilds();
    auto* cpuCell = rig.grid.cellFor(RTileKey::cpu);
    auto* cpuContent = cpuCell->card()->content();
    EXPECT_TRUE(cpuCell->card()->texts().contains("42%"));

    // A poll with new figures: the same widgets show them.
    stats.cpuPercent = 0.97;
    rig.show(stats);
    EXPECT_EQ(rig.grid.rowBuilds(), builds);
    EXPECT_EQ(rig.grid.cellFor(RTileKey::cpu), cpuCell);
    EXPECT_EQ(cpuCell->card()->content(), cpuContent);
    EXPECT_TRUE(cpuCell->card()->texts().contains("97%"));
    EXPECT_EQ(cpuCell->card()->badge().word, "Critical");

    // A narrower column repacks into two slots; a width change within the band does not.
    rig.layOut(700);
    // Power and network take two slots each and now fill a row alone. The packing moves later
    // tiles forward to fill gaps: disk goes ahead of power to sit beside gpu, and thermal ahead of
    // network to sit beside battery.
    EXPECT_EQ(rowsText(rig.grid.rows()),
              "cpu memory | gpu disk | power | battery thermal | network");
    EXPECT_EQ(rig.grid.rowBuilds(), builds + 1);
    rig.layOut(650);
    EXPECT_EQ(rig.grid.rowBuilds(), builds + 1);
    EXPECT_EQ(rig.grid.cellFor(RTileKey::cpu), cpuCell) << "cells keep their widgets across rows";

    // Hiding a tile changes the rows and drops its cell; a new style makes a new content only.
    rig.layout.hideTile(RTileKey::gpu);
    rig.show(stats);
    EXPECT_EQ(rig.grid.cellFor(RTileKey::gpu), nullptr);
    rig.layout.setTileVariant(TileStyleVariant::minimal, RTileKey::cpu);
    rig.show(stats);
    // The content pointer is not compared here, because a style change may replace the content
    // while the cell and its card stay.
    EXPECT_EQ(rig.grid.cellFor(RTileKey::cpu), cpuCell);
    EXPECT_EQ(cpuCell->card()->tileLayout(), TileLayout::gaugeMinimal);

    // All tiles hidden: nothing drawn.
    for (RTileKey key : remote::kAllTileKeys)
        rig.layout.hideTile(key);
    rig.show(stats);
    EXPECT_TRUE(rig.grid.rows().isEmpty());
    // Removed cells can remain children of the grid until their deferred deletion runs, so a
    // failed lookup by key is accepted as well as an empty child list.
    EXPECT_TRUE(rig.grid.findChildren<ui::remotetiles::TileCell*>().isEmpty() ||
                rig.grid.cellFor(RTileKey::cpu) == nullptr);
}

// Every figure of every style rolls to its next value: percents, rates and watts are given as
// figures, not as plain text.
TEST(RemoteTileGrid, EveryFigureRollsToItsNextValue) {
    // Matches texts that are a number with an optional unit, such as "42%", "12.4", "12.4 W" or
    // "1.9 MB/s". Words, dashes and the "used / total" captions do not match and are left out of
    // the check.
    const QRegularExpression figure(QStringLiteral(R"(^-?[\d.,]+( ?%| [kKMGT]?B/s| W)?$)"));
    for (const char* style : {"ring", "bar", "spark", "minimal", "dual"}) {
        SCOPED_TRACE(style);
        // One style name replaces each %1. Tiles that do not offer the style fall back to another
        // layout, so a pass may show several layouts.
        GridRig rig(QString(), QStringLiteral("cpu=%1,memory=%1,gpu=%1,power=%1,disk=%1,"
                                              "battery=%1,network=%1,thermal=%1")
                                   .arg(QString::fromLatin1(style)));
        remote::RemoteDeviceStats stats = fixedRecord();
        rig.show(stats);
        rig.layOut(1000);
        // The new values lie well away from the first record, some lower and some higher: memory
        // falls from 50% to 13%, while upload rises from 500'000 to 2'500'000 bytes per second.
        stats.cpuPercent = 0.91;
        stats.memoryPercent = 0.13;
        stats.gpuPercent = 0.77;
        stats.diskPercent = 0.55;
        stats.batteryLevel = 0.33;
        stats.downloadBytesPerSec *= 3;
        stats.uploadBytesPerSec *= 5;
        stats.systemPowerWatts = 17.25;
        rig.show(stats);
        int figures = 0;
        for (RTileKey key : rig.layout.displayKeys()) {
            for (const ui::TileText* t :
                 rig.grid.cellFor(key)->card()->findChildren<ui::TileText*>()) {
                if (!t->isVisibleTo(rig.grid.cellFor(key)) || !figure.match(t->text()).hasMatch())
                    continue;
                ++figures;
                EXPECT_NE(t->rolling(), nullptr)
                    << remote::toRaw(key).toStdString() << " " << t->text().toStdString();
            }
        }
        // Without this the test would pass with nothing checked if the pattern stopped matching
        // the texts.
        EXPECT_GT(figures, 0);
    }
}

TEST(RemoteTileGrid, SlotGeometryAndRowHeights) {
    // cpu full at three slots stands alone; at 1000 points a slot is (1000 - 24) / 3 wide.
    GridRig rig(QStringLiteral("disk=full"), QStringLiteral("memory=bar"));
    rig.show(fixedRecord(), fullHistory());
    rig.layOut(1000);
    const QRect cpu = rig.visible(RTileKey::cpu);
    const QRect memory = rig.visible(RTileKey::memory);
    const QRect power = rig.visible(RTileKey::power);
    const QRect disk = rig.visible(RTileKey::disk);
    EXPECT_NEAR(cpu.width(), 325.33, 1);
    // Power spans two slots and the gap between them: 2 x 325.33 + 12 = 662.67.
    EXPECT_NEAR(power.width(), 662.67, 1);
    // QRect::right() is the last pixel inside the rectangle, one less than left plus width, hence
    // the extra 1. A card at 0 that is 325 wide ends at 324; with the next at 337 the gap is 337 -
    // 324 - 1 = 12.
    EXPECT_NEAR(memory.left() - cpu.right() - 1, 12, 1) << "12 points between tiles";
    EXPECT_EQ(cpu.left(), rig.grid.visualOverhang().left()) << "flush with the column";
    EXPECT_NEAR(disk.width(), 1000, 1) << "a full tile spans the row";
    // Rows 12 apart; every cell of a row as tall as the tallest.
    EXPECT_EQ(cpu.height(), memory.height());
    EXPECT_EQ(cpu.top(), memory.top());
    const QRect gpu = rig.visible(RTileKey::gpu);
    EXPECT_EQ(gpu.height(), cpu.height());
    EXPECT_NEAR(power.top() - cpu.bottom() - 1, 12, 1);

    // One slot: every tile as wide as the row.
    rig.layOut(480);
    // Tiles that took two slots or a full row before are included: their span shrinks to the one
    // slot there is.
    for (RTileKey key : rig.layout.displayKeys())
        EXPECT_NEAR(rig.visible(key).width(), 480, 1) << remote::toRaw(key).toStdString();
}

TEST(RemoteTileGrid, EveryKeyShowsItsLayoutWithTheFallbacks) {
    struct Case {
        RTileKey key;
        const char* style;
        TileLayout layout;
        QStringList present;
        QStringList absent;
    };
    // Built with the app's own formatter, so the test checks which figures appear and in what
    // order, not how bytes are written.
    const QString memCaption =
        theme::formatBytes(quint64(8'000'000'000), velnor::theme::ByteUnits::decimal) + " / " +
        theme::formatBytes(quint64(16'000'000'000), velnor::theme::ByteUnits::decimal);
    const QString eighty = theme::formatPercent(0.8, 0);
    // Several rows ask for a style the tile lacks and name the layout used instead: cpu "dual"
    // gives the ring, power "bar" the spark, network "ring" the dual and thermal "spark" the state
    // layout.
    const Case cases[] = {
        {RTileKey::cpu, "dual", TileLayout::gaugeRing, {"42%", "in use", "CPU"}, {}},
        {RTileKey::memory, "bar", TileLayout::gaugeBar, {"Used", "50%", memCaption}, {}},
        {RTileKey::memory, "spark", TileLayout::gaugeSpark, {}, {memCaption}},
        {RTileKey::memory, "minimal", TileLayout::gaugeMinimal, {}, {memCaption}},
        {RTileKey::memory, "ring", TileLayout::gaugeRing, {memCaption}, {}},
        {RTileKey::battery, "bar", TileLayout::gaugeBar, {"Charging"}, {}},
        {RTileKey::battery, "spark", TileLayout::gaugeSpark, {eighty}, {}},
        {RTileKey::power, "minimal", TileLayout::powerMinimal, {"12.4 W"}, {}},
        {RTileKey::power, "bar", TileLayout::powerSpark, {"12.4", "W", "Charging"}, {}},
        {RTileKey::network, "ring", TileLayout::networkDual, {"Download", "Upload"}, {}},
        {RTileKey::network, "minimal", TileLayout::networkMinimal, {"Down", "Up"}, {}},
        {RTileKey::network, "bar", TileLayout::networkBar, {"Download", "Connected"}, {}},
        {RTileKey::thermal, "spark", TileLayout::thermalState, {"Serious", "Hot"}, {}},
        {RTileKey::thermal, "minimal", TileLayout::thermalMinimal, {"Serious"}, {}},
    };
    for (const Case& c : cases) {
        TileCard card(c.key, nullptr);
        const auto style = dashboard::styleFromRaw(QString::fromLatin1(c.style));
        ASSERT_TRUE(style) << c.style;
        card.showRecord(fixedRecord(), fullHistory(), *style);
        EXPECT_EQ(card.tileLayout(), c.layout) << c.style;
        const QStringList texts = card.texts();
        // QStringList::contains compares whole entries. So "12.4" and "W" must be two separate
        // texts in the power spark layout, while the minimal one holds the single text "12.4 W".
        for (const QString& t : c.present)
            EXPECT_TRUE(texts.contains(t)) << c.style << " lacks " << t.toStdString() << " in "
                                           << texts.join('|').toStdString();
        for (const QString& t : c.absent)
            EXPECT_FALSE(texts.contains(t)) << c.style << " shows " << t.toStdString();
    }

    // The thermal card takes the thermal colour; the others their tile colour.
    TileCard thermal(RTileKey::thermal, nullptr);
    thermal.showRecord(fixedRecord(), {}, TileStyleVariant::state);
    EXPECT_EQ(thermal.cardColor(), remote::thermalColor("Serious"));
    TileCard battery(RTileKey::battery, nullptr);
    battery.showRecord(fixedRecord(), {}, TileStyleVariant::ring);
    EXPECT_EQ(battery.cardColor(), remote::tileColor(RTileKey::battery, nullptr));

    // Network bars: the download bar full, the upload bar a quarter; both rates 0: both empty.
    TileCard network(RTileKey::network, nullptr);
    auto record = fixedRecord();
    network.showRecord(record, {}, TileStyleVariant::bar);
    auto bars = network.findChildren<ui::LevelBar*>();
    ASSERT_EQ(bars.size(), 2);
    // The quarter is upload over download, 500'000 / 2'000'000 = 0.25, which a double holds
    // exactly, so plain equality works.
    EXPECT_EQ(bars[0]->fraction(), 1);
    EXPECT_EQ(bars[1]->fraction(), 0.25);
    record.downloadBytesPerSec = record.uploadBytesPerSec = 0;
    network.showRecord(record, {}, TileStyleVariant::bar);
    // The bars found earlier are read again, which relies on the card keeping its content when the
    // style is unchanged. With both rates 0 there is nothing to divide by, and the expected
    // fraction is 0, not NaN.
    EXPECT_EQ(bars[0]->fraction(), 0);
    EXPECT_EQ(bars[1]->fraction(), 0);
}

TEST(RemoteTileGrid, APowerTileOfADeviceWithoutABatterySaysSo) {
    // A desktop's record: level 0, not charging; with and without a watts figure.
    auto desktop = fixedRecord();
    desktop.batteryLevel = 0;
    desktop.isCharging = false;
    auto noWatts = desktop;
    // An absent figure differs from 0 W: the tile then has no watts to show and falls back to the
    // battery wording.
    noWatts.systemPowerWatts.reset();
    struct Case {
        const char* what;
        remote::RemoteDeviceStats record;
        TileStyleVariant style;
        QStringList present;
        QStringList absent;
    };
    const Case cases[] = {
        {"watts", desktop, TileStyleVariant::bar, {"12.4", "W", "No Battery"}, {"Discharging"}},
        {"no watts", noWatts, TileStyleVariant::bar, {"No Battery"}, {"Battery", "0%"}},
        {"no watts, minimal", noWatts, TileStyleVariant::minimal, {"No Battery"}, {"0%"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TileCard card(RTileKey::power, nullptr);
        card.showRecord(c.record, fullHistory(), c.style);
        const QStringList texts = card.texts();
        for (const QString& t : c.present)
            EXPECT_TRUE(texts.contains(t))
                << t.toStdString() << " in " << texts.join('|').toStdString();
        // Whole entries are compared here too, so "No Battery" does not count as the unwanted
        // "Battery".
        for (const QString& t : c.absent)
            EXPECT_FALSE(texts.contains(t)) << t.toStdString();
    }
}

TEST(RemoteTileGrid, UsageRingHoldsItsArcAndShowsTheWholePercent) {
    // Arc and label follow different rules. The arc stays between 0.001 and 1, while the label
    // keeps the real value: 1.2 fills the ring but reads "120%", and 0.996 rounds to "100%" with
    // the arc not quite closed. NaN gives the smallest arc and a dash.
    const struct {
        double fraction;
        double arc;
        const char* label;
    } cases[] = {{0, 0.001, "0%"},
                 {0.996, 0.996, "100%"},
                 {1.2, 1, "120%"},
                 {std::numeric_limits<double>::quiet_NaN(), 0.001, "\u2014"}};
    for (const auto& c : cases) {
        ui::remotetiles::UsageRing ring;
        ring.setFraction(c.fraction);
        EXPECT_EQ(ring.arcTarget(), c.arc);
        EXPECT_EQ(ring.arcShown(), c.arc) << "off screen the arc jumps";
        EXPECT_EQ(ring.label()->text(), QString::fromUtf8(c.label));
    }
}

TEST(RemoteTileGrid, TheDraggedTileFadesAndShrinks) {
    GridRig rig;
    rig.show(fixedRecord());
    rig.layOut(1000);
    // Must be in place before the dragging key changes: with motion reduced the opacity and scale
    // reach their end values at once, so they can be read without waiting for an animation.
    test::AppearanceScope still(false, /*reduceMotion=*/true);
    rig.layout.setDraggingKey(QStringLiteral("cpu"));
    auto* cpu = rig.grid.cellFor(RTileKey::cpu);
    auto* memory = rig.grid.cellFor(RTileKey::memory);
    EXPECT_TRUE(cpu->isDragged());
    EXPECT_DOUBLE_EQ(cpu->shownOpacity(), 0.45);
    EXPECT_DOUBLE_EQ(cpu->shownScale(), 0.97);
    EXPECT_NE(cpu->graphicsEffect(), nullptr);
    EXPECT_FALSE(memory->isDragged());
    EXPECT_DOUBLE_EQ(memory->shownOpacity(), 1);
    rig.layout.setDraggingKey(std::nullopt);
    EXPECT_DOUBLE_EQ(cpu->shownOpacity(), 1);
    EXPECT_DOUBLE_EQ(cpu->shownScale(), 1);
    // The graphics effect exists only while the tile is faded and is removed once it is back at
    // full opacity.
    EXPECT_EQ(cpu->graphicsEffect(), nullptr);
}

TEST(RemoteTileGrid, AbsurdRecordsDrawWithinBounds) {
    remote::RemoteDeviceStats s;
    s.cpuPercent = 1e9;
    s.memoryPercent = -5;
    s.diskPercent = std::numeric_limits<double>::quiet_NaN();
    s.batteryLevel = std::numeric_limits<double>::infinity();
    s.gpuPercent = -1e300;
    // All bits set is the largest 64-bit count. Memory is then exactly full, while disk use below
    // is far above its total of 1.
    s.memoryUsedBytes = s.memoryTotalBytes = ~uint64_t(0);
    s.diskUsedBytes = ~uint64_t(0);
    s.diskTotalBytes = 1;
    s.downloadBytesPerSec = 1e300;
    s.uploadBytesPerSec = -5;
    s.systemPowerWatts = -1e308;
    s.thermalState = QString(10000, QLatin1Char('W'));
    remote::RemoteDeviceHistory h;
    for (double v : {1e9, -5.0, std::numeric_limits<double>::quiet_NaN(), 1e300})
        h.append([&] {
            // Each sample copies the extreme record and replaces four figures with the loop's
            // value, so the graphs get huge, negative and NaN points in one series.
            remote::RemoteDeviceStats one = s;
            one.cpuPercent = one.memoryPercent = one.batteryLevel = v;
            one.systemPowerWatts = v;
            return one;
        }());

    for (const char* style : {"ring", "bar", "spark", "minimal", "dual", "state"}) {
        GridRig rig(QString(), QStringLiteral("cpu=%1,memory=%1,gpu=%1,power=%1,disk=%1,"
                                              "battery=%1,network=%1,thermal=%1")
                                   .arg(QString::fromLatin1(style)));
        rig.show(s, h);
        rig.layOut(1000);
        for (RTileKey key : rig.layout.displayKeys()) {
            const TileCard* card = rig.grid.cellFor(key)->card();
            const QRect bounds = card->rect();
            for (const ui::TileText* t : card->findChildren<ui::TileText*>()) {
                if (!t->isVisibleTo(card))
                    continue;
                // Maps the text's rectangle into card coordinates, as it may sit in nested
                // widgets. The whole rectangle has to lie inside the card, so the 10000-character
                // thermal state must not widen its text beyond it.
                const QRect r(t->mapTo(card, QPoint(0, 0)), t->size());
                EXPECT_TRUE(bounds.contains(r)) << style << " " << remote::toRaw(key).toStdString()
                                                << " " << t->text().left(20).toStdString();
            }
        }
        // The page still renders.
        const QImage image = test::renderWidget(rig.grid, rig.grid.size(), false);
        EXPECT_FALSE(image.isNull());
    }
}
