#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QSignalSpy>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

#include "engine/SystemMonitor.h"
#include "features/dashboard/view/tiles/ZoneTiles.h"
#include "kit/Sparkline.h"
#include "kit/TileBuildingBlocks.h"
#include "kit/TileCard.h"
#include "support/Screenshot.h"
#include "support/StaticSamplers.h"
#include "support/VirtualTime.h"
#include "zones/TileRules.h"

using namespace std::chrono_literals;
using namespace velnor;
using dashboard::DashboardTile;
using dashboard::DashboardZone;
using dashboard::TileSize;
using dashboard::TileStyleVariant;

namespace {

struct Hub {
    Hub() { hub = std::make_unique<engine::SystemMonitor>(samplers.make(), time, time, time); }
    void pass() {
        if (!hub->isRunning())
            hub->start();
        time.advance(1s);
    }
    test::VirtualTime time;
    test::StaticSamplers samplers;
    std::unique_ptr<engine::SystemMonitor> hub;
};

DashboardTile tileOf(DashboardZone zone) {
    DashboardTile t;
    t.id = QStringLiteral("t");
    t.zone = zone;
    return t;
}

// Every text the content shows now, visible ones only.
QStringList shownTexts(const QWidget* root) {
    QStringList out;
    for (const auto* t : root->findChildren<ui::TileText*>())
        if (t->isVisibleTo(root) && !t->text().isEmpty())
            out << t->text();
    return out;
}

}  // namespace

TEST(ZoneTiles, StylesAZoneDoesNotOfferFallBack) {
    struct Case {
        DashboardZone zone;
        TileStyleVariant stored;
        TileStyleVariant drawn;
    } cases[] = {
        {DashboardZone::cpu, TileStyleVariant::dual, TileStyleVariant::ring},
        {DashboardZone::cpu, TileStyleVariant::cores, TileStyleVariant::cores},
        {DashboardZone::thermal, TileStyleVariant::load, TileStyleVariant::ring},
        {DashboardZone::thermal, TileStyleVariant::state, TileStyleVariant::state},
        {DashboardZone::gpu, TileStyleVariant::health, TileStyleVariant::ring},
        {DashboardZone::gpu, TileStyleVariant::workload, TileStyleVariant::workload},
        {DashboardZone::memory, TileStyleVariant::spark, TileStyleVariant::ring},
        {DashboardZone::disk, TileStyleVariant::breakdown, TileStyleVariant::ring},
        {DashboardZone::network, TileStyleVariant::ring, TileStyleVariant::dual},
        {DashboardZone::network, TileStyleVariant::interface, TileStyleVariant::interface},
        {DashboardZone::battery, TileStyleVariant::spark, TileStyleVariant::ring},
        {DashboardZone::energy, TileStyleVariant::ring, TileStyleVariant::spark},
        {DashboardZone::energy, TileStyleVariant::ports, TileStyleVariant::ports},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::effectiveTileStyle(c.zone, c.stored), c.drawn)
            << int(c.zone) << " " << int(c.stored);
}

TEST(ZoneTiles, EveryZoneAndStyleBuildsAndShowsItsFigures) {
    Hub h;
    h.samplers.cpu.perCore = {0.2, 0.9};
    h.samplers.gpu = {0.5, std::nullopt, std::nullopt};
    h.pass();
    const ui::TileEnvironment env{h.hub.get(), nullptr, nullptr};
    for (auto zone : dashboard::kAllZones) {
        for (auto style : dashboard::kAllStyleVariants) {
            std::unique_ptr<ui::TileContent> content(
                ui::makeZoneTileContent(tileOf(zone), style, TileSize::third, env));
            ASSERT_TRUE(content);
            content->resize(300, 260);
            content->refresh();
            EXPECT_FALSE(shownTexts(content.get()).isEmpty()) << int(zone) << " " << int(style);
        }
    }
}

TEST(ZoneTiles, CardGeometryAndBandPerZone) {
    Hub h;
    h.samplers.disk.volumes[0] = {"Root", "/", 1000, 920, 80, false, false};
    h.pass();
    const ui::TileEnvironment env{h.hub.get(), nullptr, nullptr};
    auto make = [&](DashboardZone z, TileStyleVariant s) {
        return std::unique_ptr<ui::TileContent>(
            ui::makeZoneTileContent(tileOf(z), s, TileSize::third, env));
    };
    EXPECT_EQ(make(DashboardZone::disk, TileStyleVariant::minimal)->geometry(),
              ui::CardGeometry::compact);
    EXPECT_EQ(make(DashboardZone::network, TileStyleVariant::interface)->geometry(),
              ui::CardGeometry::compact);
    EXPECT_EQ(make(DashboardZone::network, TileStyleVariant::bar)->geometry(),
              ui::CardGeometry::standard);
    // The disk band follows the tile's own cuts (0.92 used: red), not the zone status.
    EXPECT_EQ(make(DashboardZone::disk, TileStyleVariant::ring)->bandColor(), ui::tiles::red());
    EXPECT_FALSE(make(DashboardZone::cpu, TileStyleVariant::ring)->bandColor());
}

// Legend labels keep their whole text in the system font: the frame follows the longest label.
TEST(ZoneTiles, LegendLabelsAreNeverCut) {
    Hub h;
    h.samplers.gpu = {0.5, 0.3, 0.2};
    h.pass();
    const ui::TileEnvironment env{h.hub.get(), nullptr, nullptr};
    struct Case {
        DashboardZone zone;
        QStringList labels;
    } cases[] = {
        {DashboardZone::cpu, {"User", "System", "Idle"}},
        {DashboardZone::memory, {"App", "Wired", "Compr", "Free"}},
        {DashboardZone::gpu, {"GPU", "Renderer", "Tiler"}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ui::TileContent> content(
            ui::makeZoneTileContent(tileOf(c.zone), TileStyleVariant::ring, TileSize::third, env));
        content->resize(320, 260);
        content->refresh();
        content->show();
        QApplication::processEvents();
        int found = 0;
        std::optional<int> frame;
        for (const auto* t : content->findChildren<ui::TileText*>()) {
            if (!c.labels.contains(t->text()))
                continue;
            ++found;
            const double needed = QFontMetricsF(t->font()).horizontalAdvance(t->text());
            EXPECT_GE(t->width(), needed) << t->text().toStdString();
            if (frame) {
                EXPECT_EQ(t->width(), *frame) << "one frame width for the whole legend";
            }
            frame = t->width();
        }
        EXPECT_EQ(found, c.labels.size()) << int(c.zone);
    }
}

TEST(ZoneTiles, DiskBarLeadsWithTheUsedBytes) {
    Hub h;
    h.samplers.disk.volumes[0] = {"Root", "/",  500'000'000'000, 400'000'000'000, 100'000'000'000,
                                  false,  false};
    h.pass();
    const ui::TileEnvironment env{h.hub.get(), nullptr, nullptr};
    std::unique_ptr<ui::TileContent> content(ui::makeZoneTileContent(
        tileOf(DashboardZone::disk), TileStyleVariant::bar, TileSize::third, env));
    content->resize(300, 200);
    content->refresh();
    const QStringList texts = shownTexts(content.get());
    EXPECT_EQ(texts.value(0),
              ui::tiles::bytesText(400'000'000'000, velnor::theme::ByteUnits::decimal));
    EXPECT_FALSE(texts.contains(QStringLiteral("Used")));
    EXPECT_TRUE(texts.contains(
        ui::tiles::bytesText(100'000'000'000, velnor::theme::ByteUnits::decimal) + " free of " +
        ui::tiles::bytesText(500'000'000'000, velnor::theme::ByteUnits::decimal)));
}

// The watt figure, its "W" and the texts beside them share the first text baseline.
TEST(ZoneTiles, EnergyReadoutsSitOnOneBaseline) {
    Hub h;
    h.pass();
    const ui::TileEnvironment env{h.hub.get(), nullptr, nullptr};
    struct Case {
        TileStyleVariant style;
        int textsInRow;  // figure, "W", then "est."/"reported" or the power source
    } cases[] = {
        {TileStyleVariant::spark, 3}, {TileStyleVariant::minimal, 3}, {TileStyleVariant::ports, 3}};
    for (const Case& c : cases) {
        std::unique_ptr<ui::TileContent> content(
            ui::makeZoneTileContent(tileOf(DashboardZone::energy), c.style, TileSize::third, env));
        content->resize(320, 220);
        content->refresh();
        content->show();
        QApplication::processEvents();
        const ui::TileText* unit = nullptr;
        for (const auto* t : content->findChildren<ui::TileText*>())
            if (t->text() == QStringLiteral("W"))
                unit = t;
        ASSERT_NE(unit, nullptr) << int(c.style);
        int inRow = 0;
        const double base = unit->mapTo(content.get(), QPoint(0, 0)).y() + unit->baseline();
        for (const auto* t : unit->parentWidget()->findChildren<ui::TileText*>()) {
            if (!t->isVisibleTo(content.get()) || t->text().isEmpty())
                continue;
            ++inRow;
            EXPECT_NEAR(t->mapTo(content.get(), QPoint(0, 0)).y() + t->baseline(), base, 1.0)
                << int(c.style) << " " << t->text().toStdString();
            EXPECT_GT(t->height(), 0);
        }
        EXPECT_EQ(inRow, c.textsInRow) << int(c.style);
    }
}

// The spark style's chart takes the card's spare height and is never drawn under the figure.
TEST(ZoneTiles, CpuSparkChartFillsTheCardAndKeepsClearOfTheFigure) {
    Hub h;
    h.samplers.cpu = test::StaticSamplers::busyCPU(0.95);
    h.pass();
    h.pass();
    const ui::TileEnvironment env{h.hub.get(), nullptr, nullptr};
    const DashboardTile tile = tileOf(DashboardZone::cpu);
    ui::TileCard card(
        tile, ui::makeZoneTileContent(tile, TileStyleVariant::spark, TileSize::third, env), env);
    card.refresh();
    const QImage image = test::renderWidget(card, QSize(320, 300), false);
    const auto* chart = card.findChild<ui::Sparkline*>();
    ASSERT_NE(chart, nullptr);
    EXPECT_GT(chart->height(), 120);  // well past its 60-point minimum in a 300-point card
    // Nothing of the line shows inside the figure's box, which sits over the chart's top.
    const auto* figure = chart->findChild<ui::TileText*>();
    ASSERT_NE(figure, nullptr);
    const QRect box(figure->mapTo(&card, QPoint(0, 0)), figure->size());
    const QColor line = test::pairColor(card.statusColor(), false);
    int linePixels = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            linePixels += test::colorsClose(image.pixelColor(x, y), line, 30) ? 1 : 0;
    EXPECT_EQ(linePixels, 0);
}

TEST(ZoneTiles, UnavailableFiguresShowTheirTexts) {
    Hub h;
    h.samplers.gpu = {};  // no utilisation on this machine
    h.samplers.battery.state = engine::BatteryState::notInstalled;
    h.samplers.battery.level = 0;
    h.samplers.disk.volumes.clear();
    h.samplers.cpu.perCore.clear();
    h.pass();
    const ui::TileEnvironment env{h.hub.get(), nullptr, nullptr};
    struct Case {
        DashboardZone zone;
        TileStyleVariant style;
        const char* expected;
    } cases[] = {
        {DashboardZone::gpu, TileStyleVariant::ring, "Utilization unavailable"},
        {DashboardZone::gpu, TileStyleVariant::minimal, "Unknown"},
        {DashboardZone::gpu, TileStyleVariant::workload,
         "Renderer/Tiler split unavailable on this GPU."},
        {DashboardZone::battery, TileStyleVariant::health, "No battery"},
        {DashboardZone::battery, TileStyleVariant::bar, "No battery"},
        {DashboardZone::disk, TileStyleVariant::bar, "No volume"},
        {DashboardZone::cpu, TileStyleVariant::cores,
         "Per-core load unavailable on this platform."},
        {DashboardZone::cpu, TileStyleVariant::load, "1 core"},
        {DashboardZone::energy, TileStyleVariant::spark, "No Battery"},
        {DashboardZone::energy, TileStyleVariant::ports, "No external devices"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<ui::TileContent> content(
            ui::makeZoneTileContent(tileOf(c.zone), c.style, TileSize::third, env));
        const QStringList texts = shownTexts(content.get());
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.expected)))
            << c.expected << ": " << texts.join('|').toStdString();
    }
    // The workload header leaves out the percentage without a utilisation.
    std::unique_ptr<ui::TileContent> workload(ui::makeZoneTileContent(
        tileOf(DashboardZone::gpu), TileStyleVariant::workload, TileSize::third, env));
    EXPECT_EQ(shownTexts(workload.get()).filter("%").size(), 0);
}

TEST(ZoneTiles, ProcessesTileRequestsDataWhileShown) {
    Hub h;
    const ui::TileEnvironment env{h.hub.get(), nullptr, nullptr};
    auto first = std::make_unique<ui::ProcessesTileContent>(env);
    auto second = std::make_unique<ui::ProcessesTileContent>(env);
    EXPECT_EQ(h.hub->processConsumers(), 0);  // built but not yet on screen
    // A window is on screen once the platform has exposed it.
    first->show();
    second->show();
    QApplication::processEvents();
    EXPECT_EQ(h.hub->processConsumers(), 2);
    first->hide();
    EXPECT_EQ(h.hub->processConsumers(), 1);
    first->show();
    QApplication::processEvents();
    EXPECT_EQ(h.hub->processConsumers(), 2);
    second.reset();  // destroyed while shown
    EXPECT_EQ(h.hub->processConsumers(), 1);
    first->hide();
    first.reset();  // destroyed while hidden: nothing more to give back
    EXPECT_EQ(h.hub->processConsumers(), 0);
}

TEST(ZoneTiles, ProcessesListAndViewAll) {
    Hub h;
    for (int i = 0; i < 6; ++i)
        h.samplers.processes.push_back(test::StaticSamplers::process(
            10 + i, QStringLiteral("proc%1").arg(i), 0.1 / (i + 1), 1000));
    const ui::TileEnvironment env{h.hub.get(), nullptr, nullptr};
    ui::ProcessesTileContent tile(env);
    EXPECT_TRUE(shownTexts(&tile).contains(QStringLiteral("Sampling…")));
    tile.show();
    QApplication::processEvents();
    h.pass();
    h.time.advance(3s);
    tile.refresh();
    const QStringList texts = shownTexts(&tile);
    EXPECT_TRUE(texts.contains("proc0"));
    EXPECT_TRUE(texts.contains("proc3"));
    EXPECT_FALSE(texts.contains("proc4"));  // four rows at most
    EXPECT_FALSE(texts.contains(QStringLiteral("Sampling…")));

    QSignalSpy spy(&tile, &ui::ProcessesTileContent::viewAllRequested);
    tile.setEditing(true);
    tile.activateViewAll();
    EXPECT_EQ(spy.count(), 0);  // inert in edit mode
    tile.setEditing(false);
    tile.activateViewAll();
    EXPECT_EQ(spy.count(), 1);
}

// The first frame, before the first pass: the network, volume and battery tiles show that their
// figures are being sampled, not a red "Offline" and its glyph, "No volume", traffic totals of
// "Zero KB" or a battery at a red 0 %, and their cards' status says "Sampling…" in the calm
// colour. The first pass brings the figures.
TEST(ZoneTiles, NetworkDiskAndBatteryBeforeTheFirstSampleSaySampling) {
    Hub h;
    const ui::TileEnvironment env{h.hub.get(), nullptr, nullptr};
    for (auto zone : {DashboardZone::network, DashboardZone::disk, DashboardZone::battery}) {
        for (auto style : dashboard::zoneStyleVariants(zone)) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(toRaw(zone), toRaw(style)).toStdString());
            const DashboardTile tile = tileOf(zone);
            ui::TileCard card(tile, ui::makeZoneTileContent(tile, style, TileSize::third, env),
                              env);
            EXPECT_EQ(card.statusWord(), QStringLiteral("Sampling…"));
            EXPECT_EQ(card.statusLevel(), 0);
            const QStringList texts = shownTexts(&card);
            for (const char* untrue : {"Offline", "· Offline", "No volume", "0%", "Unknown",
                                       "Maximum capacity unavailable", "Zero KB"})
                EXPECT_FALSE(texts.contains(QString::fromUtf8(untrue)))
                    << untrue << ": " << texts.join('|').toStdString();
            // The band is not red, and no glyph says the connection is lost.
            EXPECT_NE(card.bandColor(), ui::tiles::red());
            for (const auto* w : card.findChildren<QWidget*>()) {
                if (const auto* s = dynamic_cast<const ui::tileblocks::SymbolView*>(w)) {
                    EXPECT_NE(s->name(), QStringLiteral("wifi.slash"));
                }
            }
        }
    }
    h.pass();
    const DashboardTile network = tileOf(DashboardZone::network);
    ui::TileCard card(
        network,
        ui::makeZoneTileContent(network, TileStyleVariant::interface, TileSize::third, env), env);
    EXPECT_EQ(card.statusWord(), QStringLiteral("Connected"));
    EXPECT_TRUE(shownTexts(&card).contains(QStringLiteral("Ethernet")));
}

// The first frame, before the first pass, of the tiles whose records are the processor's, the
// memory's and the graphics': no style shows the empty record as a state of the machine (a 0 %
// load, "Zero KB", a "Normal" thermal state, the idle estimate of 5.5 W, a graphics figure
// "unavailable"). Figures read "—", status words "Sampling…", the thermal capsule is grey, and
// the status is "Sampling…" in the calm colour. The first pass brings the figures.
TEST(ZoneTiles, ProcessorMemoryThermalEnergyAndGraphicsBeforeTheFirstSampleSaySampling) {
    struct Case {
        DashboardZone zone;
        QString placeholder;  // shown by every style
        std::vector<const char*> untrue;
    };
    const std::vector<Case> cases = {
        {DashboardZone::cpu,
         QStringLiteral("—"),
         {"0%", "0.0%", "100.0%", "0 cores", "1 core", "0.00", "Normal",
          "Per-core load unavailable on this platform."}},
        {DashboardZone::memory,
         QStringLiteral("—"),
         {"0%", "0.0%", "Zero KB", "Zero KB total", "Zero KB of Zero KB"}},
        {DashboardZone::thermal,
         QStringLiteral("—"),
         {"Normal", "Load 0.00", "Load  0.00", "1m  0.00", "5m  0.00", "0 cores"}},
        {DashboardZone::energy,
         QStringLiteral("—"),
         {"5.5", "5.5 W", "est.", "0.0", "0%", "Normal", "0.00"}},
        {DashboardZone::gpu,
         QStringLiteral("Sampling…"),
         {"Utilization unavailable", "Renderer/Tiler split unavailable on this GPU.", "0%",
          "0.0%"}},
    };
    Hub h;
    const ui::TileEnvironment env{h.hub.get(), nullptr, nullptr};
    auto badgeWords = [](const QWidget* root) {
        QStringList out;
        // The badge declares no meta-object of its own: found among the widgets by its type.
        for (const auto* w : root->findChildren<QWidget*>())
            if (const auto* b = dynamic_cast<const ui::tileblocks::ThermalBadge*>(w);
                b && b->isVisibleTo(root))
                out << b->word();
        return out;
    };
    for (const Case& k : cases) {
        for (auto style : dashboard::zoneStyleVariants(k.zone)) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(toRaw(k.zone), toRaw(style)).toStdString());
            const DashboardTile tile = tileOf(k.zone);
            ui::TileCard card(tile, ui::makeZoneTileContent(tile, style, TileSize::third, env),
                              env);
            EXPECT_EQ(card.statusWord(), QStringLiteral("Sampling…"));
            EXPECT_EQ(card.statusLevel(), 0);
            const QStringList texts = shownTexts(&card);
            EXPECT_TRUE(texts.contains(k.placeholder) ||
                        texts.contains(QStringLiteral("Sampling…")))
                << texts.join('|').toStdString();
            for (const char* untrue : k.untrue)
                EXPECT_FALSE(texts.contains(QString::fromUtf8(untrue)))
                    << untrue << ": " << texts.join('|').toStdString();
            for (const QString& word : badgeWords(&card))
                EXPECT_EQ(word, QStringLiteral("Sampling…"));
            EXPECT_NE(card.bandColor(), ui::tiles::red());
        }
    }
    h.pass();
    for (const Case& k : cases) {
        SCOPED_TRACE(toRaw(k.zone).toStdString());
        const DashboardTile tile = tileOf(k.zone);
        ui::TileCard card(
            tile,
            ui::makeZoneTileContent(tile, dashboard::zoneStyleVariants(k.zone).front(),
                                    TileSize::third, env),
            env);
        EXPECT_NE(card.statusWord(), QStringLiteral("Sampling…"));
        EXPECT_FALSE(shownTexts(&card).contains(QStringLiteral("Sampling…")));
        for (const QString& word : badgeWords(&card))
            EXPECT_EQ(word, QStringLiteral("Normal"));
    }
}

// The first process table after launch measures no share: every process would read "0.0%" in
// the kernel's order, which says nothing of which ones lead. The card keeps "Sampling…" until
// the next table, a period later, brings the busiest processes with their shares.
TEST(ZoneTiles, TheProcessRowsWaitForSharesMeasuredOverAnInterval) {
    Hub h;
    h.samplers.processes = {test::StaticSamplers::process(1, "compiler", 0.3, 1000),
                            test::StaticSamplers::process(2, "browser", 0.1, 1000)};
    const test::StaticSamplers measured = h.samplers;
    h.hub->requestProcessData();
    const ui::TileEnvironment env{h.hub.get(), nullptr, nullptr};
    const DashboardTile tile = tileOf(DashboardZone::processes);
    ui::TileCard card(
        tile, ui::makeZoneTileContent(tile, TileStyleVariant::minimal, TileSize::third, env), env);
    h.samplers = measured.firstReading();
    h.pass();
    card.refresh();
    QStringList texts = shownTexts(&card);
    EXPECT_TRUE(texts.contains(ui::tiles::kSampling)) << texts.join('|').toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("0.0%"))) << texts.join('|').toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("compiler")));

    h.samplers = measured;
    h.pass();
    card.refresh();
    texts = shownTexts(&card);
    EXPECT_TRUE(texts.contains(QStringLiteral("compiler"))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("240.0%"))) << texts.join('|').toStdString();
    EXPECT_FALSE(texts.contains(ui::tiles::kSampling));
    h.hub->releaseProcessData();
}

// The frame after the pass that brings the first process table: the card is laid out at once,
// so no frame draws the four new rows over each other at their first place.
TEST(ZoneTiles, TheProcessesCardPlacesNewRowsBeforeTheNextFrame) {
    Hub h;
    for (int i = 0; i < 4; ++i)
        h.samplers.processes.push_back(test::StaticSamplers::process(
            10 + i, QStringLiteral("proc%1").arg(i), 0.1 / (i + 1), 1000));
    const ui::TileEnvironment env{h.hub.get(), nullptr, nullptr};
    const DashboardTile tile = tileOf(DashboardZone::processes);
    ui::TileCard card(
        tile, ui::makeZoneTileContent(tile, TileStyleVariant::minimal, TileSize::third, env), env);
    card.resize(360, 300);
    card.show();
    QApplication::processEvents();
    ASSERT_TRUE(shownTexts(&card).contains(QStringLiteral("Sampling…")));

    h.pass();  // the pass and the card's refresh, no turn of the event loop after them
    std::vector<QRect> names;
    for (const auto* t : card.findChildren<ui::TileText*>())
        if (t->text().startsWith(QStringLiteral("proc")))
            names.push_back(QRect(t->mapTo(&card, QPoint(0, 0)), t->size()));
    ASSERT_EQ(names.size(), 4u);
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_TRUE(card.rect().contains(names[i])) << i;
        for (size_t j = i + 1; j < names.size(); ++j)
            EXPECT_FALSE(names[i].intersects(names[j])) << i << " over " << j;
    }
}

// Every style of every zone in its card with fixed figures, light and dark, saved for review.
TEST(ZoneTilesGallery, EveryZoneAndStyleRendersInItsCard) {
    Hub h;
    h.samplers.cpu = test::StaticSamplers::busyCPU(0.62);
    h.samplers.cpu.perCore = {0.2, 0.9, 0.65, 0.1, 0.4, 0.3, 0.7, 0.05};
    h.samplers.cpu.loadAverage = {3.14, 2.5, 1.2};
    h.samplers.gpu = {0.45, 0.3, 0.2};
    h.samplers.battery.timeToEmptyMinutes = 125;
    h.samplers.battery.healthPercent = 0.87;
    h.samplers.battery.cycleCount = 212;
    h.samplers.processes = {test::StaticSamplers::process(1, "compiler", 0.3, 800'000'000),
                            test::StaticSamplers::process(2, "browser", 0.1, 1'200'000'000),
                            test::StaticSamplers::process(3, "shell", 0.01, 20'000'000)};
    // The processes tile asks for processes only once it is shown; asked here, the list is
    // there from its first picture.
    h.hub->requestProcessData();
    h.pass();
    h.pass();
    const ui::TileEnvironment env{h.hub.get(), nullptr, nullptr};
    int rendered = 0;
    for (auto zone : dashboard::kAllZones) {
        for (auto style : dashboard::kAllStyleVariants) {
            if (ui::effectiveTileStyle(zone, style) != style && zone != DashboardZone::processes)
                continue;
            if (zone == DashboardZone::processes && style != TileStyleVariant::minimal)
                continue;
            const DashboardTile tile = tileOf(zone);
            ui::TileCard card(tile, ui::makeZoneTileContent(tile, style, TileSize::third, env),
                              env);
            for (bool dark : {false, true}) {
                card.refresh();
                const QImage image = test::renderWidget(card, QSize(320, 250), dark);
                // Something beyond the background was drawn inside the card's body.
                const QColor corner = image.pixelColor(image.width() / 2, image.height() - 3);
                int differing = 0;
                for (int y = 40; y < image.height() - 20; y += 4)
                    for (int x = 20; x < image.width() - 20; x += 4)
                        differing += image.pixelColor(x, y) != corner ? 1 : 0;
                EXPECT_GT(differing, 20) << int(zone) << " " << int(style) << " dark " << dark;
                test::saveScreenshot(
                    image, QStringLiteral("tile-%1-%2-%3")
                               .arg(dashboard::zoneCardTitle(zone).toLower().replace(' ', '-'))
                               .arg(int(style))
                               .arg(dark ? "dark" : "light"));
                ++rendered;
            }
        }
    }
    EXPECT_EQ(rendered, 2 * (6 + 3 + 5 + 4 + 3 + 4 + 4 + 4 + 1));
    h.hub->releaseProcessData();
}

// Every style of every zone from its first frame, before the hub's first pass, light and dark,
// saved for review. Until its records are read a card shows the placeholders of figures not read
// yet and a calm "Sampling…"; the first reading after launch, which measures no load, rate or
// share, changes none of that for the zones drawn from them (the processor, thermal state,
// energy, network and process list). A card keeps the height of its first frame once its
// figures come, so nothing below it moves.
TEST(ZoneTilesGallery, EveryZoneAndStyleBeforeItsFiguresAreRead) {
    Hub h;
    h.samplers.cpu = test::StaticSamplers::busyCPU(0.97);
    h.samplers.cpu.perCore = {0.2, 0.9, 0.65, 0.1, 0.4, 0.3, 0.7, 0.05};
    h.samplers.onlineProcessors = 8;
    h.samplers.processes = {test::StaticSamplers::process(1, "compiler", 0.3, 800'000'000)};
    const test::StaticSamplers measured = h.samplers;
    h.hub = std::make_unique<engine::SystemMonitor>(h.samplers.make(), h.time, h.time, h.time);
    h.hub->requestProcessData();
    const ui::TileEnvironment env{h.hub.get(), nullptr, nullptr};
    struct Shown {
        std::unique_ptr<ui::TileCard> card;
        QString name;
        QStringList texts;
        int height = 0;
    };
    std::vector<Shown> cards;
    for (auto zone : dashboard::kAllZones) {
        for (auto style : dashboard::zoneStyleVariants(zone)) {
            const DashboardTile tile = tileOf(zone);
            Shown shown;
            shown.card = std::make_unique<ui::TileCard>(
                tile, ui::makeZoneTileContent(tile, style, TileSize::third, env), env);
            shown.name = QStringLiteral("%1-%2").arg(
                dashboard::zoneCardTitle(zone).toLower().replace(' ', '-'),
                QString::number(int(style)));
            ui::TileCard& card = *shown.card;
            SCOPED_TRACE(shown.name.toStdString());
            for (bool dark : {false, true}) {
                card.refresh();
                test::saveScreenshot(
                    test::renderWidget(card, QSize(320, 250), dark),
                    QStringLiteral("tile-unread-%1-%2").arg(shown.name, dark ? "dark" : "light"));
            }
            EXPECT_EQ(card.statusWord(), ui::tiles::kSampling);
            EXPECT_EQ(card.statusLevel(), 0);
            shown.texts = shownTexts(&card);
            EXPECT_TRUE(shown.texts.contains(ui::tiles::kNotRead) ||
                        shown.texts.contains(ui::tiles::kSampling))
                << shown.texts.join('|').toStdString();
            // No bar is filled from the empty record (a full idle bar of the processor).
            for (const auto* bar : card.findChildren<ui::LevelBar*>())
                EXPECT_EQ(bar->fraction(), 0);
            shown.height = card.heightForWidth(320);
            cards.push_back(std::move(shown));
        }
    }

    h.samplers = measured.firstReading();
    h.pass();
    for (Shown& shown : cards) {
        const auto zone = shown.card->tile().zone;
        if (!(zone == DashboardZone::cpu || zone == DashboardZone::thermal ||
              zone == DashboardZone::energy || zone == DashboardZone::network ||
              zone == DashboardZone::processes))
            continue;
        SCOPED_TRACE(shown.name.toStdString());
        shown.card->refresh();
        EXPECT_EQ(shown.card->statusWord(), ui::tiles::kSampling);
        const QStringList texts = shownTexts(shown.card.get());
        if (zone == DashboardZone::energy) {
            // The battery's and the ports' figures are read at once; the estimate is not.
            EXPECT_FALSE(texts.contains(QStringLiteral("5.5")) ||
                         texts.contains(QStringLiteral("est.")))
                << texts.join('|').toStdString();
        } else {
            EXPECT_EQ(texts, shown.texts);
        }
        for (const auto* bar : shown.card->findChildren<ui::LevelBar*>())
            EXPECT_EQ(bar->fraction(), 0);
        EXPECT_EQ(shown.card->heightForWidth(320), shown.height);
    }

    h.samplers = measured;
    h.pass();
    for (Shown& shown : cards) {
        SCOPED_TRACE(shown.name.toStdString());
        shown.card->refresh();
        EXPECT_NE(shown.card->statusWord(), ui::tiles::kSampling);
        EXPECT_EQ(shown.card->heightForWidth(320), shown.height);
    }
    h.hub->releaseProcessData();
}

// One sampling pass over fourteen tiles: refreshing and repainting them stays cheap.
TEST(ZoneTilesSpeed, FourteenTilesRefreshAndRepaint) {
    Hub h;
    h.samplers.cpu.perCore = std::vector<double>(8, 0.3);
    h.pass();
    const ui::TileEnvironment env{h.hub.get(), nullptr, nullptr};
    const std::pair<DashboardZone, TileStyleVariant> tiles[] = {
        {DashboardZone::cpu, TileStyleVariant::ring},
        {DashboardZone::memory, TileStyleVariant::bar},
        {DashboardZone::network, TileStyleVariant::bar},
        {DashboardZone::disk, TileStyleVariant::minimal},
        {DashboardZone::battery, TileStyleVariant::ring},
        {DashboardZone::thermal, TileStyleVariant::ring},
        {DashboardZone::energy, TileStyleVariant::spark},
        {DashboardZone::gpu, TileStyleVariant::ring},
        {DashboardZone::processes, TileStyleVariant::minimal},
        {DashboardZone::cpu, TileStyleVariant::cores},
        {DashboardZone::memory, TileStyleVariant::ring},
        {DashboardZone::network, TileStyleVariant::dual},
        {DashboardZone::energy, TileStyleVariant::stats},
        {DashboardZone::gpu, TileStyleVariant::workload}};
    QWidget host;
    auto* grid = new QGridLayout(&host);
    int i = 0;
    for (const auto& [zone, style] : tiles) {
        const DashboardTile tile = tileOf(zone);
        grid->addWidget(
            new ui::TileCard(tile, ui::makeZoneTileContent(tile, style, TileSize::third, env), env),
            i / 3, i % 3);
        ++i;
    }
    test::renderWidget(host, QSize(1000, 1300), false);
    QImage image(host.size(), QImage::Format_ARGB32_Premultiplied);
    constexpr int kPasses = 20;
    QElapsedTimer timer;
    timer.start();
    for (int pass = 0; pass < kPasses; ++pass) {
        h.samplers.cpu.user = 0.1 + 0.02 * pass;
        h.time.advance(1s);
        for (auto* card : host.findChildren<ui::TileCard*>())
            card->refresh();
        host.render(&image);
    }
    const double perPass = double(timer.nsecsElapsed()) / 1e6 / kPasses;
    RecordProperty("msPerPass", QString::number(perPass, 'f', 2).toStdString());
    std::printf("fourteen tiles: %.2f ms per pass (refresh and full repaint)\n", perPass);
    // Generous: sanitiser builds on small machines run many times slower than release builds;
    // this catches a pass that rebuilds or re-lays out everything.
    EXPECT_LT(perPass, 1000);
}
