#pragma once

// The content every zone tile but the processes list is built in: a column that the zone's
// builder fills once, and the refresh steps it registers to re-read the hub's figures. One
// builder per zone, each in its own file.

#include <QBoxLayout>
#include <functional>
#include <optional>
#include <vector>

#include "kit/TileCard.h"
#include "zones/TileRules.h"

namespace velnor::ui {

class TileText;

// The zone's status colour for the hub's current figures, in the environment's theme.
theme::ColorPair zoneStatusColor(dashboard::DashboardZone zone, const TileEnvironment& env);
// The theme colours the tiles read besides their status colour.
tiles::TileColors zoneTileColors(const TileEnvironment& env);

class ZoneContent final : public TileContent {
public:
    ZoneContent(dashboard::DashboardZone zone, CardGeometry geometry, const TileEnvironment& env);

    void refresh() override;
    CardGeometry geometry() const override { return geometry_; }
    std::optional<theme::ColorPair> bandColor() const override;

    const engine::SystemMonitor& hub() const { return *environment().monitor; }
    theme::ColorPair status() const { return zoneStatusColor(zone_, environment()); }
    tiles::TileColors colors() const { return zoneTileColors(environment()); }
    // Whether the records the zone shows have been read (dashboard::zoneIsRead). Until then its
    // figures read "—", its status words "Sampling…", and its charts stay empty.
    bool isRead() const;

    QVBoxLayout* column() const { return column_; }
    // Registers a step of refresh(); steps run in the order they were added.
    void onRefresh(std::function<void()> update) { updates_.push_back(std::move(update)); }
    // Colours the band itself instead of in the zone's status colour.
    void setBand(std::function<theme::ColorPair()> band) { band_ = std::move(band); }
    // Content of one of several alternatives (shown or hidden together at refresh).
    QWidget* panel(QBoxLayout* parent, int spacing, bool horizontal = false);

    // The thermal word in its capsule, `topInset` points below the previous item.
    void addThermalBadge(QBoxLayout* parent, int topInset = 0);

private:
    dashboard::DashboardZone zone_;
    CardGeometry geometry_;
    QVBoxLayout* column_;
    std::vector<std::function<void()>> updates_;
    std::function<theme::ColorPair()> band_;
};

// The zone builders: fill the content's column for a style the zone offers (effectiveTileStyle).
void buildCpuTile(ZoneContent* c, dashboard::TileStyleVariant style);
void buildThermalTile(ZoneContent* c, dashboard::TileStyleVariant style);
void buildGpuTile(ZoneContent* c, dashboard::TileStyleVariant style);
void buildMemoryTile(ZoneContent* c, dashboard::TileStyleVariant style);
void buildDiskTile(ZoneContent* c, dashboard::TileStyleVariant style);
void buildNetworkTile(ZoneContent* c, dashboard::TileStyleVariant style);
void buildBatteryTile(ZoneContent* c, dashboard::TileStyleVariant style);
void buildEnergyTile(ZoneContent* c, dashboard::TileStyleVariant style);

}  // namespace velnor::ui
