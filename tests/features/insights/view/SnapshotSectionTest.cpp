#include <gtest/gtest.h>

#include "features/insights/view/HealthFactorsCard.h"
#include "features/insights/view/InsightsScreenSupport.h"
#include "features/insights/view/SnapshotSection.h"
#include "support/FakeDeviceFacts.h"
#include "theme/Formatters.h"
#include "theme/ThemePalette.h"

using namespace std::chrono_literals;
using namespace velnor;
using velnor::test::InsightsRig;
using velnor::ui::InsightsView;
using velnor::ui::ProcessSnapshotCard;
using velnor::ui::SnapshotSection;

namespace {

QStringList cardTitles(const SnapshotSection& section) {
    QStringList out;
    for (ui::SnapshotCard* card : section.snapshotCards())
        out << card->accessibleName();
    return out;
}

QStringList rowNames(const ProcessSnapshotCard& card) {
    QStringList out;
    for (auto* row : card.shownRows())
        out << row->row().name;
    return out;
}

// Lets the hub run `span` of passes and the screen take them up.
void run(InsightsRig& rig, std::chrono::milliseconds span) {
    rig.time.advance(span);
    QApplication::processEvents();
    QApplication::processEvents();
}

TEST(InsightsFactors, RowsFollowTheBatteryReadingAndTones) {
    InsightsRig rig;
    rig.fillHistory(1);
    auto view = rig.showView(1100, 900);
    auto* card = view->healthFactorsCard();
    ASSERT_TRUE(card);
    ASSERT_EQ(card->rows().size(), 5u);
    EXPECT_EQ(card->rows()[3]->factor().label, "Battery");
    // Each row is drawn in its factor's tone from the active palette.
    for (auto* row : card->rows())
        EXPECT_EQ(row->tone(), screens::toneColor(row->factor().tone, *rig.theme));
    EXPECT_EQ(view->healthFactors().size(), 5u);

    // Without a health reading the Battery row goes at the next pass.
    rig.samplers.battery.healthPercent.reset();
    run(rig, 2s);
    ASSERT_EQ(card->rows().size(), 4u);
    EXPECT_EQ(card->rows()[3]->factor().label, "Uptime");

    // A health above 1 keeps its fill on the track.
    rig.samplers.battery.healthPercent = 1.3;
    run(rig, 2s);
    ASSERT_EQ(card->rows().size(), 5u);
    auto* battery = card->rows()[3];
    EXPECT_LE(battery->fillRect().width(), battery->trackRect().width());
    EXPECT_GT(battery->trackRect().width(), 100);
}

TEST(InsightsSnapshot, CardsFollowTheCycleCount) {
    InsightsRig rig;
    rig.fillHistory(1);
    auto view = rig.showView(900, 900);
    SnapshotSection* section = view->snapshotSection();
    ASSERT_TRUE(section);
    EXPECT_EQ(cardTitles(*section),
              QStringList({"Most Active Apps", "Memory Hogs", "System Continuity"}));

    rig.samplers.battery.cycleCount = 851;
    rig.samplers.battery.healthPercent = 0.876;
    run(rig, 2s);
    EXPECT_EQ(cardTitles(*section), QStringList({"Most Active Apps", "Memory Hogs",
                                                 "Battery Lifecycle", "System Continuity"}));
    auto* battery = section->batteryLifecycleSection();
    EXPECT_EQ(battery->cycleCountRow()->texts(), QStringList({"851", "of 1000 cycles"}));
    EXPECT_EQ(battery->cycleCountRow()->trailingFigure(), theme::formatPercent(0.876, 0));
    EXPECT_EQ(battery->tint(), theme::amberColor());
    EXPECT_EQ(battery->narrative(), "Approaching service threshold (149 cycles left).");

    // No health: no health column.
    rig.samplers.battery.healthPercent.reset();
    run(rig, 2s);
    EXPECT_TRUE(battery->cycleCountRow()->trailingFigure().isEmpty());

    // Cards of one row stand side by side at the width of their columns.
    const std::vector<QRect> rects = section->cardRects();
    ASSERT_EQ(rects.size(), 4u);
    // Three columns at this width: the fourth card starts the next row.
    EXPECT_EQ(SnapshotSection::columnCount(rects[2].right() - rects[0].left() + 1), 3);
    EXPECT_EQ(rects[0].top(), rects[2].top());
    EXPECT_EQ(rects[0].width(), rects[1].width());
    EXPECT_EQ(rects[1].left() - rects[0].right() - 1, SnapshotSection::kGridSpacing);
    EXPECT_GE(rects[0].width(), SnapshotSection::kMinColumnWidth);
    EXPECT_EQ(rects[3].left(), rects[0].left());
    EXPECT_GT(rects[3].top(), rects[0].bottom());
    // The wide layout's minimum card height.
    for (const QRect& r : rects)
        EXPECT_GE(r.height(), 200);
}

TEST(InsightsSnapshot, ColumnsByWidth) {
    struct Case {
        int width;
        int columns;
    };
    for (const Case c : {Case{100, 1}, Case{255, 1}, Case{523, 1}, Case{524, 2}, Case{791, 2},
                         Case{792, 3}, Case{1060, 4}})
        EXPECT_EQ(SnapshotSection::columnCount(c.width), c.columns) << c.width;
}

TEST(InsightsSnapshot, ProcessCardsFromTheHub) {
    InsightsRig rig;
    rig.fillHistory(1);
    rig.processors = 8;
    rig.samplers.processes.clear();
    auto view = rig.showView(1100, 900);
    SnapshotSection* section = view->snapshotSection();
    // Nothing sampled yet: the placeholder in both cards, the captions still there.
    for (ProcessSnapshotCard* card :
         {section->mostActiveAppsSection(), section->memoryHogsSection()}) {
        EXPECT_TRUE(card->isPlaceholderShown()) << card->title().toStdString();
        EXPECT_TRUE(card->shownRows().empty());
    }
    EXPECT_EQ(section->mostActiveAppsSection()->caption(), "Snapshot — top by current CPU share");
    EXPECT_EQ(section->memoryHogsSection()->caption(), "Snapshot — top by resident memory");

    auto owned = [](engine::ProcessRecord r, bool own) {
        r.ownedByCurrentUser = own;
        return r;
    };
    using test::StaticSamplers;
    rig.samplers.processes = {owned(StaticSamplers::process(10, "render", 0.1875, 100), true),
                              owned(StaticSamplers::process(11, "<b>web</b>", 0.1, 900), false),
                              owned(StaticSamplers::process(12, "idle", 0.0, 900), true)};
    run(rig, 4s);
    auto* active = section->mostActiveAppsSection();
    auto* hogs = section->memoryHogsSection();
    EXPECT_FALSE(active->isPlaceholderShown());
    EXPECT_EQ(rowNames(*active), QStringList({"render", "<b>web</b>", "idle"}));
    EXPECT_EQ(rowNames(*hogs), QStringList({"<b>web</b>", "idle", "render"}));
    const auto rows = active->shownRows();
    EXPECT_EQ(rows[0]->row().value, theme::formatPercent(1.5, 1));
    // The ownership dot: the tint at 85 % for the user's own, grey at 30 % for another's.
    EXPECT_EQ(rows[0]->dotColor(), rig.theme->color(QStringLiteral("cpu")));
    EXPECT_DOUBLE_EQ(rows[0]->dotOpacity(), 0.85);
    EXPECT_DOUBLE_EQ(rows[1]->dotOpacity(), 0.3);
    // The idle process keeps the 3-point minimum.
    EXPECT_DOUBLE_EQ(rows[2]->bar()->fillRect().width(), 3);
    EXPECT_DOUBLE_EQ(rows[0]->bar()->fillRect().width(), 60);
}

TEST(InsightsSnapshot, UptimeAdvancesWhileShown) {
    InsightsRig rig;
    rig.fillHistory(1);
    // A machine that booted a minute short of a day ago.
    auto facts = std::make_shared<test::FakeDeviceFacts>();
    facts->facts.modelIdentifier = QStringLiteral("ThinkPad X1 Carbon Gen 11");
    facts->facts.systemName = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    facts->facts.bootTime = rig.time.now().addSecs(-(86'400 - 60));
    rig.deviceInfo = std::make_unique<engine::DeviceInfoService>(facts, rig.time, rig.time);
    rig.deviceInfo->refresh();
    QApplication::processEvents();
    ASSERT_TRUE(rig.deviceInfo->info().bootTime.has_value());
    auto view = rig.showView(1100, 900);
    auto* continuity = view->snapshotSection()->systemContinuitySection();
    EXPECT_EQ(continuity->uptimeValue()->texts(), QStringList({"23", "hours"}));
    EXPECT_EQ(continuity->advice(), "Fresh start — system caches are clean.");
    EXPECT_EQ(view->healthFactors().back().valueLabel, "Just rebooted");

    // Redrawn while shown: a day is reached, and an hour later its suffix.
    run(rig, 61s);
    EXPECT_EQ(continuity->uptimeValue()->texts(), QStringList({"1", "day"}));
    EXPECT_EQ(view->healthFactors().back().valueLabel, "1 day");
    run(rig, 60min);
    EXPECT_EQ(continuity->uptimeValue()->texts(), QStringList({"1", "day", ", 1h"}));

    // The device line: the model name, then the system's name.
    EXPECT_EQ(continuity->deviceLine(),
              QString::fromUtf8("ThinkPad X1 Carbon Gen 11 · Debian GNU/Linux 12 (bookworm)"));
    EXPECT_EQ(continuity->tint(), theme::batteryGreenColor());
}

}  // namespace
